#pragma once

#include <QWidget>

// The "Menu Management" page; its content arrives with its own feature.
class MenuManagementScreen : public QWidget
{
    Q_OBJECT

public:
    explicit MenuManagementScreen(QWidget *parent = nullptr);
};
