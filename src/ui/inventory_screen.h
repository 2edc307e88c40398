#pragma once

#include <QWidget>

// The "Inventory Management" page; its content arrives with its own feature.
class InventoryScreen : public QWidget
{
    Q_OBJECT

public:
    explicit InventoryScreen(QWidget *parent = nullptr);
};
