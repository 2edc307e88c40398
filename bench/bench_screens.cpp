// The screens an operator waits for, on a generated store of a year of trade (365,000
// orders, 500 products, 60 open for the kitchen) and again on 1,000 orders: the real
// widgets on Qt's offscreen platform, each figure the median of several runs, measured
// from the start of a load until its events (layout, deferred deletes, painting) are done.

#include "bench.h"
#include "bench_screens.h"

#include "config.h"
#include "database/connection_pool.h"
#include "database/db.h"
#include "database/store_copy.h"
#include "trade_generator.h"
#include "ui/inventory_screen.h"
#include "ui/kitchen_screen.h"
#include "ui/menu_management.h"
#include "ui/order_details_dialog.h"
#include "ui/orders_screen.h"
#include "ui/pos_screen.h"
#include "utils/settings_manager.h"
#include "utils/timestamp.h"

#include <QCoreApplication>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr int kRuns = 11;
constexpr double kSampleMs = 20.0; // a sample of a quick action lasts at least this long
constexpr int kProducts = 500;
constexpr int kOpen = 60;
constexpr double kInstantMs = 100.0;

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Median milliseconds of `action` followed by the events it leaves behind; `prepare`
// runs before each, untimed.
double median_ms(const std::function<void()> &action, const std::function<void()> &prepare = {})
{
    if (prepare)
        prepare();
    action(); // warm-up: the first run also pays for fonts and caches
    settle();
    std::vector<double> samples;
    for (int i = 0; i < kRuns; ++i) {
        if (prepare) {
            prepare();
            settle();
        }
        // A quick action is repeated within its sample, so that the clock's grain and the
        // machine's noise do not swamp it (the prepared state is the same each time).
        int repeats = 0;
        double elapsed = 0.0;
        const auto start = std::chrono::steady_clock::now();
        do {
            action();
            settle();
            ++repeats;
            elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        } while (!prepare && elapsed < kSampleMs);
        samples.push_back(elapsed / repeats);
    }
    return median(samples);
}

struct Figures
{
    double kitchen = 0;             // a reload with nothing changed: the 10-second tick
    double kitchen_one_changed = 0; // a reload after one order moved on
    double kitchen_first = 0;       // the page built and shown with every card new
    double history = 0;       // a load after one more sale: one row built, the others kept
    double history_first = 0; // the page built and shown, all 100 rows new
    double details = 0;
    double pos_grid = 0;       // all products shown again after a search had narrowed the grid
    double pos_grid_same = 0;  // the grid rebuilt with the same products (a show)
    double pos_first = 0;      // the page built and shown, every card new
    double menu_products = 0; // the menu page's product list reloaded, 500 products
    double menu_first = 0;    // the menu page built and shown, every row new
    double inventory = 0;     // the inventory page's list reloaded, 500 products
    double rss_mb = -1;
};

// `server`: the empty PostgreSQL database the generated trade is copied into and the
// screens read from; empty: the local file.
Figures measure(qint64 orders, bool with_rss, const QString &server = QString())
{
    QTemporaryDir dir;
    {
        QuietStdout quiet; // the seeding's own line is not a figure
        use_data_dir(dir.path());
    }
    generate_trade({orders, kProducts, kOpen});
    if (!server.isEmpty()) {
        const auto start = std::chrono::steady_clock::now();
        copy_store(Config::DB_PATH(), server);
        std::printf("screens_pg_copy_365k_s: %.1f\n", elapsed_ms(start) / 1000.0);
        // The server plans with what it knows of the copied rows.
        Session s = SessionLocal();
        s.connection().execute(QStringLiteral("ANALYZE"));
    }
    clear_currency_cache();

    Figures f;
    {
        KitchenScreen kitchen;
        kitchen.timer()->stop(); // only the measured loads
        kitchen.resize(1366, 768);
        kitchen.show();
        settle();
        f.kitchen = median_ms([&] { kitchen.load_orders(); });
        // The newest order, open, goes back and forth between the two open states.
        f.kitchen_one_changed = median_ms([&] { kitchen.load_orders(); }, [orders] {
            Session s = SessionLocal();
            s.execute(QStringLiteral("UPDATE orders SET status = CASE status WHEN 'New' THEN 'Preparing' ELSE 'New' END "
                                     "WHERE id = ?"),
                      {QVariant(static_cast<qlonglong>(orders))});
            s.commit();
        });
    }
    f.kitchen_first = median_ms([] {
        KitchenScreen kitchen;
        kitchen.timer()->stop();
        kitchen.resize(1366, 768);
        kitchen.show();
        settle();
    });
    {
        OrdersScreen history;
        history.resize(1366, 768);
        history.show();
        settle();
        // Each load after one more sale, as when the page is shown again during trade.
        int sale = 0;
        f.history = median_ms([&] { history.load_orders(); }, [&sale] {
            Session s = SessionLocal();
            ++sale;
            s.execute(QStringLiteral("INSERT INTO orders (invoice_no, date_time, order_type, subtotal, discount_amount, "
                                     "tax_amount, grand_total, status, payment_status, notes) "
                                     "VALUES (?, ?, 'Take Away', 100.0, 0.0, 5.0, 105.0, 'New', 'Paid', '')"),
                      {QStringLiteral("BENCH-%1").arg(sale),
                       Timestamp{Timestamp::from_civil({2027, 1, 1, 0, 0, 0, 0}).usec + sale * 1000000LL}.to_db_text()});
            s.commit();
        });
    }
    f.history_first = median_ms([] {
        OrdersScreen history;
        history.resize(1366, 768);
        history.show();
        settle();
    });
    {
        const qint64 order_id = orders / 2; // from the middle of the year
        f.details = median_ms([&] {
            OrderDetailsDialog dialog(nullptr, order_id);
            dialog.show();
            settle();
            dialog.done(0);
        });
    }
    {
        POSScreen pos;
        pos.resize(1366, 768);
        pos.show();
        settle();
        f.pos_grid_same = median_ms([&] { pos.load_products(); });
        f.pos_grid = median_ms([&] { pos.search_products(QString()); },
                               [&] { pos.search_products(QStringLiteral("Special")); });
    }
    f.pos_first = median_ms([] {
        POSScreen pos;
        pos.resize(1366, 768);
        pos.show();
        settle();
    });
    {
        MenuManagementScreen menu;
        menu.resize(1366, 768);
        menu.show();
        settle();
        f.menu_products = median_ms([&] { menu.load_products(); });
    }
    {
        InventoryScreen inventory;
        inventory.resize(1366, 768);
        inventory.show();
        settle();
        f.inventory = median_ms([&] { inventory.load_inventory(); });
    }
    f.menu_first = median_ms([] {
        MenuManagementScreen menu;
        menu.resize(1366, 768);
        menu.show();
        settle();
    });
    if (with_rss) {
        // A program of its own: what it holds after every page was shown, nothing else.
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kRssOption), dir.path()});
        if (child.waitForFinished(600000) && child.exitCode() == 0)
            f.rss_mb = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble();
    }
    return f;
}

