#pragma once

#include <QWidget>

// The "Point of Sale" page; its content arrives with its own feature.
class POSScreen : public QWidget
{
    Q_OBJECT

public:
    explicit POSScreen(QWidget *parent = nullptr);
};
