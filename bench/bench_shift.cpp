// The Z report of a long shift: 30,000 orders in a store of a generated year of trade
// (365,000 orders with their lines and payments, every fiftieth one cancelled). The
// program's shift figures against the same sums through bare sqlite3_* calls: the
// orders with their payments summed per order, added up in plain C++, and the ten best
// sellers. Both open their own connection, as the close opens its own session.

#include "bench.h"
#include "floor_statement.h"

#include "database/db.h"
#include "services/shift_service.h"
#include "services/tender.h"
#include "trade_generator.h"
#include "utils/constants.h"

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Times the program's shift figures against a hand-written SQLite equivalent and returns the ratio
// of their medians. run() fills a temporary store, marks some orders cancelled and takes the
// stored times of two orders as the shift's bounds. Each round then computes the figures both ways
// over the same bounds, as a Sums from program_sums() and one from floor_sums(), and throws if
// they disagree, so a timing counts only for equal results. The store must be filled and changed
// before the bounds are read, and the previous engine is put back at the end.
constexpr int kShiftOrders = 30000;
constexpr int kShiftStart = 180000; // the shift opens with the order of this rank, in July
constexpr int kRuns = 9;
constexpr int kWarmUp = 2;

class FloorDb
{
public:
    explicit FloorDb(const QString &path)
    {
        if (sqlite3_open(QFile::encodeName(path).constData(), &db_) != SQLITE_OK)
            throw std::runtime_error("cannot open the bench database");
    }
    // sqlite3_close refuses while a statement is still unfinalized, so each FloorStatement on this
    // connection must be destroyed before the FloorDb.
    ~FloorDb() { sqlite3_close(db_); }
    FloorDb(const FloorDb &) = delete;
    FloorDb &operator=(const FloorDb &) = delete;
    sqlite3 *get() const { return db_; }
    void exec(const char *sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }

private:
    sqlite3 *db_ = nullptr;
};

void bind_text(sqlite3_stmt *stmt, int i, const std::string &text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string need not outlive the call.
    // Parameter numbers start at 1.
    sqlite3_bind_text(stmt, i, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
}

// The stored time of the order of `rank` by time: the shift's bounds.
std::string time_of_rank(FloorDb &db, int rank)
{
    // The rank counts from 0 and includes cancelled orders: 0 gives the earliest order, 180000 the
    // one with 180,000 orders sorted before it.
    FloorStatement s(db.get(), "SELECT date_time FROM orders ORDER BY date_time LIMIT 1 OFFSET ?");
    sqlite3_bind_int(s.get(), 1, rank);
    if (!s.step_row())
        throw std::runtime_error("the store holds too few orders");
    // Copied before the next step, which invalidates the pointer SQLite returned.
    const std::string text = reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 0));
    // LIMIT 1 means this second step must report SQLITE_DONE; finish() throws on another result.
    s.finish(sqlite3_step(s.get()));
    return text;
}

struct Sums
{
    double ms = 0.0;
    qint64 orders = 0;
    qint64 cancelled = 0;
    double net = 0.0;
    double cash = 0.0;
    double cash_sales = 0.0;
    qint64 best_quantity = 0;
};

Sums program_sums(const Timestamp &from, const Timestamp &until)
{
    const auto start = std::chrono::steady_clock::now();
    ShiftFigures f;
    {
        // The session lives in its own block so that opening and ending it both fall inside the
        // measured time.
        Session session = SessionLocal();
        f = ShiftService::figures(session, from, until);
    }
    Sums out;
    out.ms = elapsed_ms(start);
    out.orders = f.orders;
    out.cancelled = f.cancelled_orders;
    out.net = f.net;
    out.cash = f.cash;
    out.cash_sales = f.cash_sales;
    // Relies on the best seller coming first in the list; a shift without sales gives 0, as the
    // floor's untouched default does.
    out.best_quantity = f.best_sellers.empty() ? 0 : f.best_sellers.front().quantity;
    return out;
}

