/*
 * Fills a store with generated orders, written straight through the SQLite C API. use_data_dir
 * prepares the directory and points the engine at its file; generate_trade then opens that file on
 * a connection of its own. Products and customers are added first, because orders pick from lists
 * read back from the database. The random choices share one generator, so adding, removing or
 * reordering a draw changes everything generated after it. The writes form a single transaction,
 * so a failure leaves no partial trade.
 */
#include "trade_generator.h"

#include "config.h"
#include "database/db.h"
#include "database/seed.h"
#include "utils/timestamp.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The program's prepared statements, without the session layer: the generator writes
// millions of rows and nothing else runs meanwhile.
class Db
{
public:
    // Opens an existing file only: without the create flag a missing file is an error. SQLite can
    // hand back a connection even when opening fails, and the destructor does not run for a
    // constructor that throws, so it is closed here, after its message has been copied.
    explicit Db(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error(path.toStdString() + ": " + reason);
        }
    }
    // sqlite3_close refuses while statements are still unfinalised, so a Db has to be declared
    // before its Statements and thus destroyed after them.
    ~Db() { sqlite3_close(db_); }
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    sqlite3 *get() const { return db_; }
    void exec(const char *sql)
    {
        // SQLite allocates this message; it is copied into a string and freed before the throw.
        char *error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string reason = error ? error : "failed";
            sqlite3_free(error);
            throw std::runtime_error(reason);
        }
    }
    // Reports the connection's latest error, so call it before another SQLite call replaces the
    // message.
    [[noreturn]] void fail() const { throw std::runtime_error(sqlite3_errmsg(db_)); }

private:
    sqlite3 *db_ = nullptr;
};

