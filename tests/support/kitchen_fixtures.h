#pragma once

#include <QString>

class QPushButton;
class QWidget;

// Kitchen stations of the seeded menu's categories, and the buttons of kitchen cards.

qint64 category_id(const QString &name);
// Sets (or, for an empty text, clears) the station of the category named `category`.
void set_station(const QString &category, const QString &station);
// The first push button under `widget` whose text is `text`, or none.
QPushButton *button_named(QWidget *widget, const QString &text);