Sums floor_sums(const QString &path, const std::string &from, const std::string &until)
{
    const auto start = std::chrono::steady_clock::now();
    FloorDb db(path);
    Sums out;
    {
        // The LEFT JOIN keeps orders without payments, and COALESCE turns missing sums into 0.
        // Grouping by order id gives one row per order however many payments it has. The upper
        // bound is exclusive, so the order at `until` belongs to the next shift.
        FloorStatement orders(db.get(),
                              "SELECT o.status, o.payment_status, o.order_type, o.subtotal, o.discount_amount, "
                              "o.tax_amount, o.grand_total, "
                              "COALESCE(SUM(CASE WHEN p.method = 'Cash' THEN p.amount ELSE 0 END), 0), "
                              "COALESCE(SUM(CASE WHEN p.method = 'UPI' THEN p.amount ELSE 0 END), 0), "
                              "COALESCE(SUM(CASE WHEN p.method = 'Card' THEN p.amount ELSE 0 END), 0), "
                              "COALESCE(SUM(CASE WHEN p.method = 'Cash' THEN 1 ELSE 0 END), 0) "
                              "FROM orders o LEFT JOIN payments p ON p.order_id = o.id "
                              "WHERE o.date_time >= ? AND o.date_time < ? GROUP BY o.id");
        bind_text(orders.get(), 1, from);
        bind_text(orders.get(), 2, until);
        double gross = 0, discounts = 0, gst = 0, upi = 0, card = 0, types = 0;
        while (orders.step_row()) {
            sqlite3_stmt *s = orders.get();
            const std::string status = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
            const double grand_total = sqlite3_column_double(s, 6);
            // A cancelled order is only counted: its total and its payments stay out of each sum.
            if (status == "Cancelled") {
                ++out.cancelled;
                continue;
            }
            ++out.orders;
            types += double(sqlite3_column_bytes(s, 2)); // the order type read, as the report reads it
            gross += sqlite3_column_double(s, 3);
            discounts += sqlite3_column_double(s, 4);
            gst += sqlite3_column_double(s, 5);
            out.net += grand_total;
            const double cash = sqlite3_column_double(s, 7);
            const double other = sqlite3_column_double(s, 8) + sqlite3_column_double(s, 9);
            upi += sqlite3_column_double(s, 8);
            card += sqlite3_column_double(s, 9);
            out.cash += cash;
            const bool paid = std::strcmp(reinterpret_cast<const char *>(sqlite3_column_text(s, 1)), "Paid") == 0;
            // The number of cash payments decides here, not their sum. An unpaid order, or one
            // with a cash payment, adds its cash as it stands. A paid order without cash adds only
            // what the other methods brought beyond the total due, as a negative: 105 due and 110
            // by card add -5, an exact payment adds 0.
            if (!paid || sqlite3_column_int64(s, 10) > 0)
                out.cash_sales += cash;
            else
                out.cash_sales += std::min(0.0, double(tender::total_due(grand_total)) - other);
        }
        orders.finish();
        // These sums are not returned; testing them here keeps their reads and additions part of
        // the work being timed.
        if (gross + discounts + gst + upi + card + types < 0)
            throw std::runtime_error("negative sums");
    }
    {
        FloorStatement best(db.get(),
                            "SELECT COALESCE(pr.name, ''), SUM(i.quantity) AS sold FROM order_items i "
                            "JOIN orders o ON o.id = i.order_id LEFT JOIN products pr ON pr.id = i.product_id "
                            "WHERE o.date_time >= ? AND o.date_time < ? AND o.status <> 'Cancelled' "
                            "GROUP BY i.product_id, pr.name ORDER BY sold DESC, COALESCE(pr.name, '') LIMIT 10");
        bind_text(best.get(), 1, from);
        bind_text(best.get(), 2, until);
        bool first = true;
        while (best.step_row()) {
            // The name is fetched and dropped, so reading it is still paid for in each row.
            sqlite3_column_text(best.get(), 0);
            if (first)
                out.best_quantity = sqlite3_column_int64(best.get(), 1);
            first = false;
        }
        best.finish();
    }
    out.ms = elapsed_ms(start);
    return out;
}

// The two sides may add doubles in a different order, so the last bits can differ. Half a
// hundredth is allowed: 100.001 and 100.004 match, 100.00 and 100.01 do not.
bool same(double a, double b) { return std::abs(a - b) < 0.005; }

double run()
{
    QTemporaryDir dir;
    // Read before use_data_dir(), so that the end of the run can return to it.
    const QString previous_engine = engine().path();
    {
        QuietStdout quiet;
        use_data_dir(dir.path());
    }
    const auto fill_start = std::chrono::steady_clock::now();
    generate_trade({365000, 500, 60});
    const QString path = engine().path();
    std::string from_text, until_text;
    {
        FloorDb db(path);
        db.exec("UPDATE orders SET status = 'Cancelled' WHERE id % 50 = 0");
        from_text = time_of_rank(db, kShiftStart);
        // Rank 210,000 as the exclusive end leaves ranks 180,000 to 209,999, which is the 30,000
        // orders each round checks for.
        until_text = time_of_rank(db, kShiftStart + kShiftOrders);
    }
    std::printf("z_report_store_fill_ms: %.0f\n", elapsed_ms(fill_start));
    const Timestamp from = Timestamp::from_db_text(QString::fromStdString(from_text)).value();
    const Timestamp until = Timestamp::from_db_text(QString::fromStdString(until_text)).value();

    std::vector<double> program_ms, floor_ms;
    Sums shown;
    // Eleven rounds, the first two checked but not timed. The two sides alternate, so a slow spell
    // of the machine tends to touch both.
    for (int n = 0; n < kWarmUp + kRuns; ++n) {
        const Sums p = program_sums(from, until);
        const Sums f = floor_sums(path, from_text, until_text);
        if (p.orders + p.cancelled != kShiftOrders || p.orders != f.orders || p.cancelled != f.cancelled
            || !same(p.net, f.net) || !same(p.cash, f.cash) || !same(p.cash_sales, f.cash_sales)
            || p.best_quantity != f.best_quantity)
            throw std::runtime_error("the Z report and the floor summed differently");
        shown = p;
        if (n >= kWarmUp) {
            program_ms.push_back(p.ms);
            floor_ms.push_back(f.ms);
        }
    }
    const double program_median = median(program_ms);
    const double floor_median = median(floor_ms);
    // Above 1 the program is slower than the bare calls: 60 ms against 40 ms gives 1.5.
    const double ratio = program_median / floor_median;
    std::printf("z_report_30k_orders: %lld\n", static_cast<long long>(shown.orders + shown.cancelled));
    std::printf("z_report_30k_net: %.2f\n", shown.net);
    std::printf("z_report_30k_median_ms: %.2f\n", program_median);
    std::printf("z_report_30k_sqlite_floor_median_ms: %.2f\n", floor_median);
    std::printf("z_report_30k_ratio: %.3f\n", ratio);
    // Done while the temporary directory still exists; it is deleted with its store when `dir`
    // goes out of scope.
    engine().setup(previous_engine);
    return ratio;
}

static Benchmark reg(6, "z_report_30k_vs_sqlite", run);

} // namespace
