/*
 * Runs units of work on the store that the engine names. A session takes a connection with its
 * prepared statements from the pool, or opens one, and hands it back on close. Changes wait in
 * pending_ until flush() writes them in the order they were queued; the first write begins the
 * transaction that commit() or rollback() ends. Plain reads do not flush, so they miss changes
 * that are still queued. The relation helpers at the end read linked records through these
 * sessions, singly or in chunks of keys.
 */
#include "database/db.h"

#include <algorithm>
#include <iterator>

// Doubling the inner quotes keeps the name a single SQL identifier: a"b becomes "a""b".
QString quote_identifier(const QString &name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// ---- engine ---------------------------------------------------------------------------

void Engine::setup(const QString &locator)
{
    static const QString sqlite_prefix = QStringLiteral("sqlite:///");
    QString path = locator;
    StoreKind kind = StoreKind::Sqlite;
    if (locator.startsWith(sqlite_prefix))
        path = locator.mid(sqlite_prefix.size());
    else if (locator.startsWith(QLatin1String("postgresql://")) || locator.startsWith(QLatin1String("postgres://")))
        kind = StoreKind::Postgres;
    if (path != path_)
        ConnectionPool::instance().drain(); // kept connections belong to the old store
    // A session still open on the old store keeps its connection; when it closes, the pool finds
    // that the locator no longer matches and closes the connection.
    path_ = path;
    kind_ = kind;
}

Engine &engine()
{
    static Engine instance;
    return instance;
}

Session SessionLocal()
{
    if (!engine().is_set_up())
        throw DatabaseError("the database engine is not set up");
    return Session(engine().path());
}

// ---- session --------------------------------------------------------------------------

Session::Session(const QString &locator) : locator_(locator)
{
    if (!ConnectionPool::instance().take(locator, &conn_))
        conn_.connection = open_store_connection(engine().kind(), locator);
    open_ = true;
}

Session::~Session() { close(); }

// The pointers in recent_ survive the move because the cache owns its statements through
// unique_ptr. The source loses its pointers and counts as closed, so its destructor neither rolls
// back nor releases the connection it gave away.
Session::Session(Session &&other) noexcept
    : locator_(std::move(other.locator_)), conn_(std::move(other.conn_)), open_(other.open_),
      in_transaction_(other.in_transaction_), pending_(std::move(other.pending_)), flushed_(std::move(other.flushed_))
{
    recent_ = std::move(other.recent_);
    next_recent_ = other.next_recent_;
    other.recent_ = {};
    other.open_ = false;
    other.in_transaction_ = false;
}

Session &Session::operator=(Session &&other) noexcept
{
    if (this != &other) {
        // Closing first discards this session's own uncommitted work and returns its connection
        // before the other's state replaces it.
        close();
        locator_ = std::move(other.locator_);
        conn_ = std::move(other.conn_);
        open_ = other.open_;
        in_transaction_ = other.in_transaction_;
        pending_ = std::move(other.pending_);
        flushed_ = std::move(other.flushed_);
        recent_ = std::move(other.recent_);
        next_recent_ = other.next_recent_;
        other.recent_ = {};
        other.open_ = false;
        other.in_transaction_ = false;
    }
    return *this;
}

void Session::ensure_open() const
{
    if (!open_)
        throw DatabaseError("the session is closed");
}

StoreConnection &Session::connection()
{
    ensure_open();
    return *conn_.connection;
}

// Looks for the same shared text by address and length first, then by hash in the connection's
// cache, and prepares the statement only when both miss. Callers with equal text share one
// statement, so it must be reset after each use.
StoreStatement &Session::prepared(const QString &sql)
{
    for (const RecentStatement &recent : recent_)
        if (recent.statement && recent.sql.constData() == sql.constData() && recent.sql.size() == sql.size())
            return *recent.statement;
    auto it = conn_.statements.find(sql);
    if (it == conn_.statements.end())
        it = conn_.statements.emplace(sql, conn_.connection->prepare(sql)).first;
    // The slots are reused in turn: with four of them, the fifth entry lands in slot 0 again.
    recent_[next_recent_++ % recent_.size()] = RecentStatement{sql, it->second.get()};
    return *it->second;
}

std::vector<QVector<QVariant>> Session::select_rows(const QString &sql, const QVector<QVariant> &binds)
{
    std::vector<QVector<QVariant>> rows;
    for_each_row(sql, binds, [&rows](const StoreRow &q) {
        QVector<QVariant> row(q.column_count());
        for (int c = 0; c < row.size(); ++c)
            row[c] = q.column(c);
        rows.push_back(std::move(row));
    });
    return rows;
}

// The callback must not run the same text on this session, since it would get this very statement
// and disturb the read in progress.
void Session::for_each_row(const QString &sql, const QVector<QVariant> &binds,
                           const std::function<void(const StoreRow &)> &on_row)
{
    ensure_open();
    StoreStatement &q = prepared(sql);
    q.bind(binds);
    try {
        while (q.step())
            on_row(q);
    } catch (...) {
        // The statement stays in the cache after a failure, so it must not be left in the middle
        // of a read.
        q.reset();
        throw;
    }
    q.reset(); // an unfinished read keeps SQLite's shared lock
}

void Session::begin_if_needed()
{
    if (in_transaction_)
        return;
    // The store's write lock is taken at the start, not at the first write: the times a
    // transaction stamps afterwards (an order's date_time) then fall after every other
    // till's committed write and before any later one, so that a shift's close, which
    // holds the other writers back while it chooses its close time and sums, sees every
    // sale timed before that close time.
    conn_.connection->begin_writes();
    // Set only after the lock is obtained, so a begin that throws leaves the session outside a
    // transaction.
    in_transaction_ = true;
}

// Steps the statement to its end, ignoring any rows. If a step throws, the reset below is skipped
// and rollback() does it instead.
void Session::run_write(const QString &sql, const QVector<QVariant> &binds, QVariant *last_id, int *changed)
{
    begin_if_needed();
    StoreStatement &q = prepared(sql);
    q.bind(binds);
    while (q.step()) {
    }
    if (last_id)
        *last_id = QVariant(static_cast<qlonglong>(q.last_insert_id()));
    if (changed)
        *changed = q.changes();
    q.reset();
}

void Session::hold_other_writers()
{
    ensure_open();
    flush();
    // Still needed after flush(), which begins no transaction when nothing is queued.
    begin_if_needed();
    conn_.connection->hold_other_writers();
}

int Session::execute(const QString &sql, const QVector<QVariant> &binds)
{
    ensure_open();
    // Queued changes go first, so the statement sees them and the writes keep the order in which
    // the caller made them.
    flush();
    int changed = 0;
    run_write(sql, binds, nullptr, &changed);
    return changed;
}

// The caller binds and steps the statement itself. The reference belongs to the connection's
// cache, so it must not be used once the session is closed.
StoreStatement &Session::write_statement(const QString &sql)
{
    ensure_open();
    flush();
    begin_if_needed();
    return prepared(sql);
}

// Neither flushes queued changes nor begins a transaction, and a statement prepared here is not
// cached.
void Session::execute_now(const QString &sql, const QVector<QVariant> &binds)
{
    ensure_open();
    if (binds.isEmpty()) {
        conn_.connection->execute(sql);
        return;
    }
    std::unique_ptr<StoreStatement> q = conn_.connection->prepare(sql);
    q->bind(binds);
    while (q->step()) {
    }
    q->reset();
}

void Session::flush()
{
    ensure_open();
    while (!pending_.empty()) {
        // The op leaves the queue before it runs, so one that fails is not tried again by a later
        // flush; those behind it stay queued until a rollback.
        std::unique_ptr<PendingOp> op = std::move(pending_.front());
        pending_.pop_front();
        op->run(*this);
        if (op->kept())
            flushed_.push_back(std::move(op));
    }
}

void Session::commit()
{
    ensure_open();
    try {
        flush();
    } catch (const DatabaseError &) {
        // A refused write ends the attempt whole: nothing of it stays queued or half
        // written, and the session serves the next one.
        rollback();
        throw;
    }
    if (!in_transaction_)
        return;
    // Cleared before the commit, because a failed commit has already rolled back and a later
    // rollback() or close() must not do so again.
    in_transaction_ = false;
    conn_.connection->commit(); // rolls back itself when the commit fails
}

void Session::rollback()
{
    if (!open_)
        return;
    // Queued changes are dropped even when no transaction has begun.
    pending_.clear();
    if (in_transaction_) {
        // A write that threw may have left its statement unfinished, so all are reset before the
        // transaction is rolled back.
        for (auto &entry : conn_.statements)
            entry.second->reset();
        in_transaction_ = false;
        conn_.connection->rollback();
    }
}

void Session::close()
{
    if (!open_)
        return;
    // Uncommitted work is discarded here, and the statements are then reset because the pool keeps
    // connections without a transaction or an unfinished read.
    rollback();
    for (auto &entry : conn_.statements)
        entry.second->reset();
    // These pointers lead into the cache that is about to leave with the connection.
    recent_ = {};
    ConnectionPool::instance().release(locator_, std::move(conn_));
    conn_ = PooledConnection{};
    open_ = false;
}

// ---- relations ------------------------------------------------------------------------

namespace relations {

std::vector<OrderItem> items(Session &s, const Order &order)
{
    return s.query<OrderItem>().where(QStringLiteral("order_id"), QVariant(static_cast<qlonglong>(order.id))).order_by(QStringLiteral("id")).all();
}

std::vector<Payment> payments(Session &s, const Order &order)
{
    return s.query<Payment>().where(QStringLiteral("order_id"), QVariant(static_cast<qlonglong>(order.id))).order_by(QStringLiteral("id")).all();
}

std::optional<Customer> customer(Session &s, const Order &order)
{
    // An order without a customer is answered without a query; an id whose row is gone gives none
    // as well.
    if (!order.customer_id)
        return std::nullopt;
    return s.get<Customer>(QVariant(static_cast<qlonglong>(*order.customer_id)));
}

std::optional<Product> product(Session &s, const OrderItem &item)
{
    if (!item.product_id)
        return std::nullopt;
    return s.get<Product>(QVariant(static_cast<qlonglong>(*item.product_id)));
}

std::optional<Category> category(Session &s, const Product &product)
{
    if (!product.category_id)
        return std::nullopt;
    return s.get<Category>(QVariant(static_cast<qlonglong>(*product.category_id)));
}

std::vector<Product> products(Session &s, const Category &category)
{
    return s.query<Product>().where(QStringLiteral("category_id"), QVariant(static_cast<qlonglong>(category.id))).order_by(QStringLiteral("id")).all();
}

namespace {

constexpr int kKeysPerStatement = 500; // well below SQLite's limit of bound values

// Every record whose `column` is one of `keys`, a statement per chunk of keys.
template <class R>
std::vector<R> rows_with(Session &s, const QString &column, const std::vector<qint64> &keys)
{
    // Without removing duplicates, a key repeated in two chunks would return its rows twice. No
    // keys means no statement; 1201 distinct keys make three, with 500, 500 and 201 values.
    std::vector<qint64> unique = keys;
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    std::vector<R> out;
    for (size_t start = 0; start < unique.size(); start += kKeysPerStatement) {
        QVector<QVariant> chunk;
        for (size_t i = start; i < std::min(unique.size(), start + kKeysPerStatement); ++i)
            chunk << QVariant(static_cast<qlonglong>(unique[i]));
        // The id order holds within a chunk, not across the whole result.
        std::vector<R> rows = s.query<R>().where_in(column, chunk).order_by(QStringLiteral("id")).all();
        std::move(rows.begin(), rows.end(), std::back_inserter(out));
    }
    return out;
}

template <class R>
std::unordered_map<qint64, R> by_id(std::vector<R> rows)
{
    std::unordered_map<qint64, R> out;
    for (R &r : rows)
        out.emplace(r.id, std::move(r));
    return out;
}

} // namespace

// An order without lines has no entry in the map. All lines of an order come from the one chunk
// that holds its id, so their order survives the chunking.
std::unordered_map<qint64, std::vector<OrderItem>> items_of(Session &s, const std::vector<qint64> &order_ids)
{
    std::unordered_map<qint64, std::vector<OrderItem>> out;
    // Read in id order, so each order's lines stay in the order they were stored.
    for (OrderItem &item : rows_with<OrderItem>(s, QStringLiteral("order_id"), order_ids))
        out[item.order_id.value_or(0)].push_back(std::move(item));
    return out;
}

std::unordered_map<qint64, Product> products_by_id(Session &s, const std::vector<qint64> &product_ids)
{
    return by_id(rows_with<Product>(s, QStringLiteral("id"), product_ids));
}

// Lines that name no product are skipped, and a product named by several lines is read once.
std::unordered_map<qint64, Product> products_of(Session &s, const std::vector<OrderItem> &items)
{
    std::vector<qint64> product_ids;
    for (const OrderItem &item : items)
        if (item.product_id)
            product_ids.push_back(*item.product_id);
    return products_by_id(s, product_ids);
}

std::unordered_map<qint64, RestaurantTable> tables_by_id(Session &s, const std::vector<qint64> &table_ids)
{
    return by_id(rows_with<RestaurantTable>(s, QStringLiteral("id"), table_ids));
}

} // namespace relations
