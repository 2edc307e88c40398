#pragma once

#include "database/models.h"
#include "database/store_backend.h"
#include "database/connection_pool.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

// A failure of the store. what() is the store's own message (for SQLite errors the
// driver's databaseText(), e.g. "UNIQUE constraint failed: orders.invoice_no").
class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
};

// A record's id as a bound value: a 64-bit integer on both stores.
inline QVariant id_value(qint64 id) { return QVariant(static_cast<qlonglong>(id)); }

// The one connection source of the process: which store sessions open.
class Engine
{
public:
    // Takes a "sqlite:///<path>" locator or a plain path (the local file), or a
    // "postgresql://" (or "postgres://") URL of a server's database. Opens nothing yet.
    void setup(const QString &locator);
    bool is_set_up() const { return !path_.isEmpty(); }
    // The file's path, or the server URL as given (which may hold a password: show it
    // only through redacted_locator()).
    const QString &path() const { return path_; }
    StoreKind kind() const { return kind_; }
    bool is_server() const { return kind_ == StoreKind::Postgres; }

private:
    QString path_;
    StoreKind kind_ = StoreKind::Sqlite;
};

Engine &engine();

class Session;
Session SessionLocal();


template <class R>
class Query;

template <class R>
class UpdateColumns;

// One unit of work on the database, on a connection of its own that closes with it.
//  - Nothing is written before flush() or commit(); close (or destruction) discards.
//  - A write transaction starts at the first flush or commit with pending changes, and
//    holds the store's write lock from its start: no other till writes until it ends.
//  - Every read runs to its end before it returns, so an open session holds no lock
//    between operations and always reads what other sessions have committed.
//  - Records are values: they stay usable after the session is gone.
// Failures throw DatabaseError.
class Session
{
public:
    explicit Session(const QString &locator);
    ~Session();
    Session(Session &&other) noexcept;
    Session &operator=(Session &&other) noexcept;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    template <class R>
    Query<R> query() { return Query<R>(*this); }

    template <class R>
    std::optional<R> get(const QVariant &key);

    // Reads the record's row again (by key); none when it was deleted meanwhile.
    template <class R>
    std::optional<R> refresh(const R &record) { return get<R>(Mapping<R>::key(record)); }

    // Queues an insert. The returned copy belongs to the session (valid until close)
    // and receives its id and column defaults when the insert is flushed.
    template <class R>
    R &add(R record);

    // Queues an update of the record's row, by key: every column, or only those named.
    template <class R>
    void update(const R &record, const QStringList &only_columns = {});

    // Queues the deletion of the record's row, by key.
    template <class R>
    void remove(const R &record);

    void flush();
    // Flushes and commits; a failure on the way rolls the whole attempt back and rethrows.
    void commit();
    void rollback();
    void close();

    bool is_open() const { return open_; }
    bool in_transaction() const { return in_transaction_; }
    bool has_pending() const { return !pending_.empty(); }

    // Runs one statement with bound values and returns its rows (all read before it
    // returns). For the few reads that are not one record class (reports, sums).
    std::vector<QVector<QVariant>> select_rows(const QString &sql, const QVector<QVariant> &binds = {});
    // Runs one read and hands each row to `on_row` while it is the current one, building
    // no values for it: for reads too large to copy twice (the sales report of a month).
    void for_each_row(const QString &sql, const QVector<QVariant> &binds,
                      const std::function<void(const StoreRow &)> &on_row);
    // Runs one statement that writes, inside this session's transaction (begun if
    // needed); returns the number of rows changed.
    int execute(const QString &sql, const QVector<QVariant> &binds = {});
    // Inside this session's transaction (begun if needed): no other session writes sales
    // until it ends. For a shift's close, which sums the sales up to its close time.
    void hold_other_writers();
    // Runs one statement outside any unit of work (schema creation).
    void execute_now(const QString &sql, const QVector<QVariant> &binds = {});
    // A write statement kept with the connection, after the pending changes are written
    // and inside this session's transaction (begun if needed): for RowWriter.
    StoreStatement &write_statement(const QString &sql);
    // The store's connection, for the schema work of the seeding and the store tools.
    StoreConnection &connection();

private:
    template <class R>
    friend class Query;

    struct PendingOp
    {
        virtual ~PendingOp() = default;
        virtual void run(Session &session) = 0;
        // Whether the op must outlive its flush (add() hands out its record).
        virtual bool kept() const { return false; }
    };
    template <class R>
    struct InsertOp;
    template <class R>
    struct UpdateOp;
    template <class R>
    struct DeleteOp;

    StoreStatement &prepared(const QString &sql);
    void run_write(const QString &sql, const QVector<QVariant> &binds, QVariant *last_id = nullptr, int *changed = nullptr);
    void begin_if_needed();
    void ensure_open() const;

    QString locator_;
    PooledConnection conn_;
    bool open_ = false;
    bool in_transaction_ = false;
    std::deque<std::unique_ptr<PendingOp>> pending_;
    std::vector<std::unique_ptr<PendingOp>> flushed_; // keeps add()'s copies alive
    // The last few statements by the identity of their text: a caller that passes the
    // same shared text each time (the record statements) skips hashing it. The copy
    // held here keeps that text alive, so an equal address means an equal text.
    struct RecentStatement
    {
        QString sql;
        StoreStatement *statement = nullptr;
    };
    std::array<RecentStatement, 4> recent_{};
    size_t next_recent_ = 0;
};

