#include "database/store_copy.h"

#include "database/db.h"
#include "database/models.h"
#include "database/postgres/pg_connection.h"
#include "database/seed.h"
#include "database/sqlite/sqlite_connection.h"
#include "database/store_locator.h"

#include <QFileInfo>

namespace {

qint64 count_rows(StoreConnection &store, const QString &table)
{
    std::unique_ptr<StoreStatement> q = store.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + quote_identifier(table));
    const qint64 n = q->step() ? q->column(0).toLongLong() : 0;
    q->reset();
    return n;
}

} // namespace

std::vector<TableRowCount> copy_store(const QString &sqlite_path, const QString &locator)
{
    if (!QFileInfo(sqlite_path).isFile())
        throw StoreCopyError(QStringLiteral("There is no local database at %1.").arg(sqlite_path).toStdString());
    SqliteConnection source(sqlite_path);
    const QStringList source_tables = source.table_names();

    engine().setup(locator);
    create_missing_tables();
    Session session = SessionLocal();
    auto &target = static_cast<PgConnection &>(session.connection());

    for (const TableDefinition &table : Base::tables()) {
        const qint64 held = count_rows(target, table.name);
        if (held > 0)
            throw StoreCopyError(QStringLiteral("The store %1 already holds rows (%2 in %3); nothing was copied.")
                                     .arg(redacted_locator(locator))
                                     .arg(held)
                                     .arg(table.name)
                                     .toStdString());
    }

    std::vector<TableRowCount> counts;
    target.begin();
    try {
        for (const TableDefinition &table : Base::tables()) {
            TableRowCount count{table.name, 0};
            if (source_tables.contains(table.name)) {
                // The columns both sides have, in the server table's order.
                const QStringList source_columns = source.column_names(table.name);
                QStringList columns;
                QStringList selected;
                for (const QString &c : target.column_names(table.name))
                    if (source_columns.contains(c)) {
                        columns << c;
                        selected << quote_identifier(c);
                    }
                std::unique_ptr<StoreStatement> read = source.prepare(
                    QStringLiteral("SELECT %1 FROM %2").arg(selected.join(QStringLiteral(", ")), quote_identifier(table.name)));
                target.copy_rows(table.name, columns, [&](QVector<QVariant> &values) {
                    if (!read->step())
                        return false;
                    for (int i = 0; i < values.size(); ++i)
                        values[i] = read->column(i);
                    return true;
                });
                read->reset();
                count.rows = count_rows(source, table.name);
                if (table.create_sql.contains(QLatin1String("PRIMARY KEY (id)")))
                    target.execute(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'id'), "
                                                  "COALESCE((SELECT MAX(id) FROM %2), 0) + 1, false)")
                                       .arg(table.name, quote_identifier(table.name)));
            }
            const qint64 stored = count_rows(target, table.name);
            if (stored != count.rows)
                throw StoreCopyError(QStringLiteral("The copy of %1 holds %2 rows instead of %3; nothing was copied.")
                                         .arg(table.name)
                                         .arg(stored)
                                         .arg(count.rows)
                                         .toStdString());
            counts.push_back(count);
        }
        target.commit();
    } catch (...) {
        target.rollback();
        throw;
    }
    return counts;
}
