// Storing one sale (5 lines, 2 payments) through OrderService, against the same rows
// written with bare sqlite3_* calls in one transaction: the floor. Both on a file with
// SQLite's default durability, sales interleaved so that both see the same disk.

#include "bench.h"
#include "floor_statement.h"

#include "database/db.h"
#include "database/seed.h"
#include "services/order_service.h"
#include "utils/clock.h"
#include "utils/settings_manager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <optional>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kSales = 200;
constexpr int kWarmUp = 5;
constexpr int kLines = 5;

// A dish of the sale. Only a tracked one has its stock reduced when it is sold.
struct SampleLine
{
    const char *name;
    double price;
    bool tracked;
    int qty;
};

const SampleLine kSampleLines[kLines] = {{"Masala Dosa", 80.0, true, 2}, {"Filter Coffee", 30.0, false, 3},
                                         {"Paneer Tikka", 180.0, true, 1}, {"Gulab Jamun", 60.0, false, 2},
                                         {"Sweet Lassi", 70.0, true, 4}};

// A database file with the program's schema and the five products; returns their ids.
std::vector<qint64> prepare_store(const QString &path)
{
    // This points the shared engine at the given store and leaves it there, so whichever lane is
    // built last decides where the engine points afterwards.
    engine().setup(path);
    create_missing_tables();
    Session session = SessionLocal();
    std::vector<Product *> added;
    for (const SampleLine &line : kSampleLines) {
        Product p;
        p.name = QString::fromLatin1(line.name);
        p.selling_price = line.price;
        p.track_inventory = line.tracked;
        // This is enough for the whole run: the largest tracked quantity is 4 a sale, and 205
        // sales take 820 of the 1000.
        p.current_stock = 1000.0;
        added.push_back(&session.add(p));
    }
    session.add(Setting{QStringLiteral("invoice_prefix"), QStringLiteral("INV-")});
    session.commit();
    // The ids are read after the commit and while the session that holds the added products is
    // still open. They come out in the order of kSampleLines, and the lanes rely on that when they
    // use one index for both.
    std::vector<qint64> ids;
    for (const Product *p : added)
        ids.push_back(p->id);
    return ids;
}

// Sale 12 of lane S gets "S12-". The floors build an invoice number from the prefix and the time
// in whole seconds, so sales within one second would share a number if the prefix did not change.
QString prefix_of(const char *lane, int sale) { return QStringLiteral("%1%2-").arg(QLatin1String(lane)).arg(sale); }

// ---- the service ------------------------------------------------------------------------

class ServiceLane
{
public:
    // The cart is built once and reused for each sale. Its products carry just an id and a price
    // on top of the defaults, with the ids taken from the rows that prepare_store wrote.
    explicit ServiceLane(const QString &path) : path_(path), ids_(prepare_store(path))
    {
        for (int i = 0; i < kLines; ++i) {
            Product p;
            p.id = ids_[i];
            p.selling_price = kSampleLines[i].price;
            cart_.insert(p.id, CartEntry{p, kSampleLines[i].qty});
        }
    }

    double sale(int n)
    {
        // Building the other lane has moved the shared engine to that lane's store, so without
        // this line the first sale would be written there. Switching and setting the prefix both
        // happen before the clock starts.
        engine().setup(path_);
        {
            Session s = SessionLocal();
            settings::upsert(s, QStringLiteral("invoice_prefix"), prefix_of("S", n));
            s.commit();
        }
        const auto start = std::chrono::steady_clock::now();
        // User 1, table 2 and no customer, as in the floors' order rows. The amounts agree with
        // each other: 860 + 43 tax - 0 discount = 903, paid as 500 and 403.
        const auto [order, error] = OrderService::create_order(1, vocab::kDineIn, 2, std::nullopt, cart_, 860.0, 43.0,
                                                               0.0, 903.0, Payments::of(500.0, 403.0, 0.0));
        const double us = elapsed_us(start);
        // A refused sale must stop the benchmark, because the time of a failed call would
        // otherwise enter the median as a very quick sale.
        if (!order)
            throw std::runtime_error("sale failed: " + error.toStdString());
        return us;
    }

private:
    QString path_;
    std::vector<qint64> ids_;
    Cart cart_;
};

