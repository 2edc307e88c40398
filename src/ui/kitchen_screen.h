#pragma once

#include <QWidget>

// The "Kitchen Display System" page; its content arrives with its own feature.
class KitchenScreen : public QWidget
{
    Q_OBJECT

public:
    explicit KitchenScreen(QWidget *parent = nullptr);
};
