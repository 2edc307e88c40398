#pragma once

#include "database/store_backend.h"
#include "utils/file_identity.h"

#include <QString>

// A connection to the SQLite file, through Qt's SQLite driver (which keeps SQLite's
// defaults and a busy wait of 5 s); its statements run on SQLite directly.
class SqliteConnection final : public StoreConnection
{
public:
    explicit SqliteConnection(const QString &path);
    ~SqliteConnection() override;

    StoreKind kind() const override { return StoreKind::Sqlite; }
    std::unique_ptr<StoreStatement> prepare(const QString &sql) override;
    void execute(const QString &sql) override;
    void begin() override;
    void begin_writes() override;
    void commit() override;
    void rollback() override;
    // False once the file was removed or replaced: a new connection then opens (and
    // creates) the file afresh.
    bool usable() const override;

    QStringList table_names() override;
    QStringList index_names() override;
    QStringList column_names(const QString &table) override;
    QStringList create_table_statements(const TableDefinition &table) override;
    void set_lock_wait(int milliseconds) override;

private:
    QStringList first_column(const QString &sql, const QVector<QVariant> &binds = {});
    [[noreturn]] void fail(const QString &context) const;

    QString name_;
    QString path_;
    FileIdentity identity_;
};
