// Stores one paid sale in a database, as the till does at checkout, from a process of
// its own: the tests and benchmarks of the kitchen display run it beside a kitchen
// window to see a sale arrive from another program.
//
//   tavolix-store-sale <pos.db> <order type> <note> <product name> [<product name>...]
//
// Prints "committed_ms: <milliseconds since 1970>" once the sale is committed.

#include "database/db.h"
#include "services/cart.h"
#include "services/order_service.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: tavolix-store-sale <pos.db> <order type> <note> <product name>...\n");
        return 2;
    }
    engine().setup(args.at(1));
    Cart cart;
    double subtotal = 0.0;
    try {
        Session session = SessionLocal();
        for (const QString &name : args.mid(4)) {
            const std::optional<Product> product = session.query<Product>().where(QStringLiteral("name"), name).first();
            if (!product) {
                std::fprintf(stderr, "no product named %s\n", name.toUtf8().constData());
                return 1;
            }
            cart.insert(product->id, {*product, 1});
            subtotal += product->selling_price.value_or(0.0);
        }
    } catch (const DatabaseError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    const auto [order, error] = OrderService::create_order(1, args.at(2), std::nullopt, std::nullopt, cart, subtotal, 0.0, 0.0,
                                                           subtotal, Payments::of(subtotal, 0.0, 0.0), args.at(3));
    if (!order) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    std::printf("committed_ms: %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    return 0;
}