// A read of one record class: filters combine with AND; values are always bound, and
// column names are checked against the class's columns.
template <class R>
class Query
{
public:
    explicit Query(Session &session) : session_(session) {}

    Query &where(const QString &column, const QVariant &value);               // = (null: IS NULL)
    Query &where_in(const QString &column, const QVector<QVariant> &values);   // IN (...)
    Query &where_like(const QString &column, const QString &pattern);          // LIKE, ASCII case-insensitive
    Query &where_compare(const QString &column, const QString &op, const QVariant &value); // < <= > >= !=
    Query &order_by(const QString &column, bool descending = false);
    Query &limit(int count);

    std::vector<R> all();
    std::optional<R> first();
    qint64 count();

private:
    QString checked(const QString &column) const;
    QString where_clause() const;

    Session &session_;
    QStringList conditions_;
    QVector<QVariant> binds_;
    QStringList order_;
    int limit_ = -1;
};

// ---- template definitions ----------------------------------------------------------------

QString quote_identifier(const QString &name);

// The statement texts that depend on the record class alone, built once per class.
template <class R>
struct StatementTexts
{
    // "SELECT <every column> FROM <table>"
    static const QString &select_all()
    {
        static const QString sql = [] {
            QStringList cols;
            for (const QString &c : Mapping<R>::columns())
                cols << quote_identifier(c);
            return QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QStringLiteral(", ")), Mapping<R>::table());
        }();
        return sql;
    }
    // The INSERT of every column, or of all but the key (which the store then assigns).
    static const QString &insert(bool with_key)
    {
        static const QString with = insert_text(true);
        static const QString without = insert_text(false);
        return with_key ? with : without;
    }

private:
    static QString insert_text(bool with_key)
    {
        QStringList names;
        QStringList marks;
        const QStringList &columns = Mapping<R>::columns();
        for (int i = with_key ? 0 : 1; i < columns.size(); ++i) {
            names << quote_identifier(columns[i]);
            marks << QStringLiteral("?");
        }
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(Mapping<R>::table(), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }
};

template <class R>
struct Session::InsertOp : Session::PendingOp
{
    explicit InsertOp(R r) : record(std::move(r)) {}
    bool kept() const override { return true; }
    void run(Session &session) override
    {
        session.begin_if_needed(); // the defaults' times are taken holding the write lock
        Mapping<R>::before_insert(record);
        const bool with_key = Mapping<R>::has_key(record);
        QVector<QVariant> binds = Mapping<R>::values(record);
        if (!with_key)
            binds.removeFirst(); // the store assigns the id
        QVariant id;
        session.run_write(StatementTexts<R>::insert(with_key), binds, &id);
        if (!with_key)
            Mapping<R>::set_key(record, id);
    }
    R record;
};

// Which columns an update writes, checked against the class's columns, and its
// statement, built once.
template <class R>
class UpdateColumns
{
public:
    // No names: every column but the key. An unknown name throws std::logic_error.
    explicit UpdateColumns(const QStringList &only_columns = {}) : plan_(std::make_shared<Plan>())
    {
        const QStringList &columns = Mapping<R>::columns();
        for (const QString &c : only_columns)
            if (!columns.contains(c))
                throw std::logic_error("unknown column " + c.toStdString());
        QStringList sets;
        for (int i = 1; i < columns.size(); ++i) {
            if (!only_columns.isEmpty() && !only_columns.contains(columns[i]))
                continue;
            sets << quote_identifier(columns[i]) + QStringLiteral(" = ?");
            plan_->indexes.push_back(i);
        }
        plan_->sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                         .arg(Mapping<R>::table(), sets.join(QStringLiteral(", ")), quote_identifier(columns[0]));
    }

    const QString &sql() const { return plan_->sql; }
    const std::vector<int> &indexes() const { return plan_->indexes; }

private:
    struct Plan
    {
        QString sql;
        std::vector<int> indexes; // into Mapping<R>::columns()
    };
    std::shared_ptr<Plan> plan_;
};

template <class R>
struct Session::UpdateOp : Session::PendingOp
{
    UpdateOp(const R &r, UpdateColumns<R> c) : record(r), columns(std::move(c)) {}
    void run(Session &session) override
    {
        if (columns.indexes().empty())
            return;
        const QVector<QVariant> values = Mapping<R>::values(record);
        QVector<QVariant> binds;
        binds.reserve(qsizetype(columns.indexes().size()) + 1);
        for (const int i : columns.indexes())
            binds << values[i];
        binds << Mapping<R>::key(record);
        session.run_write(columns.sql(), binds);
    }
    R record;
    UpdateColumns<R> columns;
};

