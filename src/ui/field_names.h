#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// How a field is named for assistive technology: by the label shown beside it, or by its
// placeholder when it has no label.

// A plain-text label for `field`: tied to it as its buddy (the label relation a screen
// reader follows), and the field named after it, without the closing colon. A single "&"
// in `text` shows as typed.
QLabel *field_label(const QString &text, QWidget *field, QWidget *parent);

// Names a field that shows only a placeholder after that placeholder.
void name_after_placeholder(QLineEdit *field);
