// A till of its own, for the tests of several tills on one store: started more than
// once at a time, each copy waits until it reads "go" on its standard input, so that all
// of them work on the store at the same moments, then does its one job through the
// program's own services:
//
//   tavolix-till-worker STORE sell PRODUCT_ID COUNT         one unit per sale, COUNT sales
//   tavolix-till-worker STORE void FIRST_ORDER LAST_ORDER   voids each order of the range
//   tavolix-till-worker STORE press FIRST_ORDER LAST_ORDER  "Start Preparing", then "Mark Ready", on each
//   tavolix-till-worker STORE customers NAME COUNT          adds COUNT customers "NAME n"
//   tavolix-till-worker STORE close SHIFT_ID COUNTED        closes the shift with the counted cash
//
// STORE is the store's locator, as the engine takes it. Prints "ready", then one line per
// failure on standard error; the exit code is 0 when nothing failed. The close prints
// "closed" on standard output, or "closed already" when another till closed it first.

#include "database/db.h"
#include "services/customer_service.h"
#include "services/kitchen_service.h"
#include "services/order_service.h"
#include "services/order_void_service.h"
#include "services/shift_service.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

namespace {

int failures = 0;

void failed(const QString &what)
{
    ++failures;
    std::fprintf(stderr, "%s\n", qPrintable(what));
}

void sell(qint64 product_id, qint64 count)
{
    Product product;
    {
        Session s = SessionLocal();
        product = s.get<Product>(QVariant(static_cast<qlonglong>(product_id))).value();
    }
    Cart cart;
    cart.insert(product.id, CartEntry{product, 1});
    const double price = product.selling_price.value_or(0.0);
    for (qint64 i = 0; i < count; ++i) {
        const auto [order, error] = OrderService::create_order(1, vocab::kTakeAway, std::nullopt, std::nullopt, cart, price,
                                                               0.0, 0.0, price, Payments::of(price, 0.0, 0.0));
        if (!order)
            failed(QStringLiteral("sale %1: %2").arg(i).arg(error));
    }
}

// A key of the range that names no order is passed over: a server's key sequence skips
// the keys of inserts that were tried again (an invoice number taken meanwhile).
void void_orders(qint64 first, qint64 last)
{
    for (qint64 id = first; id <= last; ++id)
        OrderVoidService::cancel_order(id);
}

// "Start Preparing" on every card, then "Mark Ready" on every card, as the statuses the
// cards were built with: one step per order and pass keeps this till level with a till
// voiding the same orders. A step refused because the order was voided meanwhile is no
// failure.
void press_orders(qint64 first, qint64 last)
{
    for (const QString &shown : {vocab::kNew, vocab::kPreparing})
        for (qint64 id = first; id <= last; ++id)
            KitchenService::advance_order_status(id, shown);
}

void add_customers(const QString &name, qint64 count)
{
    for (qint64 i = 0; i < count; ++i) {
        Session s = SessionLocal();
        Customer c;
        c.name = QStringLiteral("%1 %2").arg(name).arg(i);
        CustomerService::store_new(s, c);
    }
}

void close_shift(qint64 shift_id, qint64 counted)
{
    try {
        Session s = SessionLocal();
        ShiftService::close(s, shift_id, double(counted));
        std::printf("closed\n");
    } catch (const ShiftError &) {
        std::printf("closed already\n");
    }
    std::fflush(stdout);
}

int usage()
{
    std::fprintf(stderr, "usage: tavolix-till-worker STORE sell|void|press|customers|close A B\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return usage();
    const QString job = args[2];
    bool a_ok = false;
    bool b_ok = false;
    const qint64 a = args[3].toLongLong(&a_ok);
    const qint64 b = args[4].toLongLong(&b_ok);
    if (!b_ok || (job != QLatin1String("customers") && !a_ok))
        return usage();
    try {
        engine().setup(args[1]);
        { Session warm = SessionLocal(); } // the connection is open before the start
        std::printf("ready\n");
        std::fflush(stdout);
        std::string line;
        if (!std::getline(std::cin, line) || line != "go")
            return usage();
        if (job == QLatin1String("sell"))
            sell(a, b);
        else if (job == QLatin1String("void"))
            void_orders(a, b);
        else if (job == QLatin1String("press"))
            press_orders(a, b);
        else if (job == QLatin1String("customers"))
            add_customers(args[3], b);
        else if (job == QLatin1String("close"))
            close_shift(a, b);
        else
            return usage();
    } catch (const std::exception &e) {
        failed(QString::fromUtf8(e.what()));
    }
    return failures == 0 ? 0 : 1;
}
