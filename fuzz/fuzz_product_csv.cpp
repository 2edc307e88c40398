// Arbitrary bytes as a product file, through the whole import against a small store.
// A refused file must leave the store's file byte for byte as it was; an accepted one
// is undone before the next input, so that every input meets the same store.

#include "database/connection_pool.h"
#include "database/db.h"
#include "database/seed.h"
#include "services/product_csv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir *work_dir = nullptr;
QString store_path;
QString input_path;
QByteArray store_bytes;

QByteArray read_all(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void write_all(const QString &path, const char *data, qsizetype size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data, size) != size) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

void add(Session &s, const char *name, const char *sku, const char *barcode, double price)
{
    Product p;
    p.name = QString::fromUtf8(name);
    if (sku)
        p.sku = QString::fromUtf8(sku);
    if (barcode)
        p.barcode = QString::fromUtf8(barcode);
    p.selling_price = price;
    s.add(p);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    work_dir = new QTemporaryDir;
    store_path = QDir(work_dir->path()).filePath(QStringLiteral("pos.db"));
    input_path = QDir(work_dir->path()).filePath(QStringLiteral("in.csv"));
    engine().setup(store_path);
    create_missing_tables();
    {
        Session s = SessionLocal();
        add(s, "Coffee", "C-1", "890001", 40.0);
        add(s, "Tea", "T-1", nullptr, 20.0);
        add(s, "Tea", nullptr, "890002", 25.0);
        add(s, "Bun", nullptr, nullptr, 15.0);
        s.commit();
    }
    ConnectionPool::instance().drain();
    store_bytes = read_all(store_path);
    // Kept connections are closed before the leak check at exit, which runs after this.
    std::atexit([] { ConnectionPool::instance().drain(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    write_all(input_path, reinterpret_cast<const char *>(data), qsizetype(size));
    const auto [count, error] = ProductCsvService::import_products(input_path);
    if (count) {
        if (*count < 0 || !error.isEmpty())
            std::abort();
        // Undo the import for the next input.
        ConnectionPool::instance().drain();
        write_all(store_path, store_bytes.constData(), store_bytes.size());
        return 0;
    }
    if (error.isEmpty()) {
        std::fprintf(stderr, "refused without a reason\n");
        std::abort();
    }
    if (read_all(store_path) != store_bytes) {
        std::fprintf(stderr, "a refused file changed the store: %s\n", qPrintable(error));
        std::abort();
    }
    return 0;
}
