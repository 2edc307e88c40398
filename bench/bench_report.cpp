// The sales report of a busy month: 30,000 orders in a 31-day period of a store that holds
// 365,000. The report's query and its filled table model, against the same query stepped
// through with bare sqlite3_* calls, reading every column of every row: the floor. Both
// open their own connection, as the reports page opens a short session.

#include "bench.h"

#include "database/db.h"
#include "database/seed.h"
#include "services/report_table_model.h"
#include "services/sales_report.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kStoreOrders = 365000;
constexpr int kPeriodOrders = 30000;
// The product 31 * 86400 * 1000 is 2,678,400,000, more than a 32-bit int holds, which is why the
// step below widens this constant to qint64 before multiplying.
constexpr int kPeriodDays = 31;
constexpr int kRuns = 9;
constexpr int kWarmUp = 2;
// One order every 89.28 s: 30,000 in 31 days, 365,000 in a little more than a year.
constexpr qint64 kStepMs = qint64(kPeriodDays) * 86400 * 1000 / kPeriodOrders;
const QDate kFirstDay(2026, 1, 1);
// 1 July is 181 days after the first order, and 365,000 steps of 89.28 s reach about 377 days, so
// the whole period lies inside the stored data with orders on both sides of it.
const QDate kPeriodStart(2026, 7, 1);

// Runs SQL that returns nothing of interest. The error text belongs to SQLite, so it is copied
// into a string and released with sqlite3_free before the exception leaves.
void exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

// The caller owns the connection and has to close it. sqlite3_open creates the file when it does
// not exist yet.
sqlite3 *open_db(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open the bench database");
    return db;
}

