/*
 * Moves product stock for sales and voids, and keeps a row per sale line in sale_stock that ties
 * the two together. take lowers the stock and writes those rows; put_back sums them per product
 * and adds the units again, or works from the order's lines when it finds no rows. Neither
 * commits, so the stock and its record stand or fall with the caller's transaction.
 */
#include "services/sale_stock.h"

#include "database/db.h"

#include <algorithm>
#include <map>

namespace sale_stock {

namespace {

// A stock without a value counts as none, as it always has.
void change_stock(Session &session, qint64 product_id, double by)
{
    session.execute(QStringLiteral("UPDATE products SET current_stock = COALESCE(current_stock, 0) + ? WHERE id = ?"),
                    {by, id_value(product_id)});
}

// product id -> units, from the order's recorded takings; empty when it has none.
std::map<qint64, double> recorded(Session &session, qint64 order_id, bool *any_row)
{
    // The map sums several lines of one product into one update and hands the products out in
    // ascending id, the order in which take writes them.
    std::map<qint64, double> out;
    *any_row = false;
    for (const QVector<QVariant> &row :
         session.select_rows(QStringLiteral("SELECT product_id, quantity FROM sale_stock WHERE order_id = ?"), {id_value(order_id)})) {
        *any_row = true;
        // A row without a product still sets any_row, so the order counts as recorded although
        // this row returns nothing.
        if (!row.value(0).isNull())
            out[row.value(0).toLongLong()] += row.value(1).toDouble();
    }
    return out;
}

// The rule for orders stored without a record: every line's quantity, for the products
// tracked now.
std::map<qint64, double> by_lines_of_tracked_products(Session &session, qint64 order_id)
{
    std::map<qint64, double> lines;
    for (const OrderItem &item : session.query<OrderItem>().where(QStringLiteral("order_id"), id_value(order_id)).all())
        if (item.product_id)
            lines[*item.product_id] += double(item.quantity.value_or(0));
    std::map<qint64, double> out;
    // Without any product there is nothing to look up, and the query below is never built with an
    // empty id list.
    if (lines.empty())
        return out;
    QVector<QVariant> ids;
    for (const auto &entry : lines)
        ids << id_value(entry.first);
    for (const Product &product :
         session.query<Product>().where_in(QStringLiteral("id"), ids).where(QStringLiteral("track_inventory"), true).all())
        out[product.id] = lines[product.id];
    return out;
}

} // namespace

void take(Session &session, qint64 order_id, std::vector<Line> lines)
{
    // Lines of the same product keep their given order. The vector is the function's own copy, so
    // the caller's is not rearranged.
    std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) { return a.product_id < b.product_id; });
    for (const Line &line : lines) {
        if (line.tracked)
            change_stock(session, line.product_id, -double(line.quantity));
        session.execute(
            QStringLiteral("INSERT INTO sale_stock (order_id, order_item_id, product_id, quantity) VALUES (?, ?, ?, ?)"),
            {id_value(order_id), id_value(line.order_item_id), id_value(line.product_id), line.tracked ? double(line.quantity) : 0.0});
    }
}

// The recorded rows stay in place, so a second call for the same order adds the units again; call
// it once per void.
void put_back(Session &session, qint64 order_id)
{
    bool any_row = false;
    std::map<qint64, double> returned = recorded(session, order_id, &any_row);
    // The test is for missing rows, not for zero units: an order of untracked products has rows of
    // 0 and gets nothing back, even if those products are tracked by now.
    if (!any_row)
        returned = by_lines_of_tracked_products(session, order_id);
    for (const auto &[product_id, units] : returned)
        if (units != 0.0)
            change_stock(session, product_id, units); // no row when the product is gone
}

} // namespace sale_stock
