/*
 * Reads and writes Setting rows through a Session, and keeps the currency symbol in one slot
 * shared by the whole process. The first get_currency_symbol() fills that slot through read().
 * upsert() leaves it alone, so a changed symbol shows only after clear_currency_cache().
 */
#include "utils/settings_manager.h"

#include "database/db.h"

#include <optional>

namespace settings {

QString read(Session &session, const QString &key, const QString &fallback)
{
    const std::optional<Setting> row = session.get<Setting>(key);
    if (!row)
        return fallback;
    // A row whose value is null gives an empty text; it does not bring in the fallback.
    return row->value.value_or(QString());
}

QString read(const QString &key, const QString &fallback)
{
    Session session = SessionLocal();
    return read(session, key, fallback);
}

QHash<QString, QString> read_many(Session &session, const QStringList &keys)
{
    Query<Setting> query = session.query<Setting>();
    if (!keys.isEmpty()) {
        QVector<QVariant> binds;
        for (const QString &key : keys)
            binds << key;
        query.where_in(QStringLiteral("key"), binds);
    }
    QHash<QString, QString> stored;
    for (const Setting &row : query.all())
        stored.insert(row.key, row.value.value_or(QString()));
    return stored;
}

void upsert(Session &session, const QString &key, const QString &value)
{
    // The lookup picks update or add, so a repeated key changes its row.
    if (session.get<Setting>(key))
        session.update(Setting{key, value});
    else
        session.add(Setting{key, value});
}

} // namespace settings

namespace {
// An empty optional means "not read yet", so a stored empty symbol still counts as cached.
std::optional<QString> &cached_symbol()
{
    static std::optional<QString> symbol;
    return symbol;
}
} // namespace

QString get_currency_symbol()
{
    std::optional<QString> &cache = cached_symbol();
    if (!cache)
        cache = settings::read(QStringLiteral("currency_symbol"), kDefaultCurrencySymbol);
    return *cache;
}

void clear_currency_cache() { cached_symbol().reset(); }
