// The product file: importing 10,000 new products and the same file again as 10,000
// updates, each against the floor of the same rows written with bare sqlite3_* calls
// and prepared statements in one transaction (names read once, as the import does);
// and exporting 10,000 products. Lanes interleaved on files with SQLite's defaults.

#include "bench.h"
#include "floor_statement.h"

#include "database/db.h"
#include "database/seed.h"
#include "services/product_csv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Also the count that timed_import() demands back from each import.
constexpr int kProducts = 10000;
constexpr int kRuns = 7;

// Wall time, and the CPU time of this thread (which leaves out waiting for the disk).
struct Sample
{
    double wall_ms = 0.0;
    double cpu_ms = 0.0;
};

// Starts on construction, and read() leaves it running. Since cpu_ is a per-thread figure, read()
// must be called on the thread that built the object.
class Stopwatch
{
public:
    Stopwatch() : wall_(std::chrono::steady_clock::now()), cpu_(thread_cpu_ms()) {}
    Sample read() const { return {elapsed_ms(wall_), thread_cpu_ms() - cpu_}; }

private:
    std::chrono::steady_clock::time_point wall_;
    double cpu_;
};

// Products as a shop's file holds them: every column filled, a few descriptions quoted.
std::vector<Product> sample_products()
{
    std::vector<Product> out;
    out.reserve(kProducts);
    for (int i = 0; i < kProducts; ++i) {
        Product p;
        // Padding to five digits gives row 7 the text 00007, so names, SKUs and barcodes are
        // unique and of equal length. With its eight-digit prefix a barcode has 13 digits.
        const QString n = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        p.name = QStringLiteral("Product ") + n;
        p.sku = QStringLiteral("SKU-") + n;
        p.barcode = QStringLiteral("89012345") + n;
        // Every tenth description holds a comma and double quotes, which a CSV field can carry
        // only when quoted and escaped, so the import's slower parsing path is measured too.
        p.description = i % 10 == 0 ? QStringLiteral("Served hot, with \"green\" chutney") : QStringLiteral("House special");
        // Prices run from 50.5 to 449.5 and costs from 20.25 to 319.25. Halves and quarters are
        // exact in binary, so no rounding creeps in.
        p.selling_price = 50.0 + i % 400 + 0.5;
        p.cost_price = 20.0 + i % 300 + 0.25;
        p.gst_rate = i % 3 == 0 ? 12.0 : 5.0;
        p.category_id = 1 + i % 7;
        p.is_active = i % 20 != 0;
        p.track_inventory = i % 2 == 0;
        p.current_stock = i % 500;
        p.minimum_stock = 5.0;
        out.push_back(p);
    }
    return out;
}

// Removes the old file so that the next write meets no products from an earlier round. The floor's
// file is made here as well, which gives both lanes the same tables. The engine stays set to the
// path given last.
void fresh_store(const QString &path)
{
    QFile::remove(path);
    engine().setup(path);
    create_missing_tables();
}

// ---- the floor ----------------------------------------------------------------------------


// The rows as the floor binds them, converted once before it is timed.
struct FloorRow
{
    // These strings own the bytes that bind_text() hands to SQLite by pointer, so the rows must
    // live until the writes are done.
    std::string name, sku, barcode, description;
    double selling_price, cost_price, gst_rate, current_stock, minimum_stock;
    qint64 category_id;
    int is_active, track_inventory;
};

// Dereferences each field without a check, so every product must have all of them set, as
// sample_products() ensures.
std::vector<FloorRow> floor_rows(const std::vector<Product> &products)
{
    std::vector<FloorRow> rows;
    for (const Product &p : products)
        rows.push_back({p.name->toStdString(), p.sku->toStdString(), p.barcode->toStdString(),
                        p.description->toStdString(), *p.selling_price, *p.cost_price, *p.gst_rate,
                        *p.current_stock, *p.minimum_stock, *p.category_id, *p.is_active ? 1 : 0,
                        *p.track_inventory ? 1 : 0});
    return rows;
}

