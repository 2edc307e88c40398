#include "services/customer_service.h"

#include "database/db.h"
#include "services/catalogue.h"
#include "utils/format.h"

#include <algorithm>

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

namespace {

constexpr qint64 kKeysRow = 1;

// Raises the recorded highest key to `key` when it is lower (none recorded: sets it).
// The row is locked by the write, so concurrent raises never lower it.
const QString kRaiseLastKey = QStringLiteral(
    "INSERT INTO customer_keys (id, last_key) VALUES (?, ?) ON CONFLICT (id) DO UPDATE SET last_key = "
    "CASE WHEN customer_keys.last_key >= excluded.last_key THEN customer_keys.last_key ELSE excluded.last_key END");

} // namespace

qint64 CustomerService::next_customer_id(Session &session)
{
    // Inserts already queued on this session count too (execute flushes them first).
    // The maxima come from indexes: the keys of customers and customer_keys,
    // ix_orders_customer_id. The row written last is read under the write lock that the
    // statement took, so the value below is this session's own.
    session.execute(QStringLiteral(
                        "INSERT INTO customer_keys (id, last_key) VALUES (?, COALESCE((SELECT MAX(k) FROM ("
                        "SELECT MAX(id) AS k FROM customers UNION ALL SELECT MAX(customer_id) FROM orders "
                        "UNION ALL SELECT MAX(last_key) FROM customer_keys) AS known), 0) + 1) "
                        "ON CONFLICT (id) DO UPDATE SET last_key = CASE WHEN customer_keys.last_key >= excluded.last_key "
                        "THEN customer_keys.last_key + 1 ELSE excluded.last_key END"),
                    {kKeysRow});
    const auto rows = session.select_rows(QStringLiteral("SELECT last_key FROM customer_keys WHERE id = ?"), {kKeysRow});
    const qint64 next = rows.empty() ? 1 : rows.front().value(0).toLongLong();
    return next < 1 ? 1 : next;
}

std::vector<Customer> CustomerService::offered_list(Session &session)
{
    std::vector<Customer> customers = session.query<Customer>().order_by(QStringLiteral("name")).all();
    qint64 highest = 0;
    for (const Customer &c : customers)
        highest = std::max(highest, c.id);
    if (highest > 0) {
        try {
            session.execute(kRaiseLastKey, {kKeysRow, highest});
            session.commit();
        } catch (const DatabaseError &) {
            // A store that takes no writes now (read-only, locked) still lists its
            // customers; it cannot add one either, and checkout reads the chosen one again.
            session.rollback();
        }
    }
    return customers;
}

bool CustomerService::still_reads_as(Session &session, qint64 id, const QString &entry_text)
{
    const std::optional<Customer> stored = session.get<Customer>(id_value(id));
    return stored && customer_entry_text(*stored) == entry_text;
}

Customer &CustomerService::add_new(Session &session, Customer customer)
{
    customer.id = next_customer_id(session);
    return session.add(std::move(customer));
}

namespace {

// Whether a customer is stored under the key now; a store that cannot say leaves the
// first failure to be reported.
bool key_taken(Session &session, qint64 id) noexcept
{
    try {
        return session.get<Customer>(id_value(id)).has_value();
    } catch (...) {
        return false;
    }
}

} // namespace

Customer CustomerService::store_new(Session &session, const Customer &customer)
{
    // The key is taken from the store as it stands and its uniqueness settles any race;
    // only a key that another till has since stored is a reason to try again. The insert
    // is the one write that can clash; a failed commit after it is never retried.
    constexpr int kAttempts = 20;
    for (int attempt = 1;; ++attempt) {
        const Customer stored = add_new(session, customer);
        try {
            session.flush();
        } catch (const DatabaseError &) {
            session.rollback();
            if (attempt >= kAttempts || !key_taken(session, stored.id))
                throw;
            continue;
        }
        session.commit();
        return stored;
    }
}

CustomerService::Row CustomerService::row(const Customer &customer)
{
    return Row{customer.name.value_or(QString()), customer.mobile.value_or(QString()), customer.email.value_or(QString()),
               customer.address.value_or(QString()), fmt::integer(customer.loyalty_points.value_or(0))};
}