// The store: the program's tables, the date index, and the orders written in one
// transaction with one prepared statement. The same data on every run.
void fill_store(const QString &path)
{
    // The program's own code creates the tables first; the raw connection opened afterwards only
    // adds the index and the rows.
    engine().setup(path);
    create_missing_tables();
    sqlite3 *db = open_db(path);
    exec(db, "CREATE INDEX IF NOT EXISTS ix_orders_date_time ON orders (date_time)");
    // Without an explicit transaction SQLite would commit, and sync to disk, once for each of the
    // 365,000 inserts.
    exec(db, "BEGIN");
    sqlite3_stmt *insert = nullptr;
    if (sqlite3_prepare_v2(db,
                           "INSERT INTO orders (invoice_no, date_time, user_id, order_type, subtotal, discount_amount, "
                           "tax_amount, grand_total, status, payment_status) VALUES (?, ?, 1, ?, ?, 0, ?, ?, ?, ?)",
                           -1, &insert, nullptr)
        != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    static const char *const kTypes[] = {"Dine In", "Take Away", "Delivery"};
    static const char *const kStatuses[] = {"Ready", "Ready", "Ready", "Preparing", "New", "Cancelled"};
    static const char *const kPayments[] = {"Paid", "Paid", "Paid", "Paid", "Partially Paid", "Pending", "Paid"};
    const Timestamp first = Timestamp::from_civil({kFirstDay.year(), kFirstDay.month(), kFirstDay.day()});
    for (int i = 0; i < kStoreOrders; ++i) {
        // Timestamps count microseconds, hence the factor 1000 on the millisecond step: order 1 is
        // 89,280,000 µs after order 0.
        const Timestamp at{first.usec + qint64(i) * kStepMs * 1000};
        const std::string invoice = "INV-" + std::to_string(1767225600 + i);
        const std::string when = at.to_db_text().toStdString();
        // Gives whole amounts from 100 to 999 without a random generator: order 1 gets 137, and
        // order 25 gets 100 + 925 % 900 = 125.
        const double subtotal = 100.0 + (i * 37) % 900;
        // SQLITE_TRANSIENT makes SQLite copy the text, since these strings die with the loop pass.
        // The static arrays below outlive the statement and can be bound with SQLITE_STATIC.
        sqlite3_bind_text(insert, 1, invoice.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, when.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, kTypes[i % 3], -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 4, subtotal);
        sqlite3_bind_double(insert, 5, subtotal * 0.05);
        sqlite3_bind_double(insert, 6, subtotal * 1.05);
        // Repeated entries in the arrays act as weights: half of the orders are Ready and five in
        // seven are Paid. As 6 is a multiple of 3, status and type are tied together, so each
        // Cancelled order is also a Delivery.
        sqlite3_bind_text(insert, 7, kStatuses[i % 6], -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 8, kPayments[i % 7], -1, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT");
    // ANALYZE collects the statistics that SQLite's planner uses to weigh the date index against a
    // scan, so it comes after the rows are in.
    exec(db, "ANALYZE");
    sqlite3_close(db);
}

struct Outcome
{
    double ms = 0.0;
    size_t rows = 0;
    double revenue = 0.0;
};

Outcome program_report(const SalesReport::Period &period, ReportTableModel &model)
{
    const auto start = std::chrono::steady_clock::now();
    SalesReportData report;
    {
        // The inner block ends the session before the model is filled, and the timing takes in
        // both its opening and its closing.
        Session session = SessionLocal();
        report = SalesReport::read(session, period);
    }
    const double revenue = report.revenue;
    model.set_report(std::move(report.rows), QStringLiteral("\u20B9"));
    // Braced initialisers are evaluated from left to right, so the time is taken before the row
    // count is asked for, and the local report is destroyed after the clock has been read.
    return {elapsed_ms(start), model.rows().size(), revenue};
}

// The same statement through the C API: every column of every row read, nothing kept.
Outcome floor_report(const QString &path, const SalesReport::Period &period)
{
    const auto start = std::chrono::steady_clock::now();
    sqlite3 *db = open_db(path);
    sqlite3_stmt *select = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT date_time, invoice_no, order_type, status, payment_status, grand_total FROM orders "
                           "WHERE date_time >= ? AND date_time < ? ORDER BY date_time DESC, id DESC",
                           -1, &select, nullptr)
        != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    // The range includes its start and excludes its end. Dates are stored as text, so the
    // comparison works on the strings in their stored form.
    const std::string from = period.from.toStdString();
    const std::string until = period.until.toStdString();
    sqlite3_bind_text(select, 1, from.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(select, 2, until.c_str(), -1, SQLITE_TRANSIENT);
    Outcome out;
    size_t bytes = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        for (int c = 0; c < 5; ++c) {
            // Asking for the text first makes the byte count on the next line that of the UTF-8
            // form. The sum is checked at the end as proof that the columns were really fetched.
            sqlite3_column_text(select, c);
            bytes += size_t(sqlite3_column_bytes(select, c));
        }
        out.revenue += sqlite3_column_double(select, 5);
        ++out.rows;
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    out.ms = elapsed_ms(start);
    if (bytes == 0 && out.rows > 0)
        throw std::runtime_error("the floor read nothing");
    return out;
}

double run()
{
    QTemporaryDir dir;
    // The engine is shared by the whole program, so its path is remembered here and put back
    // before returning, while the temporary directory still exists.
    const QString previous_engine = engine().path();
    const QString path = QDir(dir.path()).filePath(QStringLiteral("report.db"));
    const auto fill_start = std::chrono::steady_clock::now();
    fill_store(path);
    std::printf("report_store_orders: %d\n", kStoreOrders);
    std::printf("report_store_fill_ms: %.0f\n", elapsed_ms(fill_start));

    // The second date is the last day of the period, so 30 days are added: 1 July to 31 July.
    const SalesReport::Period period = SalesReport::period(kPeriodStart, kPeriodStart.addDays(kPeriodDays - 1));
    ReportTableModel model;
    std::vector<double> program_ms;
    std::vector<double> floor_ms;
    size_t rows = 0;
    // Eleven rounds are run and the first two dropped, which leaves nine samples for each median.
    // Program and floor alternate, so a passing load on the machine touches both.
    for (int n = 0; n < kWarmUp + kRuns; ++n) {
        const Outcome p = program_report(period, model);
        const Outcome f = floor_report(path, period);
        // The ratio means something only if both sides read the same orders. Row counts are what
        // is compared here; the revenues are not.
        if (p.rows != f.rows)
            throw std::runtime_error("the report and the floor read different rows");
        rows = p.rows;
        if (n >= kWarmUp) {
            program_ms.push_back(p.ms);
            floor_ms.push_back(f.ms);
        }
    }
    const double program_median = median(program_ms);
    const double floor_median = median(floor_ms);
    const double ratio = program_median / floor_median;
    std::printf("report_31d_orders: %zu\n", rows);
    std::printf("report_31d_median_ms: %.2f\n", program_median);
    std::printf("report_31d_sqlite_floor_median_ms: %.2f\n", floor_median);
    std::printf("report_31d_ratio: %.3f\n", ratio);
    engine().setup(previous_engine);
    return ratio;
}

static Benchmark reg(4, "report_31d_vs_sqlite", run);

} // namespace
