#pragma once

#include <QString>

class QLabel;
class QWidget;

// A label that shows its text as it stands. Names, the currency symbol, the shop name
// and whatever else an operator types or the store holds are never read as markup, so
// a tag stays visible as typed instead of changing the look or loading a file. Screens
// build their labels here; one that really draws markup says so with Qt::RichText.
QLabel *text_label(const QString &text, QWidget *parent);
