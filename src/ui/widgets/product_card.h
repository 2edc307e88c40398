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

    static constexpr int kWidth = 160;
    static constexpr int kHeight = 220;

    // The looks of every card, bound to object names, and its drop shadow. A grid gives
    // them to its cards once through host_cards(), painting the shadows beneath them; a
    // card built outside such a grid carries both itself.
    static QString style_sheet();
    static void host_cards(QWidget *host);

    // Whether the card carries its shadow as an effect of its own (the grid then leaves
    // that card's shadow to it).
    void set_shadowed(bool on);

    // Of a fixed size: the grid need not ask its height for a width, which would lay out
    // its wrapped name's text again for every card at every placing.
    bool hasHeightForWidth() const override;

    const Product product; // as read when the grid was built; never re-read

Q_SIGNALS:
    void clicked(const Product &product);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
