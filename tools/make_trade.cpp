// Fills a data directory with a deterministic year of trade, for the benchmarks and for
// trying the program with a real-sized store:
//
//   tavolix-make-trade [--orders N] [--products N] [--open N] [--database URL] DATA_DIR
//
// DATA_DIR is seeded first when it holds no store yet; a store that already holds orders
// is refused. Defaults: 365000 orders, 500 products, 60 open orders. With --database the
// trade made in DATA_DIR's local file is then copied into that empty PostgreSQL database,
// as tavolix --copy-store-to does.

#include "trade_generator.h"

#include "config.h"
#include "database/store_copy.h"
#include "database/store_locator.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: tavolix-make-trade [--orders N] [--products N] [--open N] [--database URL] DATA_DIR\n");
    return 2;
}

bool number(const char *text, qint64 *out)
{
    bool ok = false;
    *out = QByteArray(text).toLongLong(&ok);
    return ok && *out >= 0;
}

} // namespace

int main(int argc, char *argv[])
{
    TradeShape shape;
    QString data_dir;
    QString server;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        qint64 value = 0;
        if (std::strcmp(arg, "--orders") == 0 || std::strcmp(arg, "--products") == 0 || std::strcmp(arg, "--open") == 0) {
            if (i + 1 >= argc || !number(argv[i + 1], &value))
                return usage();
            ++i;
            if (std::strcmp(arg, "--orders") == 0)
                shape.orders = value;
            else if (std::strcmp(arg, "--products") == 0)
                shape.products = static_cast<int>(value);
            else
                shape.open = static_cast<int>(value);
        } else if (std::strcmp(arg, "--database") == 0) {
            if (i + 1 >= argc || !is_server_locator(QString::fromLocal8Bit(argv[i + 1])))
                return usage();
            server = QString::fromLocal8Bit(argv[++i]);
        } else if (arg[0] == '-' || !data_dir.isEmpty()) {
            return usage();
        } else {
            data_dir = QString::fromLocal8Bit(arg);
        }
    }
    if (data_dir.isEmpty() || shape.products < 1 || shape.open > shape.orders)
        return usage();
    try {
        use_data_dir(data_dir);
        generate_trade(shape);
        if (!server.isEmpty())
            copy_store(Config::DB_PATH(), server);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(Config::DB_PATH()), e.what());
        return 1;
    }
    std::printf("%s: %lld orders, %d products, %d open\n",
                qPrintable(server.isEmpty() ? Config::DB_PATH() : redacted_locator(server)),
                static_cast<long long>(shape.orders), shape.products, shape.open);
    return 0;
}
