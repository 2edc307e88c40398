#pragma once

#include <QWidget>

// The "Sales Report" page; its content arrives with its own feature.
class ReportsScreen : public QWidget
{
    Q_OBJECT

public:
    explicit ReportsScreen(QWidget *parent = nullptr);
};
