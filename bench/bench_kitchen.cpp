// The kitchen display's wait for a sale and its idle cost, on a store of 1,000 orders
// with 60 open: a till process (tavolix-store-sale) commits a sale while the kitchen page
// runs its event loop, and the time from that commit to the card being on the page is
// taken; then the page sits idle, checking the store twice a second, and the process's CPU
// time over that span is set against the wall time.

#include "bench.h"

#include "config.h"
#include "database/connection_pool.h"
#include "database/db.h"
#include "database/store_copy.h"
#include "trade_generator.h"
#include "ui/kitchen_screen.h"
#include "utils/settings_manager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QGridLayout>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kSales = 9;
constexpr int kIdleSeconds = 15;

double process_cpu_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Milliseconds from the other process's commit to the new card on the page.
double one_sale_latency_ms(KitchenScreen &kitchen)
{
    const int before = kitchen.grid_layout()->count();
    QProcess till;
    till.start(QStringLiteral(TAVOLIX_STORE_SALE),
               {engine().path(), QStringLiteral("Take Away"), QStringLiteral("no onions"), QStringLiteral("Coke")});
    qint64 shown_ms = 0;
    const qint64 give_up = QDateTime::currentMSecsSinceEpoch() + 30000;
    while ((shown_ms == 0 || till.state() != QProcess::NotRunning) && QDateTime::currentMSecsSinceEpoch() < give_up) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (shown_ms == 0 && kitchen.grid_layout()->count() > before)
            shown_ms = QDateTime::currentMSecsSinceEpoch();
        QThread::usleep(200);
    }
    till.waitForFinished(30000);
    const QString out = QString::fromLatin1(till.readAllStandardOutput());
    const qint64 committed_ms = out.section(QLatin1Char(':'), 1).trimmed().toLongLong();
    return shown_ms && committed_ms ? double(shown_ms - committed_ms) : -1.0;
}

// `server`: the empty PostgreSQL database the store is copied into, where the till and
// the kitchen then work; empty: the local file.
double measure(const QString &server, const char *suffix)
{
    QTemporaryDir dir;
    {
        QuietStdout quiet;
        use_data_dir(dir.path());
    }
    generate_trade({1000, 500, 60});
    if (!server.isEmpty())
        copy_store(Config::DB_PATH(), server);
    clear_currency_cache();

    KitchenScreen kitchen;
    kitchen.resize(1366, 768);
    kitchen.show();
    QCoreApplication::processEvents();

    std::vector<double> latencies;
    for (int i = 0; i < kSales; ++i) {
        latencies.push_back(one_sale_latency_ms(kitchen));
        // The next sale comes at another moment within the check's interval.
        QEventLoop pause;
        QTimer::singleShot(137 * (i + 1) % 1000 + 50, &pause, &QEventLoop::quit);
        pause.exec();
    }
    // Back to 60 open orders for the idle figure.
    {
        Session s = SessionLocal();
        s.execute(QStringLiteral("UPDATE orders SET status = ? WHERE notes = ?"),
                  {QStringLiteral("Ready"), QStringLiteral("no onions")});
        s.commit();
    }
    kitchen.load_orders();
    QCoreApplication::processEvents();
    const int open_cards = kitchen.grid_layout()->count();

    const double cpu_before = process_cpu_ms();
    const auto wall_start = std::chrono::steady_clock::now();
    QEventLoop idle;
    QTimer::singleShot(kIdleSeconds * 1000, &idle, &QEventLoop::quit);
    idle.exec();
    const double idle_percent = (process_cpu_ms() - cpu_before) / elapsed_ms(wall_start) * 100.0;

    const double worst = *std::max_element(latencies.begin(), latencies.end());
    std::printf("kitchen_new_order_latency%s_ms: %.0f\n", suffix, median(latencies));
    std::printf("kitchen_new_order_latency%s_max_ms: %.0f\n", suffix, worst);
    std::printf("kitchen_idle%s_open_cards: %d\n", suffix, open_cards);
    std::printf("kitchen_idle%s_cpu_percent: %.3f\n", suffix, idle_percent);
    return worst / 1000.0;
}

double run() { return measure(QString(), ""); }

// The same on a PostgreSQL server of the PG* environment: the sale's notice reaches the
// kitchen through LISTEN.
double run_on_server()
{
    server_admin_sql("DROP DATABASE IF EXISTS tavolix_bench_kitchen WITH (FORCE)");
    if (!server_admin_sql("CREATE DATABASE tavolix_bench_kitchen")) {
        std::printf("kitchen_pg: no PostgreSQL server in the PG* environment (run under pg_virtualenv)\n");
        return 0.0;
    }
    const double worst = measure(QStringLiteral("postgresql:///tavolix_bench_kitchen"), "_pg");
    ConnectionPool::instance().drain();
    server_admin_sql("DROP DATABASE IF EXISTS tavolix_bench_kitchen WITH (FORCE)");
    return worst;
}

static Benchmark reg(6, "kitchen_latency_max_vs_1s", run);
static Benchmark reg_server(12, "kitchen_pg_latency_max_vs_1s", run_on_server);

} // namespace