// ---- the floor: the same statements through the C API ----------------------------------


void bind_text(sqlite3_stmt *s, int i, const std::string &text) { sqlite3_bind_text(s, i, text.c_str(), -1, SQLITE_TRANSIENT); }

class FloorLane
{
public:
    // The store is prepared through the program first, in the initialiser list, so the tables
    // exist when the raw connection opens and the statements are set up. The statements are built
    // once and reused by each sale, which keeps their construction out of the timing.
    explicit FloorLane(const QString &path) : ids_(prepare_store(path))
    {
        if (sqlite3_open(QFile::encodeName(path).constData(), &db_) != SQLITE_OK)
            throw std::runtime_error("cannot open the floor database");
        begin_ = std::make_unique<FloorStatement>(db_, "BEGIN");
        commit_ = std::make_unique<FloorStatement>(db_, "COMMIT");
        set_prefix_ = std::make_unique<FloorStatement>(db_, "UPDATE settings SET value = ? WHERE key = 'invoice_prefix'");
        read_prefix_ = std::make_unique<FloorStatement>(db_, "SELECT key, value FROM settings WHERE key = ? LIMIT 1");
        insert_order_ = std::make_unique<FloorStatement>(
            db_, "INSERT INTO orders (invoice_no, date_time, customer_id, table_id, user_id, order_type, subtotal, "
                 "discount_amount, tax_amount, grand_total, status, payment_status, notes) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        read_product_ = std::make_unique<FloorStatement>(
            db_, "SELECT id, name, category_id, sku, barcode, description, selling_price, cost_price, gst_rate, "
                 "image_path, is_active, track_inventory, current_stock, minimum_stock FROM products WHERE id = ? LIMIT 1");
        insert_line_ = std::make_unique<FloorStatement>(
            db_, "INSERT INTO order_items (order_id, product_id, quantity, unit_price, total_price, notes) "
                 "VALUES (?, ?, ?, ?, ?, ?)");
        update_stock_ = std::make_unique<FloorStatement>(
            db_, "UPDATE products SET current_stock = COALESCE(current_stock, 0) + ? WHERE id = ?");
        insert_stock_ = std::make_unique<FloorStatement>(
            db_, "INSERT INTO sale_stock (order_id, order_item_id, product_id, quantity) VALUES (?, ?, ?, ?)");
        insert_payment_ = std::make_unique<FloorStatement>(
            db_, "INSERT INTO payments (order_id, method, amount, transaction_no, date_time) VALUES (?, ?, ?, ?, ?)");
    }
    // The statements have to go before the connection, as sqlite3_close refuses to close while
    // prepared statements remain. Left to themselves, the members would be destroyed only after
    // this body, and so after the close.
    ~FloorLane()
    {
        begin_.reset();
        commit_.reset();
        set_prefix_.reset();
        read_prefix_.reset();
        insert_order_.reset();
        read_product_.reset();
        insert_line_.reset();
        update_stock_.reset();
        insert_stock_.reset();
        insert_payment_.reset();
        sqlite3_close(db_);
    }
    // The destructor closes db_, so a copy would close the same connection a second time.
    FloorLane(const FloorLane &) = delete;
    FloorLane &operator=(const FloorLane &) = delete;

