#pragma once

#include <QString>

class QHBoxLayout;
class QPushButton;
class QWidget;

// The header row of a back-office page: its title (20 pt bold) on the left and the
// orange "Refresh" button (120 x 45) on the right. The button is handed back to connect.
QHBoxLayout *page_header(QWidget *page, const QString &title, QPushButton **refresh);
