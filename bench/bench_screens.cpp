// The screens an operator waits for, on a generated store of a year of trade (365,000
// orders, 500 products, 60 open for the kitchen) and again on 1,000 orders: the real
// widgets on Qt's offscreen platform, each figure the median of several runs, measured
// from the start of a load until its events (layout, deferred deletes, painting) are done.

#include "bench.h"
#include "bench_screens.h"

#include "database/db.h"
#include "trade_generator.h"
#include "ui/kitchen_screen.h"
#include "ui/order_details_dialog.h"
#include "ui/orders_screen.h"
#include "ui/pos_screen.h"
#include "utils/settings_manager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr int kRuns = 7;
constexpr int kProducts = 500;
constexpr int kOpen = 60;
constexpr double kInstantMs = 100.0;

class QuietStdout
{
public:
    QuietStdout() : old_(std::cout.rdbuf(sink_.rdbuf())) {}
    ~QuietStdout() { std::cout.rdbuf(old_); }

private:
    std::ostringstream sink_;
    std::streambuf *old_;
};

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Median milliseconds of `action` followed by the events it leaves behind.
double median_ms(const std::function<void()> &action)
{
    action(); // warm-up: the first run also pays for fonts and caches
    settle();
    std::vector<double> samples;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        action();
        settle();
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return median(samples);
}

struct Figures
{
    double kitchen = 0;
    double history = 0;
    double details = 0;
    double pos_grid = 0;
    double rss_mb = -1;
};

Figures measure(qint64 orders, bool with_rss)
{
    QTemporaryDir dir;
    {
        QuietStdout quiet; // the seeding's own line is not a figure
        use_data_dir(dir.path());
    }
    generate_trade({orders, kProducts, kOpen});
    clear_currency_cache();

    Figures f;
    {
        KitchenScreen kitchen;
        kitchen.timer()->stop(); // only the measured loads
        kitchen.resize(1366, 768);
        kitchen.show();
        settle();
        f.kitchen = median_ms([&] { kitchen.load_orders(); });
    }
    {
        OrdersScreen history;
        history.resize(1366, 768);
        history.show();
        settle();
        f.history = median_ms([&] { history.load_orders(); });
    }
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
        f.pos_grid = median_ms([&] { pos.load_products(); });
    }
    if (with_rss) {
        // A program of its own: what it holds after every page was shown, nothing else.
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kRssOption), dir.path()});
        if (child.waitForFinished(600000) && child.exitCode() == 0)
            f.rss_mb = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble();
    }
    return f;
}

double run()
{
    const Figures big = measure(365000, true);
    const Figures small = measure(1000, false);
    std::printf("kitchen_reload_60_open_ms_365k: %.2f\n", big.kitchen);
    std::printf("kitchen_reload_60_open_ms_1k: %.2f\n", small.kitchen);
    std::printf("history_load_ms_365k: %.2f\n", big.history);
    std::printf("history_load_ms_1k: %.2f\n", small.history);
    std::printf("details_open_ms_365k: %.2f\n", big.details);
    std::printf("details_open_ms_1k: %.2f\n", small.details);
    std::printf("pos_grid_rebuild_500_ms_365k: %.2f\n", big.pos_grid);
    std::printf("pos_grid_rebuild_500_ms_1k: %.2f\n", small.pos_grid);
    std::printf("history_365k_vs_1k: %.3f\n", big.history / small.history);
    std::printf("details_365k_vs_1k: %.3f\n", big.details / small.details);
    std::printf("kitchen_vs_instant: %.3f\n", big.kitchen / kInstantMs);
    std::printf("pos_grid_vs_instant: %.3f\n", big.pos_grid / kInstantMs);
    std::printf("history_vs_instant: %.3f\n", big.history / kInstantMs);
    std::printf("rss_365k_mb: %.1f\n", big.rss_mb);
    return big.kitchen / small.kitchen;
}

static Benchmark reg(3, "kitchen_365k_vs_1k", run);

} // namespace
