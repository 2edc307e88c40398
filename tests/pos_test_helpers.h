/*
 * Helpers for tests of the point-of-sale screen. The storing functions each open a session and
 * commit before returning, so later sessions can read the rows. The others look up cards, cart
 * lines and buttons in the live widgets, or send them mouse clicks and typed text. A lookup that
 * finds nothing returns null, so a test should check the pointer before using it.
 */
#pragma once

// What the point-of-sale screen tests share: storing products, finding cards and lines,
// and driving the screen as the operator does.

#include "database/db.h"
#include "ui/program_fonts.h"
#include "support/widget_test.h"
#include "ui/pos_screen.h"
#include "ui/widgets/cart_item.h"
#include "ui/widgets/product_card.h"
#include "utils/constants.h"
#include "utils/settings_manager.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <optional>

namespace pos_test {

struct NewProduct
{
    QString name;
    double price = 100.0;
    std::optional<qint64> category_id;
    bool tracked = false;
    double stock = 0.0;
    bool active = true;
};

inline qint64 store_product(const NewProduct &spec)
{
    Session s = SessionLocal();
    Product p;
    p.name = spec.name;
    p.selling_price = spec.price;
    p.category_id = spec.category_id;
    p.track_inventory = spec.tracked;
    p.current_stock = spec.stock;
    p.is_active = spec.active;
    p.image_path = QString();
    Product &stored = s.add(p);
    s.commit();
    // `stored` is a reference obtained from the session, so the id is read after the commit but
    // before the session ends.
    return stored.id;
}

inline qint64 store_category(const QString &name, qint64 display_order)
{
    Session s = SessionLocal();
    Category c;
    c.name = name;
    c.display_order = display_order;
    Category &stored = s.add(c);
    s.commit();
    return stored.id;
}

// Does not clear the cached currency symbol: a test that changes "currency_symbol" after it was
// read must also call clear_currency_cache().
inline void set_setting(const QString &key, const QString &value)
{
    Session s = SessionLocal();
    settings::upsert(s, key, value);
    s.commit();
}

// The first card with exactly this name; a product without a name matches an empty text.
inline ProductCard *card_named(const POSScreen &screen, const QString &name)
{
    for (ProductCard *card : screen.product_cards())
        if (card->product.name.value_or(QString()) == name)
            return card;
    return nullptr;
}

inline QStringList card_names(const POSScreen &screen)
{
    QStringList out;
    // A product without a name adds an empty text, so the list keeps one entry per card.
    for (ProductCard *card : screen.product_cards())
        out << card->product.name.value_or(QString());
    return out;
}

// Left-clicks the card of that product `times` times; fails when it is not shown.
inline bool click_card(const POSScreen &screen, const QString &name, int times = 1)
{
    ProductCard *card = card_named(screen, name);
    if (!card)
        return false;
    // The card is looked up once, before the loop, so every click goes to the same widget. With
    // `times` 0 nothing is clicked and the result is still true.
    for (int i = 0; i < times; ++i)
        QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, card->rect().center());
    return true;
}

// Finds the line by product id, not by its position in the cart.
inline CartItemWidget *line_of(const POSScreen &screen, qint64 product_id)
{
    for (CartItemWidget *line : screen.cart_lines())
        if (line->item_id == product_id)
            return line;
    return nullptr;
}

// "id:qty" of every cart line, top to bottom.
inline QStringList line_summary(const POSScreen &screen)
{
    QStringList out;
    for (CartItemWidget *line : screen.cart_lines())
        out << QStringLiteral("%1:%2").arg(line->item_id).arg(line->qty);
    return out;
}

inline void type_discount(POSScreen &screen, const QString &text) { type_into(screen.discount_input, text); }

// Searches children at every depth and takes the first exact match, hidden buttons included. A
// mnemonic "&" is part of the text to match.
inline QAbstractButton *button_with_text(QWidget *parent, const QString &text)
{
    for (QAbstractButton *b : parent->findChildren<QAbstractButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace pos_test
