#pragma once

#include <QWidget>

// The "Order History" page; its content arrives with its own feature.
class OrdersScreen : public QWidget
{
    Q_OBJECT

public:
    explicit OrdersScreen(QWidget *parent = nullptr);
};
