#pragma once

#include "database/store_backend.h"

#include <QByteArray>
#include <QString>

#include <vector>

class PgConnection;
struct pg_result;

// What the store's SQL becomes on PostgreSQL, worked out once per text: `?` marks
// numbered ($1, $2, ...), LIKE made ILIKE (SQLite's LIKE ignores the case of ASCII
// letters), and an INSERT into a table with an `id` key made to return the new id.
struct PgSqlText
{
    QByteArray sql;
    int parameters = 0;
    bool returns_id = false;
    // The INSERT names its key itself: the table's sequence is then moved past it, so
    // that the next key the store assigns is free.
    bool explicit_key = false;
    QString table;

    static PgSqlText translate(const QString &sql);
};

// A statement prepared once per connection (PQprepare) and run with its values always
// bound (PQexecPrepared, in text form); a reconnected connection prepares it again.
class PgStatement final : public StoreStatement
{
public:
    PgStatement(PgConnection &connection, const QString &sql);
    ~PgStatement() override;

    void bind(const QVector<QVariant> &values) override;
    void bind_null(int index) override;
    void bind_integer(int index, qint64 value) override;
    void bind_real(int index, double value) override;
    void bind_utf8(int index, std::string_view text) override;
    bool step() override;
    void reset() override;
    qint64 last_insert_id() const override { return last_id_; }
    int changes() const override { return changes_; }

    int column_count() const override;
    QVariant column(int index) const override;
    QByteArrayView text_view(int index) const override;
    double real(int index) const override;

private:
    void run();
    pg_result *attempt();
    void move_sequence_past(qint64 key);
    void set_parameter(int index, QByteArray value, bool null);

    PgConnection &connection_;
    PgSqlText text_;
    QByteArray name_;
    quint64 prepared_generation_ = ~quint64(0);
    std::vector<QByteArray> values_;
    std::vector<char> nulls_;
    pg_result *result_ = nullptr;
    bool ran_ = false;
    int row_ = -1;
    int rows_ = 0;
    qint64 last_id_ = 0;
    int changes_ = 0;
    std::vector<unsigned> types_; // column type OIDs of the result
    mutable std::vector<QByteArray> converted_; // texts of date-time and truth columns, this row
};
