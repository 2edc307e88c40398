/*
 * Writes orders and customers to the database for tests, and looks up or deletes stored rows. Each
 * function that touches the database works in a session of its own and commits what it writes
 * before returning, so later calls start from stored rows. An unknown product or table name
 * throws, which points at a mistake in the test itself.
 */
#include "support/order_fixtures.h"

#include "database/db.h"

#include <stdexcept>

Timestamp utc_at(int year, int month, int day, int hour, int minute, int second)
{
    CivilTime c;
    c.year = year;
    c.month = month;
    c.day = day;
    c.hour = hour;
    c.minute = minute;
    c.second = second;
    return Timestamp::from_civil(c);
}

Timestamp minutes_after_base(int minutes)
{
    // Widened before multiplying, as 36 minutes in microseconds already exceed a 32-bit int. For
    // example, 90 gives 15:35:00.
    return Timestamp{utc_at(2026, 9, 5, 14, 5).usec + qint64(minutes) * 60 * 1000000};
}

// Amounts are stored as given and never added up from the lines, so the spec has to keep them
// consistent where a test relies on that. Only the unit price comes from the product.
Order store_order(const OrderSpec &spec)
{
    Session session = SessionLocal();
    Order order;
    order.invoice_no = spec.invoice_no;
    order.date_time = spec.at;
    order.order_type = spec.order_type;
    order.status = spec.status.value_or(spec.order_type == vocab::kDineIn ? vocab::kPreparing : vocab::kNew);
    order.payment_status = spec.payment_status;
    order.subtotal = spec.subtotal;
    order.discount_amount = spec.discount_amount;
    order.tax_amount = spec.tax_amount;
    order.grand_total = spec.grand_total;
    order.customer_id = spec.customer_id;
    order.table_id = spec.table_id;
    order.notes = spec.notes.value_or(QString());
    Order &stored = session.add(order);
    // The flush comes before the lines because each of them needs the order's id.
    session.flush();
    for (const LineSpec &line : spec.lines) {
        const std::optional<Product> product =
            session.query<Product>().where(QStringLiteral("name"), line.product_name).first();
        // Throwing here leaves before the commit below.
        if (!product)
            throw std::logic_error("no product " + line.product_name.toStdString());
        OrderItem item;
        item.order_id = stored.id;
        item.product_id = product->id;
        item.quantity = line.quantity;
        item.unit_price = product->selling_price;
        item.total_price = line.total_price;
        item.notes = line.notes;
        session.add(item);
    }
    session.commit();
    return stored;
}

qint64 store_customer(const QString &name, const std::optional<QString> &mobile)
{
    return store_customer(name, mobile, std::nullopt, std::nullopt, 0);
}

qint64 store_customer(const QString &name, const std::optional<QString> &mobile, const std::optional<QString> &email,
                      const std::optional<QString> &address, qint64 loyalty_points)
{
    Session session = SessionLocal();
    Customer customer;
    customer.name = name;
    customer.mobile = mobile;
    customer.email = email;
    customer.address = address;
    customer.loyalty_points = loyalty_points;
    Customer &stored = session.add(customer);
    session.commit();
    return stored.id;
}

void delete_customer(qint64 id)
{
    Session session = SessionLocal();
    // An unknown id is no error: nothing is removed or committed.
    if (const std::optional<Customer> customer = session.get<Customer>(id)) {
        session.remove(*customer);
        session.commit();
    }
}

qint64 table_id_of(const QString &number)
{
    Session session = SessionLocal();
    const std::optional<RestaurantTable> table =
        session.query<RestaurantTable>().where(QStringLiteral("number"), number).first();
    if (!table)
        throw std::logic_error("no table " + number.toStdString());
    return table->id;
}

std::optional<Order> stored_order(qint64 id)
{
    Session session = SessionLocal();
    return session.get<Order>(id);
}
