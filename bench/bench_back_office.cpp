// The reads behind the customers and inventory pages on a well-filled store (5000
// customers, 4000 orders naming them, 2000 products): the customer search, the
// inventory list, a save of 50 stock edits and the new-customer key. The headline: the
// customer search against the same statement stepped with bare sqlite3_* calls.

#include "bench.h"

#include "database/db.h"
#include "database/seed.h"
#include "services/customer_service.h"
#include "services/inventory_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

// Fixed sizes keep the figures comparable between runs. Both kCustomers and kProducts also appear
// in the printed names, so changing one renames its figures.
constexpr int kCustomers = 5000;
constexpr int kOrders = 4000;
constexpr int kProducts = 2000;
constexpr int kRounds = 30;
// The edits step through the products 40 ids at a time, so kEdits * 40 must stay within kProducts:
// 50 edits end at id 1961 of 2000.
constexpr int kEdits = 50;

using Clock = std::chrono::steady_clock;

// Leaves the engine set to the new store, which run() relies on: its sessions come from
// SessionLocal() without naming a path.
void fill_store(const QString &path)
{
    engine().setup(path);
    create_missing_tables();
    Session session = SessionLocal();
    for (int i = 0; i < kCustomers; ++i) {
        Customer c;
        c.name = QStringLiteral("%1 Customer %2").arg(i % 2 ? QStringLiteral("Asha") : QStringLiteral("ravi")).arg(i);
        // Gives distinct ten-digit numbers: customer 0 gets 9100000000 and customer 1 gets
        // 9100007919. The largest product, 4999 * 7919 = 39587081, fits an int and stays below the
        // modulus, so no number repeats.
        c.mobile = QStringLiteral("9%1").arg(100000000 + i * 7919 % 900000000);
        c.email = QStringLiteral("c%1@example.in").arg(i);
        c.address = QStringLiteral("%1 MG Road").arg(i);
        session.add(c);
    }
    for (int i = 0; i < kOrders; ++i) {
        Order o;
        o.invoice_no = QStringLiteral("INV-%1").arg(i);
        // 37 shares no factor with 5000, so the 4000 orders name 4000 different customers and 1000
        // customers have no order. Order 136 gives 5032 % 5000 + 1 = 33. The formula counts on
        // customer ids running from 1 in a new store.
        o.customer_id = 1 + (i * 37) % kCustomers;
        o.order_type = vocab::kTakeAway;
        session.add(o);
    }
    for (int i = 0; i < kProducts; ++i) {
        Product p;
        p.name = QStringLiteral("%1 Dish %2").arg(i % 3 ? QStringLiteral("Veg") : QStringLiteral("paneer")).arg(i);
        p.track_inventory = i % 2 == 0;
        // Stock cycles through 0 to 16 around the minimum of 5, so the list holds products below,
        // at and above their minimum.
        p.current_stock = i % 17;
        p.minimum_stock = 5;
        session.add(p);
    }
    session.commit();
}

// Times kRounds calls one by one and takes their median, so a few slow rounds hardly move the
// figure. The first call counts too, as there is no warm-up, and whatever the callable sets up,
// such as its session, is part of the sample.
template <class F>
double median_us(F &&run)
{
    std::vector<double> samples;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        run();
        samples.push_back(elapsed_us(start));
    }
    return median(samples);
}

// The customer search as one bare statement: prepared once, bound, every column read.
double bare_search_us(const QString &path, const char *pattern)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open the bench store");
    sqlite3_stmt *stmt = nullptr;
    const char *sql = "SELECT id, name, mobile, email, address, loyalty_points FROM customers "
                      "WHERE name LIKE ? OR mobile LIKE ? ORDER BY name ASC";
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    std::size_t rows = 0;
    const double us = median_us([&] {
        // SQLITE_STATIC makes SQLite keep the pointer without copying the text, so the pattern
        // must outlive the stepping. The same pattern goes to both the name and the mobile
        // parameter.
        sqlite3_bind_text(stmt, 1, pattern, -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, pattern, -1, SQLITE_STATIC);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            sqlite3_column_int64(stmt, 0);
            // Columns 1 to 4 are text, while 0 and 5 are integers. They are fetched only so that
            // the floor pays for reading each value.
            for (int c = 1; c < 5; ++c)
                sqlite3_column_text(stmt, c);
            sqlite3_column_int64(stmt, 5);
            ++rows;
        }
        // Without the reset the binds of the next round would be refused, because a statement that
        // has been stepped cannot take new values.
        sqlite3_reset(stmt);
    });
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // The count runs over all rounds. If nothing matched, the time says nothing about a search,
    // and 0.0 tells run() to leave out the ratio.
    return rows ? us : 0.0;
}

double run()
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("back_office.db"));
    fill_store(path);

    // Overwritten in each round, so the printed count is that of the last search.
    std::size_t found = 0;
    const double search_us = median_us([&] {
        Session s = SessionLocal();
        found = CustomerService::matching(s, QStringLiteral("98")).size();
    });
    const double list_us = median_us([&] {
        Session s = SessionLocal();
        CustomerService::matching(s, QString());
    });
    const double inventory_us = median_us([&] {
        Session s = SessionLocal();
        inventory_products(s, QString());
    });
    const double key_us = median_us([&] {
        Session s = SessionLocal();
        CustomerService::next_customer_id(s);
    });
    // Grows by one per round, from 1 to 30, so every save carries a number that differs from the
    // one stored by the round before.
    double value = 0.0;
    const double save_us = median_us([&] {
        PendingStockEdits edits;
        value += 1.0;
        // Touches ids 1, 41, 81 up to 1961. These were added at even positions in fill_store, so
        // all of them track inventory.
        for (int i = 0; i < kEdits; ++i)
            edits.record(1 + i * 40, std::nullopt, value, std::nullopt);
        Session s = SessionLocal();
        edits.apply(s);
        s.commit();
    });
    // The wildcards make the bare LIKE find 98 anywhere in the name or mobile, to set against the
    // service's search for the same digits.
    const double bare_us = bare_search_us(path, "%98%");

    std::printf("customer_search_%d_us: %.1f\n", kCustomers, search_us);
    std::printf("customer_search_matches: %zu\n", found);
    std::printf("customer_list_%d_us: %.1f\n", kCustomers, list_us);
    std::printf("inventory_list_%d_us: %.1f\n", kProducts, inventory_us);
    std::printf("inventory_save_%d_edits_us: %.1f\n", kEdits, save_us);
    std::printf("next_customer_id_us: %.1f\n", key_us);
    std::printf("customer_search_sqlite_us: %.1f\n", bare_us);
    // Above 1 the service is slower than bare SQLite: 3000 us against 2000 us gives 1.5.
    return bare_us > 0.0 ? search_us / bare_us : 0.0;
}

const Benchmark registered(3, "customer_search_vs_sqlite", run);

} // namespace