// Passes the length explicitly and lets SQLite point into the string instead of copying it. The
// string must stay unchanged until the statement has run or is bound again.
void bind_text(sqlite3_stmt *s, int i, const std::string &text)
{
    sqlite3_bind_text(s, i, text.data(), int(text.size()), SQLITE_STATIC);
}

// Binds sku .. minimum_stock from parameter `first` on.
void bind_fields(sqlite3_stmt *s, int first, const FloorRow &r)
{
    // Fills eleven consecutive parameters in the column order shared by the INSERT and the UPDATE.
    // The INSERT starts at 2, after the name, and the UPDATE at 1, which leaves 12 for the id. A
    // column added to either statement shifts these numbers.
    bind_text(s, first, r.sku);
    bind_text(s, first + 1, r.barcode);
    bind_text(s, first + 2, r.description);
    sqlite3_bind_double(s, first + 3, r.selling_price);
    sqlite3_bind_double(s, first + 4, r.cost_price);
    sqlite3_bind_double(s, first + 5, r.gst_rate);
    sqlite3_bind_int64(s, first + 6, r.category_id);
    sqlite3_bind_int(s, first + 7, r.is_active);
    sqlite3_bind_int(s, first + 8, r.track_inventory);
    sqlite3_bind_double(s, first + 9, r.current_stock);
    sqlite3_bind_double(s, first + 10, r.minimum_stock);
}

// Inserts or updates each row depending on whether its name is already stored. Called twice on a
// fresh file, it therefore gives the all-new figure first and the all-updates figure second.
Sample floor_write(const QString &path, const std::vector<FloorRow> &rows)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open the floor database");
    // Declared outside the block so that it outlives the statements, whose scope ends before
    // sqlite3_close is called.
    Sample sample;
    {
        FloorStatement begin(db, "BEGIN"), commit(db, "COMMIT");
        FloorStatement names(db, "SELECT id, name FROM products ORDER BY id");
        FloorStatement insert(db, "INSERT INTO products (name, sku, barcode, description, selling_price, cost_price, "
                             "gst_rate, category_id, is_active, track_inventory, current_stock, minimum_stock, "
                             "image_path) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL)");
        FloorStatement update(db, "UPDATE products SET sku = ?, barcode = ?, description = ?, selling_price = ?, "
                             "cost_price = ?, gst_rate = ?, category_id = ?, is_active = ?, track_inventory = ?, "
                             "current_stock = ?, minimum_stock = ? WHERE id = ?");
        // Starts after the statements are prepared, so the floor covers only the transaction and
        // its rows.
        const Stopwatch watch;
        begin.run();
        std::unordered_map<std::string, sqlite3_int64> ids;
        while (names.step_row()) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(names.get(), 1));
            // A NULL name comes back as a null pointer, which must not reach the std::string key.
            // The key copies the text, as SQLite's pointer is valid only until the next step.
            if (text)
                ids.emplace(text, sqlite3_column_int64(names.get(), 0));
        }
        names.run();
        for (const FloorRow &r : rows) {
            const auto found = ids.find(r.name);
            if (found != ids.end()) {
                bind_fields(update.get(), 1, r);
                sqlite3_bind_int64(update.get(), 12, found->second);
                update.run();
            } else {
                bind_text(insert.get(), 1, r.name);
                bind_fields(insert.get(), 2, r);
                insert.run();
                // Remembering the new id turns a later row with the same name into an update
                // instead of a second insert.
                ids.emplace(r.name, sqlite3_last_insert_rowid(db));
            }
        }
        // The commit is inside the measured time, so the wall figure includes its disk writes.
        commit.run();
        sample = watch.read();
    }
    sqlite3_close(db);
    return sample;
}

// ---- the import ---------------------------------------------------------------------------

Sample timed_import(const QString &store, const QString &file)
{
    // Switching the engine comes before the stopwatch starts, so it is not counted as import time.
    engine().setup(store);
    const Stopwatch watch;
    const auto [count, error] = ProductCsvService::import_products(file);
    const Sample sample = watch.read();
    // A partial import would look fast, so any count other than 10,000 stops the benchmark.
    if (count != kProducts)
        throw std::runtime_error("import failed: " + error.toStdString());
    return sample;
}