// A prepared statement that can be run again and again. The setters return the statement itself so
// that bindings can be chained; parameters count from 1, result columns from 0. It keeps a
// reference to its Db, which must outlive it.
class Statement
{
public:
    Statement(Db &db, const char *sql) : db_(db)
    {
        if (sqlite3_prepare_v2(db.get(), sql, -1, &stmt_, nullptr) != SQLITE_OK)
            db.fail();
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &text(int i, const std::string &v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because callers pass
        // temporary strings that are gone before the statement runs.
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &integer(int i, qint64 v)
    {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    Statement &real(int i, double v)
    {
        sqlite3_bind_double(stmt_, i, v);
        return *this;
    }
    Statement &null(int i)
    {
        sqlite3_bind_null(stmt_, i);
        return *this;
    }
    // Steps once and tells whether a row is ready to read. At the end, or on an error, the
    // statement is reset first, so it can be bound and run again; a reader that stops early leaves
    // it active.
    bool row()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        sqlite3_reset(stmt_);
        if (rc != SQLITE_DONE)
            db_.fail();
        return false;
    }
    // Runs a write; returns the new row's id.
    qint64 run()
    {
        while (row()) {
        }
        // A reset keeps the old bindings; clearing them means that a parameter left unset in the
        // next run is NULL instead of the previous row's value.
        sqlite3_clear_bindings(stmt_);
        return sqlite3_last_insert_rowid(db_.get());
    }
    qint64 column_int(int c) const { return sqlite3_column_int64(stmt_, c); }
    double column_real(int c) const { return sqlite3_column_double(stmt_, c); }
    std::string column_text(int c) const
    {
        // A NULL column comes back as a null pointer and is turned into an empty string.
        const unsigned char *text = sqlite3_column_text(stmt_, c);
        return text ? reinterpret_cast<const char *>(text) : std::string();
    }

private:
    Db &db_;
    sqlite3_stmt *stmt_ = nullptr;
};

qint64 count_of(Db &db, const char *sql)
{
    Statement s(db, sql);
    qint64 n = 0;
    if (s.row()) {
        n = s.column_int(0);
        while (s.row()) {
        }
    }
    return n;
}

const char *const kDishes[] = {"Special", "Classic", "Deluxe", "Spicy", "Smoky", "Garden", "Royal", "Masala"};

// `wanted` is the total to reach, not the number to add: with 40 products present and 500 wanted,
// numbers 41 to 500 are added. A store that already has enough is left as it is.
void add_products(Db &db, int wanted, std::mt19937 &random)
{
    std::vector<qint64> categories;
    std::vector<std::string> category_names;
    {
        Statement s(db, "SELECT id, name FROM categories ORDER BY display_order, id");
        while (s.row()) {
            categories.push_back(s.column_int(0));
            category_names.push_back(s.column_text(1));
        }
    }
    if (categories.empty())
        throw std::runtime_error("the store has no categories to put products in");

    const qint64 have = count_of(db, "SELECT COUNT(*) FROM products");
    Statement insert(db, "INSERT INTO products (name, category_id, sku, barcode, description, selling_price, cost_price, "
                         "gst_rate, image_path, is_active, track_inventory, current_stock, minimum_stock) "
                         "VALUES (?, ?, NULL, NULL, NULL, ?, 0.0, 5.0, '', 1, ?, ?, ?)");
    // Steps of ten, so prices run from 50 to 400.
    std::uniform_int_distribution<int> price_steps(5, 40);
    for (qint64 n = have + 1; n <= wanted; ++n) {
        // Deals products out over the categories in turn. With 6 categories, number 41 goes to
        // index 5 and gets the dish name at 41 % 8 = 1, "Classic"; the number at the end keeps the
        // generated names distinct.
        const size_t c = static_cast<size_t>(n % categories.size());
        const std::string name = category_names[c] + " " + kDishes[n % std::size(kDishes)] + " " + std::to_string(n);
        const bool tracked = n % 5 == 0; // every fifth dish has its stock counted
        insert.text(1, name).integer(2, categories[c]).real(3, price_steps(random) * 10.0).integer(4, tracked ? 1 : 0);
        // Counted stock starts well above its minimum of 10: number 45 gets 40 + 45 = 85.
        insert.real(5, tracked ? 40.0 + n % 60 : 0.0).real(6, tracked ? 10.0 : 0.0);
        insert.run();
    }
}

// Adds customers only to a store that has none; a single existing one means that nothing is added.
void add_customers(Db &db, int count)
{
    if (count_of(db, "SELECT COUNT(*) FROM customers") > 0)
        return;
    Statement insert(db, "INSERT INTO customers (name, mobile, email, address, loyalty_points) VALUES (?, ?, NULL, NULL, 0)");
    for (int n = 1; n <= count; ++n)
        insert.text(1, "Customer " + std::to_string(n)).text(2, std::to_string(9000000000LL + n)).run();
}

struct Item
{
    qint64 id;
    double price;
};

// Orders pick products by position in this list, so the ORDER BY is what ties a given draw to the
// same product on each run.
std::vector<Item> active_products(Db &db)
{
    std::vector<Item> out;
    Statement s(db, "SELECT id, selling_price FROM products WHERE is_active = 1 ORDER BY id");
    while (s.row())
        out.push_back({s.column_int(0), s.column_real(1)});
    return out;
}

std::vector<qint64> ids_of(Db &db, const char *sql)
{
    std::vector<qint64> out;
    Statement s(db, sql);
    while (s.row())
        out.push_back(s.column_int(0));
    return out;
}

} // namespace

// The steps depend on each other: the variable is set before the configuration is reloaded, the
// database's folder is made before the engine is set up, and seeding comes last. The variable
// stays changed for the whole process.
void use_data_dir(const QString &data_dir)
{
    qputenv("TAVOLIX_DATA_DIR", QFile::encodeName(data_dir));
    Config::reload();
    Config::create_directories();
    make_directory(QFileInfo(Config::DB_PATH()).absolutePath());
    engine().setup(Config::DATABASE_URI());
    seed_database();
}

// Throws on a shape out of range or a store that already has orders, before anything is written.
// An open count above the order count leaves every order open.
void generate_trade(const TradeShape &shape)
{
    if (shape.orders < 0 || shape.products < 1 || shape.open < 0)
        throw std::runtime_error("the numbers of orders, products and open orders must not be negative");
    Db db(engine().path());
    if (count_of(db, "SELECT COUNT(*) FROM orders") > 0)
        throw std::runtime_error("the store already holds orders");

    std::mt19937 random(20260101u); // fixed: the same shape gives the same store
    db.exec("BEGIN");
    try {
        add_products(db, shape.products, random);
        add_customers(db, 300);
        // Read after the inserts on the same connection, so the products just added are seen
        // although nothing is committed yet.
        const std::vector<Item> products = active_products(db);
        const std::vector<qint64> customers = ids_of(db, "SELECT id FROM customers ORDER BY id");
        const std::vector<qint64> tables = ids_of(db, "SELECT id FROM restaurant_tables ORDER BY id");
        if (products.empty())
            throw std::runtime_error("the store has no active products to sell");

        Statement order(db, "INSERT INTO orders (invoice_no, date_time, customer_id, table_id, user_id, order_type, "
                            "subtotal, discount_amount, tax_amount, grand_total, status, payment_status, notes) "
                            "VALUES (?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, 'Paid', '')");
        Statement line(db, "INSERT INTO order_items (order_id, product_id, quantity, unit_price, total_price, notes) "
                           "VALUES (?, ?, ?, ?, ?, NULL)");
        Statement payment(db, "INSERT INTO payments (order_id, method, amount, transaction_no, date_time) "
                              "VALUES (?, ?, ?, NULL, ?)");

        const qint64 year_start = Timestamp::from_civil({2026, 1, 1, 0, 0, 0, 0}).usec;
        const qint64 year_usec = 365LL * 86400 * 1000000;
        std::uniform_int_distribution<int> percent(0, 99);
        std::uniform_int_distribution<int> line_count(1, 5);
        std::uniform_int_distribution<int> quantity(1, 3);
        std::uniform_int_distribution<size_t> pick_product(0, products.size() - 1);
        // An empty list gets the range 0 to 0, because size() - 1 would wrap round to a huge
        // number. The draw is then never used as an index.
        std::uniform_int_distribution<size_t> pick_customer(0, customers.empty() ? 0 : customers.size() - 1);
        std::uniform_int_distribution<size_t> pick_table(0, tables.empty() ? 0 : tables.size() - 1);
        // Spreads the orders evenly over the year: 365000 orders give a step of 86.4 seconds.
        // Jitter of at most half a step keeps them in time order.
        const qint64 step = shape.orders > 0 ? year_usec / shape.orders : year_usec;
        std::uniform_int_distribution<qint64> jitter(0, std::max<qint64>(step / 2, 0));

        qint64 last_second = 0;
        struct Picked
        {
            // Points into `products`, which must not change while orders are being made.
            const Item *item;
            int qty;
        };
        std::vector<Picked> picked;
        for (qint64 i = 0; i < shape.orders; ++i) {
            Timestamp at{year_start + i * step + jitter(random)};
            // Steps under two seconds can put neighbours in the same second. The later sale then
            // moves to the second after the last one and keeps its microseconds; the test is <=
            // because earlier moves may already have run ahead of the clock.
            if (at.seconds() <= last_second) // invoice numbers are the second of the sale: one sale per second
                at.usec = (last_second + 1) * 1000000 + at.usec % 1000000;
            last_second = at.seconds();
            const std::string when = at.to_db_text().toStdString();

            // Half of the orders are dine-in, 30 in a hundred take-away and 20 delivery.
            const int kind = percent(random);
            const QString &type = kind < 50 ? vocab::kDineIn : kind < 80 ? vocab::kTakeAway : vocab::kDelivery;
            // The open orders are the latest ones: with 1000 orders and 60 open, those from index
            // 940 on. They are stored as paid like the rest and differ only in status.
            const bool open = i >= shape.orders - shape.open;
            const QString &status = !open ? vocab::kReady : type == vocab::kDineIn ? vocab::kPreparing : vocab::kNew;

            picked.clear();
            double subtotal = 0.0;
            for (int n = line_count(random); n > 0; --n) {
                const Item &item = products[pick_product(random)];
                const int qty = quantity(random);
                picked.push_back({&item, qty});
                subtotal += item.price * qty;
            }
            // One order in ten, on average, gets 10 percent off, and tax is taken on what remains:
            // a subtotal of 400 becomes 360, plus 18 tax, 378 in total.
            const double discount = percent(random) < 10 ? subtotal * 10.0 / 100.0 : 0.0;
            const double tax = (subtotal - discount) * 5.0 / 100.0;
            const double grand_total = subtotal - discount + tax;

            order.text(1, "INV-" + std::to_string(at.seconds())).text(2, when);
            // Without customers the && skips the draw altogether, so such a store follows a
            // different random sequence from here on.
            if (!customers.empty() && percent(random) < 20)
                order.integer(3, customers[pick_customer(random)]);
            else
                order.null(3);
            if (type == vocab::kDineIn && !tables.empty())
                order.integer(4, tables[pick_table(random)]);
            else
                order.null(4);
            order.text(5, type.toStdString()).real(6, subtotal).real(7, discount).real(8, tax).real(9, grand_total);
            order.text(10, status.toStdString());
            const qint64 order_id = order.run();

            for (const Picked &p : picked)
                line.integer(1, order_id).integer(2, p.item->id).integer(3, p.qty).real(4, p.item->price).real(5, p.item->price * p.qty).run();

            // The payment dialog asks for the grand total rounded up to a whole unit.
            const double due = std::ceil(grand_total);
            const int how = percent(random);
            if (how < 30) {
                // The second part is the remainder, so the two always add up to the amount due:
                // 379 splits into 189 cash and 190 UPI.
                const double cash = std::floor(due / 2.0);
                payment.integer(1, order_id).text(2, "Cash").real(3, cash).text(4, when).run();
                payment.integer(1, order_id).text(2, "UPI").real(3, due - cash).text(4, when).run();
            } else {
                // Draws from 30 up are paid in one piece: 35 in a hundred orders by cash, 25 by
                // UPI and 10 by card.
                const char *method = how < 65 ? "Cash" : how < 90 ? "UPI" : "Card";
                payment.integer(1, order_id).text(2, method).real(3, due).text(4, when).run();
            }
        }
        // Inside the try, so a commit that fails is rolled back as well.
        db.exec("COMMIT");
    } catch (...) {
        // SQLite may already have ended the transaction itself, for instance on a full disk, and
        // ROLLBACK then fails. That second error is dropped so that the first one reaches the
        // caller.
        try {
            db.exec("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
}
