// Four tills on one PostgreSQL store: the sales per second that 4 processes storing sales
// at once reach together, against one process alone. Each till sells its own products,
// so the figure is the store's and the program's, not one row's lock.

#include "bench.h"
#include "bench_tills.h"

#include "database/db.h"
#include "database/seed.h"
#include "services/order_service.h"
#include "utils/settings_manager.h"

#include <QCoreApplication>
#include <QProcess>

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSalesPerTill = 300;

bool admin(const std::string &sql)
{
    const char *keywords[] = {"dbname", "connect_timeout", nullptr};
    const char *values[] = {"postgres", "5", nullptr};
    PGconn *conn = PQconnectdbParams(keywords, values, 0);
    PGresult *r = PQexec(conn, sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    PQfinish(conn);
    return ok;
}

qint64 monotonic_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Wall time of `tills` processes selling at once, in seconds: from the first till's first
// sale to the last till's last one (each till tells its own, on the machine's monotonic
// clock), so that starting the processes does not count.
double sell_with(const QString &url, int tills)
{
    std::vector<std::unique_ptr<QProcess>> children;
    for (int t = 0; t < tills; ++t) {
        auto child = std::make_unique<QProcess>();
        child->start(QCoreApplication::applicationFilePath(),
                     {QString::fromLatin1(kTillOption), url, QString::number(t), QString::number(kSalesPerTill)});
        children.push_back(std::move(child));
    }
    qint64 first = 0;
    qint64 last = 0;
    for (auto &child : children) {
        child->waitForFinished(-1);
        if (child->exitCode() != 0)
            std::fprintf(stderr, "a till failed: %s\n", child->readAllStandardError().constData());
        const QList<QByteArray> span = child->readAllStandardOutput().trimmed().split(' ');
        const qint64 from = span.value(0).toLongLong();
        const qint64 to = span.value(1).toLongLong();
        first = first == 0 ? from : std::min(first, from);
        last = std::max(last, to);
    }
    return double(last - first) / 1e9;
}

double run()
{
    const std::string name = "tavolix_bench_tills";
    admin("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    if (!admin("CREATE DATABASE " + name)) {
        std::printf("four_tills: no PostgreSQL server in the PG* environment (run under pg_virtualenv)\n");
        return 0.0;
    }
    const QString url = QStringLiteral("postgresql:///") + QString::fromStdString(name);
    const QString previous_engine = engine().path();
    engine().setup(url);
    {
        QuietStdout quiet;
        seed_database();
    }
    engine().setup(previous_engine);
    (void)sell_with(url, 1); // warm the server
    const double one = kSalesPerTill / sell_with(url, 1);
    const double four = 4 * kSalesPerTill / sell_with(url, 4);
    std::printf("four_tills_one_sales_per_s: %.0f\n", one);
    std::printf("four_tills_four_sales_per_s: %.0f\n", four);
    admin("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    return four / one;
}

static Benchmark reg(10, "four_tills_pg_vs_one", run);

} // namespace

int run_bench_till(const char *url, const char *till, const char *sales)
{
    engine().setup(QString::fromUtf8(url));
    const QString lane = QStringLiteral("T%1-").arg(QString::fromLatin1(till));
    Cart cart;
    {
        Session s = SessionLocal();
        std::vector<Product *> added;
        for (int i = 0; i < 5; ++i) {
            Product p;
            p.name = lane + QString::number(i);
            p.selling_price = 100.0 + i;
            p.track_inventory = i % 2 == 0;
            p.current_stock = 1e6;
            added.push_back(&s.add(p));
        }
        s.commit();
        for (Product *p : added)
            cart.insert(p->id, CartEntry{*p, 2});
    }
    const int count = std::atoi(sales);
    int failures = 0;
    const qint64 from = monotonic_ns();
    for (int n = 0; n < count;) {
        {
            // The prefix makes each sale's invoice its own, whatever second it lands in.
            Session s = SessionLocal();
            settings::upsert(s, QStringLiteral("invoice_prefix"), lane + QString::number(n) + QLatin1Char('-'));
            s.commit();
        }
        const auto [order, error] = OrderService::create_order(1, vocab::kTakeAway, std::nullopt, std::nullopt, cart,
                                                               1030.0, 51.5, 0.0, 1081.5, Payments::of(1081.5, 0.0, 0.0));
        if (order)
            ++n;
        else if (++failures > count)
            return 1; // another till's prefix won the setting every time: give up
    }
    std::printf("%lld %lld\n", static_cast<long long>(from), static_cast<long long>(monotonic_ns()));
    return 0;
}
