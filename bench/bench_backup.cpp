// The daily copy on a store of a year of trade: how long it takes alone, and what it
// costs a sale stored while it runs. Sales arrive every 50 ms on the main thread (a
// busier counter than any real one) while the worker copies; each sale's time is taken
// from its start to its commit, against the same sales without a copy running. The
// daily copy proper is compressed: its time, its size against the store's, and the time
// of a restore of it.

#include "bench.h"

#include "database/db.h"
#include "services/backup_service.h"
#include "services/order_service.h"
#include "trade_generator.h"
#include "utils/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>
#include <vector>

namespace {

constexpr int kCopies = 3;
constexpr int kIdleSales = 40;
constexpr int kSalePauseMs = 50;

// One take-away sale of three lines; milliseconds from its start to its commit.
double timed_sale(const Cart &cart)
{
    const auto start = std::chrono::steady_clock::now();
    const auto stored = OrderService::create_order(1, vocab::kTakeAway, std::nullopt, std::nullopt, cart, 300.0, 15.0, 0.0,
                                                   315.0, Payments::of(315.0, 0.0, 0.0));
    const double ms = elapsed_ms(start);
    if (!stored.first)
        std::fprintf(stderr, "backup bench: sale not stored: %s\n", qPrintable(stored.second));
    return ms;
}

double run()
{
    QTemporaryDir dir;
    const QString previous_engine = engine().path();
    {
        QuietStdout quiet;
        use_data_dir(dir.path());
    }
    generate_trade({365000, 500, 60});
    const QString db = engine().path();
    qint64 second = 1798761600; // 2027: after the generated year, one second per sale
    ScopedClockOverride clock([&second] { return Timestamp{(second++) * 1000000}; });
    Cart cart;
    {
        Session s = SessionLocal();
        for (const Product &p : s.query<Product>().order_by(QStringLiteral("id")).limit(3).all())
            cart.insert(p.id, CartEntry{p, 1});
    }

    std::vector<double> copy_ms;
    for (int i = 0; i < kCopies; ++i) {
        const auto start = std::chrono::steady_clock::now();
        BackupService::write_copy(db, QDir(dir.path()).filePath(QStringLiteral("copy.db")));
        copy_ms.push_back(elapsed_ms(start));
    }

    // The daily copy as the program takes it (copy, compress, rename), and its restore.
    std::vector<double> compressed_ms;
    const QString backups = QDir(dir.path()).filePath(QStringLiteral("backups"));
    for (int i = 0; i < kCopies; ++i) {
        QDir(backups).removeRecursively();
        const auto start = std::chrono::steady_clock::now();
        BackupService::daily_backup(db, backups, CivilTime{2027, 1, 1, 0, 0, 0, 0});
        compressed_ms.push_back(elapsed_ms(start));
    }
    const QString daily = QDir(backups).filePath(BackupService::daily_file_name(CivilTime{2027, 1, 1, 0, 0, 0, 0}));
    const double compressed_size = double(QFileInfo(daily).size());
    double restore_ms = 0.0;
    {
        std::ostringstream out;
        std::ostringstream err;
        const auto start = std::chrono::steady_clock::now();
        if (BackupService::run_restore(db, daily, out, err) != 0)
            std::fprintf(stderr, "backup bench: restore failed: %s", err.str().c_str());
        restore_ms = elapsed_ms(start);
        QFile::remove(db + QStringLiteral(".before-restore"));
    }

    std::vector<double> idle;
    for (int i = 0; i < kIdleSales; ++i) {
        idle.push_back(timed_sale(cart));
        QThread::msleep(kSalePauseMs);
    }

    std::vector<double> during;
    std::atomic<bool> copying{true};
    double busy_copy_ms = 0.0;
    std::thread worker([&] {
        const auto start = std::chrono::steady_clock::now();
        try {
            BackupService::write_copy(db, QDir(dir.path()).filePath(QStringLiteral("busy-copy.db")));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "backup bench: copy failed: %s\n", e.what());
        }
        busy_copy_ms = elapsed_ms(start);
        copying = false;
    });
    while (copying.load() || during.size() < 3) {
        during.push_back(timed_sale(cart));
        QThread::msleep(kSalePauseMs);
    }
    worker.join();

    const double idle_median = median(idle);
    const double during_max = *std::max_element(during.begin(), during.end());
    std::printf("backup_store_mb_365k: %.1f\n", double(QFileInfo(db).size()) / (1024.0 * 1024.0));
    std::printf("backup_copy_ms_365k: %.1f\n", median(copy_ms));
    std::printf("backup_compressed_copy_ms_365k: %.1f\n", median(compressed_ms));
    std::printf("backup_compressed_mb_365k: %.1f\n", compressed_size / (1024.0 * 1024.0));
    std::printf("backup_compression_ratio_365k: %.2f\n", double(QFileInfo(db).size()) / compressed_size);
    std::printf("restore_compressed_ms_365k: %.1f\n", restore_ms);
    std::printf("backup_copy_during_sales_ms_365k: %.1f\n", busy_copy_ms);
    std::printf("backup_sales_during_copy: %d\n", int(during.size()));
    std::printf("sale_median_ms_idle: %.2f\n", idle_median);
    std::printf("sale_median_ms_during_copy: %.2f\n", median(during));
    std::printf("sale_max_ms_during_copy: %.2f\n", during_max);
    engine().setup(previous_engine);
    return during_max / idle_median;
}

static Benchmark reg(4, "sale_max_during_backup_vs_idle", run);

} // namespace