    // Writes one sale in a single transaction: prefix, order, five lines with their stock, two
    // payments. The new prefix is stored before the clock starts and outside that transaction,
    // matching what ServiceLane::sale does.
    double sale(int n)
    {
        bind_text(set_prefix_->get(), 1, prefix_of("F", n).toStdString());
        set_prefix_->run();

        const auto start = std::chrono::steady_clock::now();
        begin_->run();
        sqlite3_stmt *s = read_prefix_->get();
        bind_text(s, 1, "invoice_prefix");
        // This default stands when the settings row is missing. Otherwise the value is copied into
        // the string at once, because SQLite's column pointer is valid only until the statement is
        // stepped or reset.
        std::string prefix = "INV-";
        if (read_prefix_->step_row())
            prefix = reinterpret_cast<const char *>(sqlite3_column_text(s, 1));
        read_prefix_->run();

        const Timestamp now = Clock::now_utc();
        const std::string invoice = prefix + std::to_string(now.seconds());
        s = insert_order_->get();
        bind_text(s, 1, invoice);
        bind_text(s, 2, now.to_db_text().toStdString());
        sqlite3_bind_null(s, 3);
        sqlite3_bind_int64(s, 4, 2);
        sqlite3_bind_int64(s, 5, 1);
        bind_text(s, 6, "Dine In");
        sqlite3_bind_double(s, 7, 860.0);
        sqlite3_bind_double(s, 8, 0.0);
        sqlite3_bind_double(s, 9, 43.0);
        sqlite3_bind_double(s, 10, 903.0);
        bind_text(s, 11, "Preparing");
        bind_text(s, 12, "Paid");
        bind_text(s, 13, "");
        insert_order_->run();
        // The id has to be taken now: the inserts for lines, stock and payments that follow on
        // this connection each replace the last row id.
        const sqlite3_int64 order_id = sqlite3_last_insert_rowid(db_);

        for (int i = 0; i < kLines; ++i)
            add_line(order_id, ids_[i], kSampleLines[i].qty);
        add_payment(order_id, "Cash", 500.0, now);
        add_payment(order_id, "UPI", 403.0, now);
        commit_->run();
        return elapsed_us(start);
    }

private:
    // Reads the product, writes the line at the price found there, lowers the stock of a tracked
    // product and records the quantity taken. It runs inside the transaction opened by sale and
    // relies on it for the commit.
    void add_line(sqlite3_int64 order_id, qint64 product_id, int qty)
    {
        sqlite3_stmt *s = read_product_->get();
        sqlite3_bind_int64(s, 1, product_id);
        // A product that is not found adds no line, and the sale carries on with the next one.
        if (!read_product_->step_row()) {
            read_product_->finish();
            return;
        }
        // Columns 6 and 11 are selling_price and track_inventory in the SELECT prepared in the
        // constructor, so reordering that list means changing these numbers. Both values are taken
        // before the statement moves on and its row is gone.
        const double price = sqlite3_column_double(s, 6);
        const bool tracked = sqlite3_column_int(s, 11) != 0;
        read_product_->run();

        s = insert_line_->get();
        sqlite3_bind_int64(s, 1, order_id);
        sqlite3_bind_int64(s, 2, product_id);
        sqlite3_bind_int64(s, 3, qty);
        sqlite3_bind_double(s, 4, price);
        sqlite3_bind_double(s, 5, qty * price);
        sqlite3_bind_null(s, 6);
        insert_line_->run();
        // It is read before the sale_stock insert, which would replace it; the stock update in
        // between leaves the last row id alone.
        const sqlite3_int64 line_id = sqlite3_last_insert_rowid(db_);
        if (tracked) {
            s = update_stock_->get();
            // The change is bound as a negative number and added in SQL, where COALESCE counts an
            // empty stock as 0. Selling 4 Sweet Lassi binds -4 and takes 1000 to 996.
            sqlite3_bind_double(s, 1, -double(qty));
            sqlite3_bind_int64(s, 2, product_id);
            update_stock_->run();
        }
        s = insert_stock_->get();
        sqlite3_bind_int64(s, 1, order_id);
        sqlite3_bind_int64(s, 2, line_id);
        sqlite3_bind_int64(s, 3, product_id);
        // An untracked product still gets its row, with quantity 0: Filter Coffee is sold three
        // times but takes nothing from stock.
        sqlite3_bind_double(s, 4, tracked ? double(qty) : 0.0);
        insert_stock_->run();
    }

