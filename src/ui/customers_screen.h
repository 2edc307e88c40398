#pragma once

#include <QWidget>

// The "Customers" page; its content arrives with its own feature.
class CustomersScreen : public QWidget
{
    Q_OBJECT

public:
    explicit CustomersScreen(QWidget *parent = nullptr);
};
