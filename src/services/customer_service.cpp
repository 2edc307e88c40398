#include "services/customer_service.h"

#include "database/db.h"
#include "services/catalogue.h"
#include "utils/format.h"

std::vector<Customer> CustomerService::matching(Session &session, const QString &search_text)
{
    if (search_text.isEmpty())
        return session.query<Customer>().order_by(QStringLiteral("name")).all();
    // Name OR mobile: the typed query API only joins with AND, so the statement is
    // spelled out here; the text is still only ever a bound value.
    static const QString sql = StatementTexts<Customer>::select_all() +
                               QStringLiteral(" WHERE \"name\" LIKE ? OR \"mobile\" LIKE ? ORDER BY \"name\" ASC");
    const QString pattern = name_search_pattern(search_text);
    std::vector<Customer> out;
    for (const QVector<QVariant> &values : session.select_rows(sql, {pattern, pattern}))
        out.push_back(Mapping<Customer>::from_values(values));
    return out;
}

qint64 CustomerService::next_customer_id(Session &session)
{
    // Inserts already queued on this session count too. Both maxima come from an index:
    // the key of customers, ix_orders_customer_id.
    session.flush();
    const auto rows = session.select_rows(QStringLiteral(
        "SELECT COALESCE(MAX(k), 0) + 1 FROM (SELECT MAX(id) AS k FROM customers "
        "UNION ALL SELECT MAX(customer_id) FROM orders) AS keys"));
    const qint64 next = rows.empty() ? 1 : rows.front().value(0).toLongLong();
    return next < 1 ? 1 : next;
}

Customer &CustomerService::add_new(Session &session, Customer customer)
{
    customer.id = next_customer_id(session);
    return session.add(std::move(customer));
}

CustomerService::Row CustomerService::row(const Customer &customer)
{
    return Row{customer.name.value_or(QString()), customer.mobile.value_or(QString()), customer.email.value_or(QString()),
               customer.address.value_or(QString()), fmt::integer(customer.loyalty_points.value_or(0))};
}