    void add_payment(sqlite3_int64 order_id, const char *method, double amount, Timestamp at)
    {
        sqlite3_stmt *s = insert_payment_->get();
        sqlite3_bind_int64(s, 1, order_id);
        bind_text(s, 2, method);
        sqlite3_bind_double(s, 3, amount);
        sqlite3_bind_null(s, 4);
        bind_text(s, 5, at.to_db_text().toStdString());
        insert_payment_->run();
    }

    std::vector<qint64> ids_;
    sqlite3 *db_ = nullptr;
    std::unique_ptr<FloorStatement> begin_, commit_, set_prefix_, read_prefix_, insert_order_, read_product_, insert_line_,
        update_stock_, insert_stock_, insert_payment_;
};

// ---- the server floor: the same statements through bare libpq ------------------------------

class PgFloorLane
{
public:
    // The tables must exist before the statements are prepared, since PostgreSQL checks a
    // statement against them at that point. The initialiser list sees to that by running
    // prepare_store before the connection opens.
    explicit PgFloorLane(const QString &url) : ids_(prepare_store(url))
    {
        conn_ = PQconnectdb(url.toUtf8().constData());
        if (PQstatus(conn_) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(conn_));
        prepare("set_prefix", "UPDATE settings SET value = $1 WHERE key = 'invoice_prefix'");
        prepare("read_prefix", "SELECT key, value FROM settings WHERE key = $1 LIMIT 1");
        prepare("insert_order", "INSERT INTO orders (invoice_no, date_time, customer_id, table_id, user_id, order_type, "
                                "subtotal, discount_amount, tax_amount, grand_total, status, payment_status, notes) "
                                "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13) RETURNING id");
        prepare("read_product", "SELECT id, name, category_id, sku, barcode, description, selling_price, cost_price, "
                                "gst_rate, image_path, is_active, track_inventory, current_stock, minimum_stock "
                                "FROM products WHERE id = $1 LIMIT 1");
        prepare("insert_line", "INSERT INTO order_items (order_id, product_id, quantity, unit_price, total_price, notes) "
                               "VALUES ($1, $2, $3, $4, $5, $6) RETURNING id");
        prepare("update_stock", "UPDATE products SET current_stock = $1 WHERE id = $2");
        prepare("insert_payment", "INSERT INTO payments (order_id, method, amount, transaction_no, date_time) "
                                  "VALUES ($1, $2, $3, $4, $5) RETURNING id");
    }
    ~PgFloorLane() { PQfinish(conn_); }
    PgFloorLane(const PgFloorLane &) = delete;
    PgFloorLane &operator=(const PgFloorLane &) = delete;

