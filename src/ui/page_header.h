#pragma once

#include <QString>

class QHBoxLayout;
class QPushButton;
class QWidget;

// The header row of a back-office page: its title (20 pt bold) on the left and the
// orange "Refresh" button (120 x 45) on the right. The button is handed back to connect.
QHBoxLayout *page_header(QWidget *page, const QString &title, QPushButton **refresh);

class QLineEdit;

// The header row of a searchable back-office page: the title (20 pt bold), the search
// field (300 px wide, named "search_input", with `placeholder` as its hint and accessible
// name), then a stretch. The field is handed back; the caller adds its button after it.
QHBoxLayout *search_page_header(QWidget *page, const QString &title, const QString &placeholder, QLineEdit **search);