template <class R>
struct Session::DeleteOp : Session::PendingOp
{
    explicit DeleteOp(const R &r) : key(Mapping<R>::key(r)) {}
    void run(Session &session) override
    {
        const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                .arg(Mapping<R>::table(), quote_identifier(Mapping<R>::columns()[0]));
        session.run_write(sql, {key});
    }
    QVariant key;
};

template <class R>
std::optional<R> Session::get(const QVariant &key)
{
    return query<R>().where(Mapping<R>::columns()[0], key).first();
}

template <class R>
R &Session::add(R record)
{
    ensure_open();
    auto op = std::make_unique<InsertOp<R>>(std::move(record));
    R &ref = op->record;
    pending_.push_back(std::move(op));
    return ref;
}

template <class R>
void Session::update(const R &record, const QStringList &only_columns)
{
    ensure_open();
    pending_.push_back(std::make_unique<UpdateOp<R>>(record, UpdateColumns<R>(only_columns)));
}

template <class R>
void Session::remove(const R &record)
{
    ensure_open();
    pending_.push_back(std::make_unique<DeleteOp<R>>(record));
}

template <class R>
QString Query<R>::checked(const QString &column) const
{
    if (!Mapping<R>::columns().contains(column))
        throw std::logic_error("unknown column " + column.toStdString() + " of " + Mapping<R>::table().toStdString());
    return quote_identifier(column);
}

template <class R>
Query<R> &Query<R>::where(const QString &column, const QVariant &value)
{
    if (value.isNull()) {
        conditions_ << checked(column) + QStringLiteral(" IS NULL");
    } else {
        conditions_ << checked(column) + QStringLiteral(" = ?");
        binds_ << (value.typeId() == QMetaType::Bool ? QVariant(value.toBool() ? 1 : 0) : value);
    }
    return *this;
}

template <class R>
Query<R> &Query<R>::where_in(const QString &column, const QVector<QVariant> &values)
{
    if (values.isEmpty()) {
        conditions_ << QStringLiteral("1 = 0");
        return *this;
    }
    QStringList marks;
    for (const QVariant &v : values) {
        marks << QStringLiteral("?");
        binds_ << v;
    }
    conditions_ << checked(column) + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    return *this;
}

template <class R>
Query<R> &Query<R>::where_like(const QString &column, const QString &pattern)
{
    conditions_ << checked(column) + QStringLiteral(" LIKE ?");
    binds_ << pattern;
    return *this;
}

template <class R>
Query<R> &Query<R>::where_compare(const QString &column, const QString &op, const QVariant &value)
{
    static const QStringList allowed{"<", "<=", ">", ">=", "!="};
    if (!allowed.contains(op))
        throw std::logic_error("unknown comparison " + op.toStdString());
    conditions_ << checked(column) + QLatin1Char(' ') + op + QStringLiteral(" ?");
    binds_ << value;
    return *this;
}

template <class R>
Query<R> &Query<R>::order_by(const QString &column, bool descending)
{
    order_ << checked(column) + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    return *this;
}

template <class R>
Query<R> &Query<R>::limit(int count)
{
    limit_ = count;
    return *this;
}

template <class R>
QString Query<R>::where_clause() const
{
    return conditions_.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions_.join(QStringLiteral(" AND "));
}

template <class R>
std::vector<R> Query<R>::all()
{
    QString sql = StatementTexts<R>::select_all() + where_clause();
    if (!order_.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order_.join(QStringLiteral(", "));
    if (limit_ >= 0)
        sql += QStringLiteral(" LIMIT ") + QString::number(limit_);
    std::vector<R> out;
    for (const QVector<QVariant> &row : session_.select_rows(sql, binds_))
        out.push_back(Mapping<R>::from_values(row));
    return out;
}

template <class R>
std::optional<R> Query<R>::first()
{
    limit_ = 1;
    std::vector<R> rows = all();
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

template <class R>
qint64 Query<R>::count()
{
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(Mapping<R>::table()) + where_clause();
    const auto rows = session_.select_rows(sql, binds_);
    return rows.empty() ? 0 : rows.front().value(0).toLongLong();
}

// ---- relations, read on demand through an open session ---------------------------------

namespace relations {
std::vector<OrderItem> items(Session &s, const Order &order);       // in id order
std::vector<Payment> payments(Session &s, const Order &order);      // in id order
std::optional<Customer> customer(Session &s, const Order &order);   // none when missing
std::optional<Product> product(Session &s, const OrderItem &item);  // none when missing
std::optional<Category> category(Session &s, const Product &product);
std::vector<Product> products(Session &s, const Category &category); // in id order

// The same relations for many records at once, in a fixed number of statements (one per
// 500 keys) instead of one per record: what a screen that shows many orders reads.
std::unordered_map<qint64, std::vector<OrderItem>> items_of(Session &s, const std::vector<qint64> &order_ids); // each in id order
std::unordered_map<qint64, Product> products_by_id(Session &s, const std::vector<qint64> &product_ids);
// The products the lines name, by id (a deleted product is missing).
std::unordered_map<qint64, Product> products_of(Session &s, const std::vector<OrderItem> &items);
std::unordered_map<qint64, RestaurantTable> tables_by_id(Session &s, const std::vector<qint64> &table_ids);
} // namespace relations