    // The same sequence as in the SQLite floor, but each statement is a round trip to the server.
    // The prefix is again changed before the clock starts.
    double sale(int n)
    {
        exec("set_prefix", {prefix_of("F", n).toStdString()});
        const auto start = std::chrono::steady_clock::now();
        simple("BEGIN");
        std::string prefix = "INV-";
        {
            PGresult *r = exec_result("read_prefix", {std::string("invoice_prefix")});
            if (PQntuples(r) > 0)
                prefix = PQgetvalue(r, 0, 1);
            PQclear(r);
        }
        const Timestamp now = Clock::now_utc();
        const std::string at = now.to_db_text().toStdString();
        PGresult *r = exec_result("insert_order", {prefix + std::to_string(now.seconds()), at, std::nullopt,
                                                   std::string("2"), std::string("1"), std::string("Dine In"),
                                                   std::string("860"), std::string("0"), std::string("43"),
                                                   std::string("903"), std::string("Preparing"), std::string("Paid"),
                                                   std::string("")});
        // The order insert ends in RETURNING id, so its result holds one row with the new id. The
        // text is copied because the pointer dies with PQclear, and it is passed on as a parameter
        // without being turned into a number.
        const std::string order_id = PQgetvalue(r, 0, 0);
        PQclear(r);
        for (int i = 0; i < kLines; ++i) {
            PGresult *p = exec_result("read_product", {std::to_string(ids_[i])});
            const double price = std::stod(PQgetvalue(p, 0, 6));
            // Results arrive as text, in which PostgreSQL writes a boolean as t or f. Columns 6,
            // 11 and 12 follow the order of the read_product list.
            const bool tracked = PQgetvalue(p, 0, 11)[0] == 't';
            const double stock = std::stod(PQgetvalue(p, 0, 12));
            PQclear(p);
            const int qty = kSampleLines[i].qty;
            exec("insert_line", {order_id, std::to_string(ids_[i]), std::to_string(qty), std::to_string(price),
                                 std::to_string(qty * price), std::nullopt});
            // The new stock is worked out here from the value just read, 1000 - 2 = 998 for the
            // first Masala Dosa sale. That holds because this lane is the only writer to its
            // database.
            if (tracked)
                exec("update_stock", {std::to_string(stock - qty), std::to_string(ids_[i])});
        }
        exec("insert_payment", {order_id, std::string("Cash"), std::string("500"), std::nullopt, at});
        exec("insert_payment", {order_id, std::string("UPI"), std::string("403"), std::nullopt, at});
        // Two commands in one string cost a single round trip. PostgreSQL delivers the
        // notification only when the transaction commits, and PQexec hands back the result of the
        // last command.
        simple("NOTIFY tavolix_changes; COMMIT");
        return elapsed_us(start);
    }

private:
    using Values = std::vector<std::optional<std::string>>;
    // With no parameter types given, the server infers them from the columns, which is why the
    // values can all be sent as text.
    void prepare(const char *name, const char *sql)
    {
        PGresult *r = PQprepare(conn_, name, sql, 0, nullptr);
        check(r);
        PQclear(r);
    }
    // Both outcomes count as success: a command without rows gives the first, while SELECT and
    // INSERT ... RETURNING give the second.
    void check(PGresult *r)
    {
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            throw std::runtime_error(PQerrorMessage(conn_));
    }
    // The caller owns the result and must clear it. An empty optional becomes a null pointer,
    // which libpq sends as SQL NULL, whereas an empty string stays an empty string. The pointers
    // refer into values, which outlives the call.
    PGresult *exec_result(const char *name, const Values &values)
    {
        std::vector<const char *> p;
        for (const auto &v : values)
            p.push_back(v ? v->c_str() : nullptr);
        PGresult *r = PQexecPrepared(conn_, name, int(p.size()), p.data(), nullptr, nullptr, 0);
        check(r);
        return r;
    }
    void exec(const char *name, const Values &values) { PQclear(exec_result(name, values)); }
    void simple(const char *sql)
    {
        PGresult *r = PQexec(conn_, sql);
        check(r);
        PQclear(r);
    }

    std::vector<qint64> ids_;
    PGconn *conn_ = nullptr;
};