void print_pair(const char *name, double big, double small)
{
    std::printf("%s_365k: %.2f\n", name, big);
    std::printf("%s_1k: %.2f\n", name, small);
}

double run()
{
    const Figures big = measure(365000, true);
    const Figures small = measure(1000, false);
    print_pair("kitchen_reload_60_open_ms", big.kitchen, small.kitchen);
    print_pair("kitchen_reload_one_changed_ms", big.kitchen_one_changed, small.kitchen_one_changed);
    print_pair("kitchen_first_show_60_open_ms", big.kitchen_first, small.kitchen_first);
    print_pair("history_load_ms", big.history, small.history);
    print_pair("history_first_show_ms", big.history_first, small.history_first);
    print_pair("details_open_ms", big.details, small.details);
    print_pair("pos_grid_rebuild_500_ms", big.pos_grid, small.pos_grid);
    print_pair("pos_grid_same_500_ms", big.pos_grid_same, small.pos_grid_same);
    print_pair("pos_first_show_500_ms", big.pos_first, small.pos_first);
    print_pair("menu_products_load_500_ms", big.menu_products, small.menu_products);
    print_pair("menu_first_show_500_ms", big.menu_first, small.menu_first);
    print_pair("inventory_load_500_ms", big.inventory, small.inventory);
    std::printf("history_365k_vs_1k: %.3f\n", big.history / small.history);
    std::printf("details_365k_vs_1k: %.3f\n", big.details / small.details);
    std::printf("kitchen_vs_instant: %.3f\n", big.kitchen / kInstantMs);
    std::printf("pos_grid_vs_instant: %.3f\n", big.pos_grid / kInstantMs);
    std::printf("history_vs_instant: %.3f\n", big.history / kInstantMs);
    std::printf("rss_365k_mb: %.1f\n", big.rss_mb);
    return big.kitchen / small.kitchen;
}

static Benchmark reg(3, "kitchen_365k_vs_1k", run);

// The same screens on a year of trade stored on a PostgreSQL server of the PG*
// environment, against an instant (100 ms).
double run_on_server()
{
    server_admin_sql("DROP DATABASE IF EXISTS tavolix_bench_screens WITH (FORCE)");
    if (!server_admin_sql("CREATE DATABASE tavolix_bench_screens")) {
        std::printf("screens_pg: no PostgreSQL server in the PG* environment (run under pg_virtualenv)\n");
        return 0.0;
    }
    const Figures f = measure(365000, false, QStringLiteral("postgresql:///tavolix_bench_screens"));
    std::printf("kitchen_reload_60_open_pg_ms_365k: %.2f\n", f.kitchen);
    std::printf("history_load_pg_ms_365k: %.2f\n", f.history);
    std::printf("details_open_pg_ms_365k: %.2f\n", f.details);
    std::printf("pos_grid_rebuild_500_pg_ms_365k: %.2f\n", f.pos_grid);
    std::printf("menu_products_load_500_pg_ms_365k: %.2f\n", f.menu_products);
    std::printf("inventory_load_500_pg_ms_365k: %.2f\n", f.inventory);
    std::printf("history_pg_vs_instant: %.3f\n", f.history / kInstantMs);
    std::printf("details_pg_vs_instant: %.3f\n", f.details / kInstantMs);
    ConnectionPool::instance().drain();
    server_admin_sql("DROP DATABASE IF EXISTS tavolix_bench_screens WITH (FORCE)");
    return f.kitchen / kInstantMs;
}

static Benchmark reg_server(11, "kitchen_pg_vs_instant", run_on_server);

} // namespace

bool server_admin_sql(const char *sql)
{
    const char *keywords[] = {"dbname", "connect_timeout", nullptr};
    const char *values[] = {"postgres", "5", nullptr};
    PGconn *conn = PQconnectdbParams(keywords, values, 0);
    PGresult *r = PQexec(conn, sql);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    PQfinish(conn);
    return ok;
}
