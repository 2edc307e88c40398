#pragma once

#include "database/models.h"

#include <QWidget>

class QMouseEvent;

// The tile of one product in the point-of-sale grid: picture, name, price and, for a
// stock-tracked product, the stock badge. A left click anywhere on it emits clicked().
class ProductCard : public QWidget
{
    Q_OBJECT

public:
    explicit ProductCard(const Product &product, QWidget *parent = nullptr);

    // The looks of every card, bound to object names. A grid gives it to its cards once
    // through host_cards(); a card built outside such a grid carries it itself.
    static QString style_sheet();
    static void host_cards(QWidget *host);

    // A card carries its drop shadow, but one in a hosting grid starts without: the grid
    // gives it to the cards in and near its view, as a shadow costs at every move of its
    // card and nobody sees it out of view.
    void set_shadowed(bool on);

    const Product product; // as read when the grid was built; never re-read

Q_SIGNALS:
    void clicked(const Product &product);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
