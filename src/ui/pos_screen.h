#pragma once

#include <QWidget>

// The "Point of Sale" page; its content arrives with its own feature.
class POSScreen : public QWidget
{
    Q_OBJECT

public:
    explicit POSScreen(QWidget *parent = nullptr);

    // Sets the name filter of the product grid (the header's search box).
    void search_products(const QString &query);
    QString current_search_query;
};