// A database of its own on the server of the PG* environment, dropped at the end.
class BenchDatabase
{
public:
    // The name goes into the SQL without quotes and into the URL as it stands. PostgreSQL folds
    // unquoted names to lower case, so it has to be a plain lower-case identifier for the two to
    // agree.
    BenchDatabase(const char *name) : name_(name) { admin("CREATE DATABASE " + name_); }
    // FORCE makes the server end connections that are still open to the database; a plain DROP
    // DATABASE would fail on them.
    ~BenchDatabase() { admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)"); }
    bool ok() const { return ok_; }
    // The URL names no host, so libpq takes host, port and user from the environment or its
    // defaults.
    QString url() const { return QStringLiteral("postgresql:///") + QString::fromStdString(name_); }

private:
    // Connects to the postgres database because a database cannot be dropped from a connection to
    // itself. An unreachable server shows up as a failed command, which clears ok_, and the
    // timeout bounds the wait to about five seconds.
    void admin(const std::string &sql)
    {
        const char *keywords[] = {"dbname", "connect_timeout", nullptr};
        const char *values[] = {"postgres", "5", nullptr};
        PGconn *conn = PQconnectdbParams(keywords, values, 0);
        PGresult *r = PQexec(conn, sql.c_str());
        ok_ = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok_)
            std::fprintf(stderr, "%s: %s", sql.c_str(), PQerrorMessage(conn));
        PQclear(r);
        PQfinish(conn);
    }
    std::string name_;
    bool ok_ = false;
};

// The two lanes' sales taken in turn, so that a load on the machine weighs on both
// alike; the medians of their microseconds after the warm-up.
template <class Service, class Floor>
std::pair<double, double> interleaved_medians(Service &service, Floor &floor)
{
    std::vector<double> service_us;
    std::vector<double> floor_us;
    // Both lanes receive the same n, and it runs on through the warm-up, so no prefix is used
    // twice within a lane. Of the 205 sales, the first 5 are left out of the medians.
    for (int n = 0; n < kWarmUp + kSales; ++n) {
        const double s = service.sale(n);
        const double f = floor.sale(n);
        if (n >= kWarmUp) {
            service_us.push_back(s);
            floor_us.push_back(f);
        }
    }
    return {median(service_us), median(floor_us)};
}

double run_on_server()
{
    // The nested blocks set the order of clean-up: first the lanes go, then the engine returns to
    // its previous path, and only then are the two databases dropped.
    const QString previous_engine = engine().path();
    double ratio = 0.0;
    {
        BenchDatabase service_db("tavolix_bench_sale_service");
        BenchDatabase floor_db("tavolix_bench_sale_floor");
        // Without both databases the benchmark prints a note and returns 0 instead of failing. The
        // engine has not been touched at this point, so there is nothing to restore.
        if (!service_db.ok() || !floor_db.ok()) {
            std::printf("sale_pg: no PostgreSQL server in the PG* environment (run under pg_virtualenv)\n");
            return 0.0;
        }
        {
            ServiceLane service(service_db.url());
            PgFloorLane floor(floor_db.url());
            const auto [service_median, floor_median] = interleaved_medians(service, floor);
            ratio = service_median / floor_median;
            std::printf("sale_pg_median_us: %.1f\n", service_median);
            std::printf("sale_pg_libpq_floor_median_us: %.1f\n", floor_median);
        }
        engine().setup(previous_engine); // closes the kept server connections
    }
    return ratio;
}

static Benchmark reg_server(9, "sale_pg_vs_libpq", run_on_server);

double run()
{
    QTemporaryDir dir;
    const QString previous_engine = engine().path();
    double ratio = 0.0;
    {
        // The inner block destroys both lanes, and with them the floor's raw connection, before
        // the engine is pointed back and the temporary directory removed. The floor is built
        // second, so the engine is on its file when the first sale begins.
        ServiceLane service(QDir(dir.path()).filePath(QStringLiteral("service.db")));
        FloorLane floor(QDir(dir.path()).filePath(QStringLiteral("floor.db")));
        const auto [service_median, floor_median] = interleaved_medians(service, floor);
        ratio = service_median / floor_median;
        std::printf("sale_runs: %d\n", kSales);
        std::printf("sale_median_us: %.1f\n", service_median);
        std::printf("sale_sqlite_floor_median_us: %.1f\n", floor_median);
        std::printf("sale_ratio: %.3f\n", ratio);
    }
    engine().setup(previous_engine);
    return ratio;
}

static Benchmark reg(1, "sale_vs_sqlite", run);

} // namespace