// Wall and CPU samples are kept in separate lists, so their medians may come from different runs.
struct Lane
{
    std::vector<double> wall_ms, cpu_ms;
    void add(const Sample &s)
    {
        wall_ms.push_back(s.wall_ms);
        cpu_ms.push_back(s.cpu_ms);
    }
};

double run()
{
    QTemporaryDir dir;
    // Kept so that the engine can be set back before the temporary directory is removed.
    const QString previous_engine = engine().path();
    const QString service_db = QDir(dir.path()).filePath(QStringLiteral("service.db"));
    const QString floor_db = QDir(dir.path()).filePath(QStringLiteral("floor.db"));
    const QString file = QDir(dir.path()).filePath(QStringLiteral("products.csv"));

    const std::vector<Product> products = sample_products();
    const std::vector<FloorRow> rows = floor_rows(products);
    {
        // The program's own exporter writes the file. The block closes it, and so flushes it,
        // before the first import reads it.
        const QByteArray bytes = ProductCsvService::export_text(products);
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write the product file");
    }

    Lane new_lane, update_lane, new_floor, update_floor;
    std::vector<double> export_ms;
    // Eight rounds, of which the first is dropped and seven count. Running all lanes in each round
    // spreads any drift of the machine over them.
    for (int run = 0; run < kRuns + 1; ++run) {
        fresh_store(service_db);
        const Sample n = timed_import(service_db, file);
        // The store is not renewed between the two imports, so the second meets every name again
        // and takes the update path.
        const Sample u = timed_import(service_db, file);
        fresh_store(floor_db);
        const Sample fn = floor_write(floor_db, rows);
        const Sample fu = floor_write(floor_db, rows);

        // fresh_store(floor_db) left the engine on the floor's file, so it has to return to the
        // imported products before the export.
        engine().setup(service_db);
        const QString out = QDir(dir.path()).filePath(QStringLiteral("export.csv"));
        const auto start = std::chrono::steady_clock::now();
        const QString error = ProductCsvService::export_products(out);
        const double e = elapsed_ms(start);
        if (!error.isEmpty())
            throw std::runtime_error("export failed: " + error.toStdString());
        if (run == 0)
            continue; // warm-up
        new_lane.add(n);
        update_lane.add(u);
        new_floor.add(fn);
        update_floor.add(fu);
        export_ms.push_back(e);
    }
    const double new_ratio = median(new_lane.wall_ms) / median(new_floor.wall_ms);
    const double update_ratio = median(update_lane.wall_ms) / median(update_floor.wall_ms);
    std::printf("csv_file_bytes: %lld\n", static_cast<long long>(QFile(file).size()));
    const auto print_pair = [](const char *what, const Lane &lane, const Lane &floor, double ratio) {
        std::printf("csv_import_10k_%s_ms: %.1f\n", what, median(lane.wall_ms));
        std::printf("csv_import_10k_%s_sqlite_floor_ms: %.1f\n", what, median(floor.wall_ms));
        std::printf("csv_import_10k_%s_ratio: %.3f\n", what, ratio);
        std::printf("csv_import_10k_%s_cpu_ms: %.1f\n", what, median(lane.cpu_ms));
        std::printf("csv_import_10k_%s_sqlite_floor_cpu_ms: %.1f\n", what, median(floor.cpu_ms));
        std::printf("csv_import_10k_%s_cpu_ratio: %.3f\n", what, median(lane.cpu_ms) / median(floor.cpu_ms));
    };
    print_pair("new", new_lane, new_floor, new_ratio);
    print_pair("update", update_lane, update_floor, update_ratio);
    std::printf("csv_export_10k_ms: %.1f\n", median(export_ms));
    engine().setup(previous_engine);
    // The headline is the worse of the two ratios: 1.2 for new rows and 1.5 for updates gives 1.5,
    // so a gain in one cannot hide a loss in the other.
    return std::max(new_ratio, update_ratio);
}

static Benchmark reg(5, "csv_import_10k_vs_sqlite", run);

} // namespace
