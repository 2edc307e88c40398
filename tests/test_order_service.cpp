// Storing a sale: the order row, its lines, payments and stock, all or nothing.

#include "database/db.h"
#include "database/seed.h"
#include "services/order_service.h"
#include "support/test_env.h"
#include "utils/clock.h"

#include <QtTest>

#include <dlfcn.h>
#include <sqlite3.h>

#include <cstring>

// Lets a QVariant hold Payments, which the data column and QFETCH of
// payments_decide_status_and_rows() need. The macro has to stand outside any namespace and before
// that use.
Q_DECLARE_METATYPE(Payments)

namespace {

constexpr qint64 kSaleSecond = 1700000000; // 2023-11-14 22:13:20 UTC
// Prefix plus kSaleSecond, written out by hand: a change to one needs the same change to the
// other.
const QString kInvoice = QStringLiteral("INV-1700000000");

// The default quarter of a second gives stored times a fraction, so a test notices if the order's
// time is cut to whole seconds as the invoice number is. at(kSaleSecond) is 1700000000250000
// microseconds.
Timestamp at(qint64 second, qint64 microseconds = 250000) { return Timestamp{second * 1000000 + microseconds}; }

// A data directory with the tables, the seeding's invoice prefix row (unless told
// otherwise) and the products a test adds.
class Store
{
public:
    // Leaving the row out is a different case from an empty prefix, and invoice_number() tests
    // both. Without the row, the prefix argument is ignored.
    explicit Store(bool with_prefix_row = true, const QString &prefix = QStringLiteral("INV-"))
    {
        dir_.create_tables();
        if (with_prefix_row) {
            Session s = SessionLocal();
            s.add(Setting{QStringLiteral("invoice_prefix"), prefix});
            s.commit();
        }
    }

    // Returns the stored product rather than p because the tests need its key for carts and later
    // reads. The copy is made before the session closes.
    Product add_product(const QString &name, double price, bool tracked = false, double stock = 0.0)
    {
        Product p;
        p.name = name;
        p.selling_price = price;
        p.track_inventory = tracked;
        p.current_stock = stock;
        Session s = SessionLocal();
        Product &stored = s.add(p);
        s.commit();
        return stored;
    }

    // Every row of the table, in key order, as text that tells NULL from empty text.
    QStringList rows(const QString &table) const
    {
        // A new session reads what has been committed, not objects a test still holds. The table
        // name is put into the SQL text because a bound value cannot stand for a table; sorting by
        // the first column makes two readings comparable as plain lists.
        Session s = SessionLocal();
        QStringList out;
        for (const QVector<QVariant> &row : s.select_rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table))) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    // Everything a sale may touch.
    QStringList snapshot() const
    {
        QStringList all;
        for (const char *table : {"orders", "order_items", "payments", "products", "settings"})
            all << QString::fromLatin1(table) + QLatin1Char(':') << rows(QString::fromLatin1(table));
        return all;
    }

    Product product(qint64 id) const
    {
        // The row must exist, since the value is taken without a check. Tests that delete products
        // count the rows instead.
        Session s = SessionLocal();
        return s.get<Product>(id_value(id)).value();
    }

private:
    TestDataDir dir_;
};

// Entries are built from the product as the test holds it at that moment. Tests that change or
// delete the stored product afterwards rely on the cart still carrying the older state.
Cart cart_of(std::initializer_list<std::pair<Product, int>> lines)
{
    Cart cart;
    for (const auto &[product, qty] : lines)
        cart.insert(product.id, CartEntry{product, qty});
    return cart;
}

// The figures are fixed at 100 + 5 tax - 0 discount = 105, whatever the cart holds. Tests that use
// this helper are therefore about lines, stock, numbers or payments, and must not expect totals
// that match the cart.
std::pair<std::optional<Order>, QString> sell(const Cart &cart, const Payments &payments = Payments::of(105.0, 0.0, 0.0),
                                              const QString &order_type = vocab::kTakeAway)
{
    return OrderService::create_order(1, order_type, std::nullopt, std::nullopt, cart, 100.0, 5.0, 0.0, 105.0, payments);
}

// Gives one text per payment row, such as "Cash=60": the default number format drops the trailing
// zeros of 60.0. A missing method would show as an empty name.
QStringList payment_rows(const Order &order)
{
    Session s = SessionLocal();
    QStringList out;
    for (const Payment &p : relations::payments(s, order))
        out << QStringLiteral("%1=%2").arg(p.method.value_or(QString())).arg(p.amount.value_or(0.0));
    return out;
}

std::vector<OrderItem> lines_of(const Order &order)
{
    Session s = SessionLocal();
    return relations::items(s, order);
}

// Reads the order again in a session of its own, so a test can compare what the service returned
// with what the store holds. The order must exist.
Order stored_order(qint64 id)
{
    Session s = SessionLocal();
    return s.get<Order>(id_value(id)).value();
}

// While it lives, every connection that opens is refused reads of the orders table
// (writes still pass), so the re-read after a commit fails.
class OrdersReadRefused
{
public:
    // RTLD_NOLOAD yields a handle only if the library is already in the process. If it is not, the
    // constructor stops here, active() stays false and the test fails on that instead of running
    // without the refusal.
    OrdersReadRefused()
    {
        // The SQLite library the Qt driver has loaded, not a second copy.
        library_ = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!library_)
            return;
        // Has to be set before install() is registered below, because from then on a newly opened
        // connection calls through this pointer.
        set_authorizer() = reinterpret_cast<SetAuthorizer>(dlsym(library_, "sqlite3_set_authorizer"));
        auto_extension_ = reinterpret_cast<AutoExtension>(dlsym(library_, "sqlite3_auto_extension"));
        cancel_ = reinterpret_cast<AutoExtension>(dlsym(library_, "sqlite3_cancel_auto_extension"));
        // The chain stops at the first missing function, so nothing is called through a null
        // pointer. The cast gives install() the plain function type that sqlite3_auto_extension
        // takes.
        active_ = set_authorizer() && auto_extension_ && cancel_
            && auto_extension_(reinterpret_cast<void (*)()>(&install)) == SQLITE_OK;
    }
    // Undoes the constructor in reverse, and only the parts that succeeded. Cancelling affects
    // connections opened later; one that is already open keeps its authorizer until it closes.
    ~OrdersReadRefused()
    {
        if (active_)
            cancel_(reinterpret_cast<void (*)()>(&install));
        if (library_)
            dlclose(library_);
    }
    // A copy would cancel the registration and release the library handle a second time.
    OrdersReadRefused(const OrdersReadRefused &) = delete;
    OrdersReadRefused &operator=(const OrdersReadRefused &) = delete;

    bool active() const { return active_; }

private:
    using Authorizer = int (*)(void *, int, const char *, const char *, const char *, const char *);
    using SetAuthorizer = int (*)(sqlite3 *, Authorizer, void *);
    using AutoExtension = int (*)(void (*)());

    // SQLite calls install() as a plain C function without a pointer to this object, so the
    // function it needs is kept in a static that both can reach.
    static SetAuthorizer &set_authorizer()
    {
        static SetAuthorizer function = nullptr;
        return function;
    }
    // SQLite asks this while it prepares a statement. A read of a column of orders is denied,
    // which makes the statement fail; an insert is asked about under another action code and
    // passes. The table name is tested first because it can be null for some actions.
    static int refuse_orders(void *, int action, const char *table, const char *, const char *, const char *)
    {
        return action == SQLITE_READ && table && std::strcmp(table, "orders") == 0 ? SQLITE_DENY : SQLITE_OK;
    }
    // Runs for each new connection while registered. It returns SQLITE_OK because another result
    // would make the opening itself fail, and the sale would then never reach its commit.
    static int install(sqlite3 *db, char **, const sqlite3_api_routines *)
    {
        set_authorizer()(db, &refuse_orders, nullptr);
        return SQLITE_OK;
    }

    // Null when the library was not found; the destructor then has nothing to release.
    void *library_ = nullptr;
    AutoExtension auto_extension_ = nullptr;
    AutoExtension cancel_ = nullptr;
    // True only once install() is registered, so the destructor never cancels something that was
    // not set up.
    bool active_ = false;
};

} // namespace

// Drives OrderService::create_order(), mostly through sell(), which returns an optional order and
// an error text. A stored sale gives an order and an empty error; a failed one gives no order and
// the reason. Tests check the error first, so that a failure prints its text, then the order
// before reading its fields, and then read the rows back in new sessions. There is no init(): each
// test builds its own Store before its first sale.
class TestOrderService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sale_stores_order_lines_payments_and_stock();
    void status_follows_order_type_data();
    void status_follows_order_type();
    void notes_are_stored_as_given_data();
    void notes_are_stored_as_given();
    void payments_decide_status_and_rows_data();
    void payments_decide_status_and_rows();
    void stock_data();
    void stock();
    void line_takes_price_stored_at_sale();
    void deleted_products_are_skipped_data();
    void deleted_products_are_skipped();
    void invoice_number_data();
    void invoice_number();
    void second_sale_in_same_second_takes_the_next_number();
    void taken_numbers_are_skipped_data();
    void taken_numbers_are_skipped();
    void number_taken_meanwhile_data();
    void number_taken_meanwhile();
    void store_failure_rolls_back_everything_data();
    void store_failure_rolls_back_everything();
    void unavailable_store_is_reported_data();
    void unavailable_store_is_reported();
    void failed_reread_still_reports_stored_sale();
    void sale_after_file_replaced_goes_to_new_file();
};

void TestOrderService::sale_stores_order_lines_payments_and_stock()
{
    Store store;
    const Product tea = store.add_product(QStringLiteral("Masala Tea"), 20.5, true, 10.0);
    const Product dosa = store.add_product(QStringLiteral("Dosa"), 50.0);
    const Cart cart = cart_of({{tea, 2}, {dosa, 1}});
    const ScopedClockOverride clock([] { return at(kSaleSecond); });

    // The figures agree with the cart: 2 x 20.5 + 50 = 91, and 91 - 5 + 4.3 = 90.3. The payments
    // add up to 100, more than the total, and are expected in the store as given. Table 3 and
    // customer 7 are bare keys that the test adds no rows for.
    const auto [order, error] = OrderService::create_order(1, vocab::kDineIn, 3, 7, cart, 91.0, 4.3, 5.0, 90.3,
                                                           Payments::of(60.0, 40.0, 0.0), QStringLiteral("no onions"));

    QCOMPARE(error, QString());
    QVERIFY(order);
    QVERIFY(nothing_holds_the_file()); // the service's session is closed
    QVERIFY(order->id > 0);
    QCOMPARE(order->invoice_no, std::optional<QString>(kInvoice));
    // The stored time keeps its microseconds, although the invoice number uses whole seconds.
    QCOMPARE(order->date_time, std::optional<Timestamp>(at(kSaleSecond)));
    QCOMPARE(order->user_id, std::optional<qint64>(1));
    QCOMPARE(order->order_type, std::optional<QString>(vocab::kDineIn));
    QCOMPARE(order->table_id, std::optional<qint64>(3));
    QCOMPARE(order->customer_id, std::optional<qint64>(7));
    QCOMPARE(order->subtotal, std::optional<double>(91.0));
    QCOMPARE(order->tax_amount, std::optional<double>(4.3));
    QCOMPARE(order->discount_amount, std::optional<double>(5.0));
    QCOMPARE(order->grand_total, std::optional<double>(90.3));
    QCOMPARE(order->status, std::optional<QString>(vocab::kPreparing));
    QCOMPARE(order->payment_status, std::optional<QString>(vocab::kPaid));
    QCOMPARE(order->notes, std::optional<QString>(QStringLiteral("no onions")));
    // Compares all mapped columns at once, so a returned order that differs from its row in a
    // field not named above is caught as well.
    QCOMPARE(Mapping<Order>::values(*order), Mapping<Order>::values(stored_order(order->id)));

    const std::vector<OrderItem> lines = lines_of(*order);
    QCOMPARE(lines.size(), size_t(2)); // in cart order
    QCOMPARE(lines[0].product_id, std::optional<qint64>(tea.id));
    QCOMPARE(lines[0].quantity, std::optional<qint64>(2));
    QCOMPARE(lines[0].unit_price, std::optional<double>(20.5));
    QCOMPARE(lines[0].total_price, std::optional<double>(41.0));
    // A line's notes stay unset; the text passed to the sale belongs to the order.
    QCOMPARE(lines[0].notes, std::optional<QString>());
    QCOMPARE(lines[1].product_id, std::optional<qint64>(dosa.id));
    QCOMPARE(lines[1].total_price, std::optional<double>(50.0));

    QCOMPARE(payment_rows(*order), (QStringList{"Cash=60", "UPI=40"}));
    Session s = SessionLocal();
    const Payment cash = relations::payments(s, *order).front();
    QCOMPARE(cash.date_time, std::optional<Timestamp>(at(kSaleSecond)));
    // No transaction number is stored for the cash payment.
    QCOMPARE(cash.transaction_no, std::optional<QString>());
    // 10 in stock less the 2 sold leaves 8.
    QCOMPARE(store.product(tea.id).current_stock, std::optional<double>(8.0));
}

void TestOrderService::status_follows_order_type_data()
{
    QTest::addColumn<QString>("order_type");
    QTest::addColumn<QString>("status");
    QTest::newRow("dine in") << vocab::kDineIn << vocab::kPreparing;
    QTest::newRow("take away") << vocab::kTakeAway << vocab::kNew;
    QTest::newRow("delivery") << vocab::kDelivery << vocab::kNew;
    // The type is matched exactly: a different case or a trailing space is no longer dine-in, so
    // the order starts as New.
    QTest::newRow("other case") << QStringLiteral("dine in") << vocab::kNew;
    QTest::newRow("trailing space") << QStringLiteral("Dine In ") << vocab::kNew;
}

void TestOrderService::status_follows_order_type()
{
    QFETCH(QString, order_type);
    QFETCH(QString, status);
    Store store;
    const Product dosa = store.add_product(QStringLiteral("Dosa"), 50.0);

    const auto [order, error] = sell(cart_of({{dosa, 2}}), Payments::of(105.0, 0.0, 0.0), order_type);

    QCOMPARE(error, QString());
    QVERIFY(order);
    QCOMPARE(order->status, std::optional<QString>(status));
    // Even a type that is not recognised is stored as it was passed, neither corrected nor
    // refused.
    QCOMPARE(stored_order(order->id).order_type, std::optional<QString>(order_type));
}

void TestOrderService::notes_are_stored_as_given_data()
{
    QTest::addColumn<bool>("pass_notes");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("stored");
    // The notes column goes unused in this row: the test leaves the argument out, and the sale
    // must still store text.
    QTest::newRow("default") << false << QString() << QString("text:");
    QTest::newRow("empty") << true << QString("") << QString("text:");
    QTest::newRow("text") << true << QString("extra spicy") << QString("text:extra spicy");
}

void TestOrderService::notes_are_stored_as_given()
{
    QFETCH(bool, pass_notes);
    QFETCH(QString, notes);
    QFETCH(QString, stored);
    Store store;
    const Cart cart = cart_of({{store.add_product(QStringLiteral("Dosa"), 50.0), 1}});
    const Payments paid = Payments::of(50.0, 0.0, 0.0);

    // Two calls are needed because the default argument takes effect only when the argument is
    // left out.
    const auto [order, error] = pass_notes
        ? OrderService::create_order(std::nullopt, vocab::kDelivery, std::nullopt, std::nullopt, cart, 50, 0, 0, 50, paid, notes)
        : OrderService::create_order(std::nullopt, vocab::kDelivery, std::nullopt, std::nullopt, cart, 50, 0, 0, 50, paid);

    QCOMPARE(error, QString());
    QVERIFY(order);
    // QString treats a null and an empty text as equal, so this check cannot tell them apart; the
    // query below can.
    QCOMPARE(order->notes, std::optional<QString>(notes.isNull() ? QString("") : notes));
    Session s = SessionLocal();
    // Asks SQLite itself whether the column is NULL and puts the answer in front of the text. Read
    // as a plain string, NULL and empty notes would look the same.
    const auto rows = s.select_rows(QStringLiteral("SELECT CASE WHEN notes IS NULL THEN 'null' ELSE 'text' END || ':' || COALESCE(notes, '') FROM orders"));
    QCOMPARE(rows.front().value(0).toString(), stored); // empty text, never NULL
}

void TestOrderService::payments_decide_status_and_rows_data()
{
    QTest::addColumn<Payments>("payments");
    QTest::addColumn<QString>("payment_status");
    QTest::addColumn<QStringList>("stored");
    Payments card_only;
    // Names a single method, unlike Payments::of(), which takes three amounts.
    card_only.set(vocab::kCard, 105.0);
    // Paid does not depend on the sum: three methods with zero amounts count as paid, while the
    // empty map in the next row leaves the order pending. Neither stores a payment row.
    QTest::newRow("three zeros") << Payments::of(0.0, 0.0, 0.0) << vocab::kPaid << QStringList{};
    QTest::newRow("empty map") << Payments() << vocab::kPending << QStringList{};
    // Only amounts above zero get a row. Here -20 + 125 makes 105, yet the UPI amount is stored in
    // full and the negative cash is left out.
    QTest::newRow("negative cash") << Payments::of(-20.0, 125.0, 0.0) << vocab::kPaid << QStringList{"UPI=125"};
    QTest::newRow("split over three") << Payments::of(50.0, 30.0, 25.0) << vocab::kPaid
                                      << QStringList{"Cash=50", "UPI=30", "Card=25"};
    QTest::newRow("one method") << card_only << vocab::kPaid << QStringList{"Card=105"};
}

void TestOrderService::payments_decide_status_and_rows()
{
    QFETCH(Payments, payments);
    QFETCH(QString, payment_status);
    QFETCH(QStringList, stored);
    Store store;

    const auto [order, error] = sell(cart_of({{store.add_product(QStringLiteral("Dosa"), 50.0), 2}}), payments);

    QCOMPARE(error, QString());
    QVERIFY(order);
    QCOMPARE(order->payment_status, std::optional<QString>(payment_status));
    QCOMPARE(payment_rows(*order), stored);
}

void TestOrderService::stock_data()
{
    QTest::addColumn<bool>("tracked");
    QTest::addColumn<double>("stock");
    QTest::addColumn<int>("qty");
    QTest::addColumn<double>("left");
    // Too little stock does not stop a sale: 1 - 3 is stored as -2, neither refused nor held at
    // zero.
    QTest::newRow("tracked, below zero") << true << 1.0 << 3 << -2.0;
    QTest::newRow("tracked, to zero") << true << 3.0 << 3 << 0.0;
    QTest::newRow("tracked, some left") << true << 10.0 << 4 << 6.0;
    QTest::newRow("tracked, already negative") << true << -1.0 << 2 << -3.0;
    // Without tracking, the stock figure stays at 5 even though 3 are sold.
    QTest::newRow("untracked") << false << 5.0 << 3 << 5.0;
    QTest::newRow("untracked, none in stock") << false << 0.0 << 2 << 0.0;
}

void TestOrderService::stock()
{
    QFETCH(bool, tracked);
    QFETCH(double, stock);
    QFETCH(int, qty);
    QFETCH(double, left);
    Store store;
    const Product product = store.add_product(QStringLiteral("Idli"), 30.0, tracked, stock);
    // Tracked but not in the cart, so a stock update that reaches too many rows shows up here.
    const Product other = store.add_product(QStringLiteral("Vada"), 25.0, true, 4.0);
    const QStringList products_before = store.rows(QStringLiteral("products"));

    const auto [order, error] = sell(cart_of({{product, qty}}));

    QCOMPARE(error, QString());
    QVERIFY(order);
    // The expected row is the product as added with just its stock changed. Comparing all columns
    // catches a sale that also writes back another field.
    Product expected = product;
    expected.current_stock = left;
    QCOMPARE(Mapping<Product>::values(store.product(product.id)), Mapping<Product>::values(expected));
    QCOMPARE(Mapping<Product>::values(store.product(other.id)), Mapping<Product>::values(other));
    if (!tracked)
        QCOMPARE(store.rows(QStringLiteral("products")), products_before);
}

void TestOrderService::line_takes_price_stored_at_sale()
{
    Store store;
    const Product paneer = store.add_product(QStringLiteral("Paneer Tikka"), 40.0);
    // Must be built before the price change below, or there would be no difference to test.
    const Cart cart = cart_of({{paneer, 2}}); // holds the price 40
    {
        Session s = SessionLocal();
        Product changed = paneer;
        changed.selling_price = 45.0;
        s.update(changed);
        // Committed and closed before the sale, so the sale can see the new price in a session of
        // its own.
        s.commit();
    }

    const auto [order, error] = OrderService::create_order(1, vocab::kTakeAway, std::nullopt, std::nullopt, cart, 80.0,
                                                           3.6, 8.0, 75.6, Payments::of(76.0, 0.0, 0.0));

    QCOMPARE(error, QString());
    QVERIFY(order);
    const std::vector<OrderItem> lines = lines_of(*order);
    QCOMPARE(lines.size(), size_t(1));
    // The unit price comes from the store, not the cart: 45 instead of 40, and 2 x 45 = 90 for the
    // line. The order's subtotal of 80 still follows the cart, so the two may differ.
    QCOMPARE(lines[0].unit_price, std::optional<double>(45.0));
    QCOMPARE(lines[0].total_price, std::optional<double>(90.0));
    // The order keeps the cart's figures as given.
    const Order stored = stored_order(order->id);
    QCOMPARE(stored.subtotal, std::optional<double>(80.0));
    QCOMPARE(stored.tax_amount, std::optional<double>(3.6));
    QCOMPARE(stored.discount_amount, std::optional<double>(8.0));
    QCOMPARE(stored.grand_total, std::optional<double>(75.6));
}

void TestOrderService::deleted_products_are_skipped_data()
{
    QTest::addColumn<bool>("delete_both");
    QTest::addColumn<int>("lines_left");
    QTest::newRow("all products deleted") << true << 0;
    QTest::newRow("one of two deleted") << false << 1;
}

void TestOrderService::deleted_products_are_skipped()
{
    QFETCH(bool, delete_both);
    QFETCH(int, lines_left);
    Store store;
    const Product gone = store.add_product(QStringLiteral("Lassi"), 35.0, true, 5.0);
    const Product kept = store.add_product(QStringLiteral("Kulfi"), 45.0, true, 5.0);
    // Filled while both products exist; they are deleted only afterwards, as if someone removed
    // them while the sale was being rung up.
    const Cart cart = cart_of({{gone, 1}, {kept, 2}});
    {
        Session s = SessionLocal();
        s.remove(gone);
        if (delete_both)
            s.remove(kept);
        s.commit();
    }

    const auto [order, error] = sell(cart, Payments::of(100.0, 5.0, 0.0));

    QCOMPARE(error, QString());
    QVERIFY(order);
    const std::vector<OrderItem> lines = lines_of(*order);
    // A deleted product does not fail the sale. With both gone, the order is stored with its
    // payments and no lines.
    QCOMPARE(int(lines.size()), lines_left);
    // With both products deleted there is no first line to look at, so these checks apply only to
    // the other case, where the stock of the kept product goes from 5 to 3.
    if (!delete_both) {
        QCOMPARE(lines[0].product_id, std::optional<qint64>(kept.id));
        QCOMPARE(store.product(kept.id).current_stock, std::optional<double>(3.0));
    }
    QCOMPARE(store.rows(QStringLiteral("products")).size(), delete_both ? 0 : 1); // nothing recreated
    const Order stored = stored_order(order->id);
    // The figures stay as passed; they are not lowered for the lines that were skipped.
    QCOMPARE(stored.subtotal, std::optional<double>(100.0));
    QCOMPARE(stored.grand_total, std::optional<double>(105.0));
    QCOMPARE(payment_rows(*order), (QStringList{"Cash=100", "UPI=5"}));
}

void TestOrderService::invoice_number_data()
{
    QTest::addColumn<bool>("row_present");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<qint64>("microseconds");
    QTest::addColumn<QString>("invoice");
    // With no settings row the service falls back to INV-.
    QTest::newRow("row missing") << false << QString() << qint64(250000) << kInvoice;
    // An empty prefix that is stored counts as a choice: the number stands alone, without the
    // fallback of the row above.
    QTest::newRow("empty value") << true << QString("") << qint64(250000) << QString("1700000000");
    QTest::newRow("own prefix") << true << QString("TBL/") << qint64(0) << QString("TBL/1700000000");
    // 999999 microseconds is almost the next second, yet the number stays at 1700000000: the
    // fraction is cut off, not rounded.
    QTest::newRow("fraction dropped") << true << QString("INV-") << qint64(999999) << kInvoice;
}

void TestOrderService::invoice_number()
{
    QFETCH(bool, row_present);
    QFETCH(QString, prefix);
    QFETCH(qint64, microseconds);
    QFETCH(QString, invoice);
    Store store(row_present, prefix);
    const ScopedClockOverride clock([=] { return at(kSaleSecond, microseconds); });

    const auto [order, error] = sell(cart_of({{store.add_product(QStringLiteral("Dosa"), 50.0), 1}}));

    QCOMPARE(error, QString());
    QVERIFY(order);
    QCOMPARE(order->invoice_no, std::optional<QString>(invoice));
    QCOMPARE(stored_order(order->id).invoice_no, std::optional<QString>(invoice));
}

// Two sales in one second (two tills, or one quick one): both are stored, the second
// under the next number, each whole.
void TestOrderService::second_sale_in_same_second_takes_the_next_number()
{
    Store store;
    const Product tea = store.add_product(QStringLiteral("Masala Tea"), 20.0, true, 10.0);
    const Product dosa = store.add_product(QStringLiteral("Dosa"), 50.0, true, 10.0);
    // The three sales happen at .1 and .9 of the first second and at .1 of the next. The clock
    // captures this variable by reference, so adding to it moves the time the service sees.
    qint64 now = at(kSaleSecond, 100000).usec;
    const ScopedClockOverride clock([&now] { return Timestamp{now}; });

    const auto first = sell(cart_of({{tea, 1}}));
    QCOMPARE(first.second, QString());
    QCOMPARE(first.first->invoice_no, std::optional<QString>(kInvoice));

    now += 800000; // still the same whole second
    const auto second = sell(cart_of({{dosa, 3}, {tea, 2}}), Payments::of(100.0, 5.0, 0.0), vocab::kDineIn);
    QCOMPARE(second.second, QString());
    QVERIFY(second.first);
    // The number is one ahead of the clock: INV-1700000000 is taken, so the sale moves on to
    // 1700000001.
    QCOMPARE(second.first->invoice_no, std::optional<QString>(QStringLiteral("INV-1700000001")));
    QCOMPARE(lines_of(*second.first).size(), size_t(2));
    QCOMPARE(payment_rows(*second.first), (QStringList{"Cash=100", "UPI=5"}));
    // Both sales count: 10 - 1 - 2 = 7 for the tea and 10 - 3 = 7 for the dosa. A retry that took
    // stock twice would leave less.
    QCOMPARE(store.product(tea.id).current_stock, std::optional<double>(7.0));
    QCOMPARE(store.product(dosa.id).current_stock, std::optional<double>(7.0));
    QVERIFY(nothing_holds_the_file());

    // The next second's own number is taken by now: the one after it.
    now += 200000;
    const auto third = sell(cart_of({{dosa, 1}}));
    QCOMPARE(third.second, QString());
    // The clock now says 1700000001, which the second sale has used up, so this one gets
    // 1700000002.
    QCOMPARE(third.first->invoice_no, std::optional<QString>(QStringLiteral("INV-1700000002")));
    QCOMPARE(store.product(dosa.id).current_stock, std::optional<double>(6.0));
}

void TestOrderService::taken_numbers_are_skipped_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("taken"); // invoice numbers stored before the sale
    QTest::addColumn<QString>("invoice");
    const QStringList run = [] {
        QStringList out;
        // Takes 1700000000 to 1700000069, so the first free number is 1700000070, the one the long
        // run expects.
        for (int i = 0; i < 70; ++i) // more than one read's page
            out << QStringLiteral("INV-%1").arg(kSaleSecond + i);
        return out;
    }();
    // A number from an earlier second does not matter; the search begins at the sale's own second.
    QTest::newRow("free") << "INV-" << QStringList{"INV-1699999999"} << kInvoice;
    QTest::newRow("taken") << "INV-" << QStringList{kInvoice} << "INV-1700000001";
    // Stored out of order, so the answer cannot depend on the order in which the rows were added.
    QTest::newRow("a run taken") << "INV-" << QStringList{"INV-1700000002", kInvoice, "INV-1700000001"}
                                 << "INV-1700000003";
    // The lowest free number from the sale's second on is used, even below a taken one. Adding one
    // to the highest would give 1700000003 here.
    QTest::newRow("the gap above") << "INV-" << QStringList{kInvoice, "INV-1700000002"} << "INV-1700000001";
    QTest::newRow("a long run") << "INV-" << run << "INV-1700000070";
    // Three of these texts merely resemble numbers: one has a suffix, one an extra digit and one a
    // trailing space. They neither block a number nor end the search early, so after 1700000000
    // and 1700000001 the next is 1700000002.
    QTest::newRow("other texts between") << "INV-"
                                         << QStringList{kInvoice, "INV-1700000000-A", "INV-17000000001",
                                                        "INV-1700000001", "INV-1700000001 "}
                                         << "INV-1700000002";
    QTest::newRow("another prefix") << "INV-" << QStringList{"TBL/1700000000"} << kInvoice;
    // With no prefix, INV-1700000001 is a different text from 1700000001 and does not block it.
    QTest::newRow("empty prefix") << "" << QStringList{"1700000000", "INV-1700000001"} << "1700000001";
}

void TestOrderService::taken_numbers_are_skipped()
{
    QFETCH(QString, prefix);
    QFETCH(QStringList, taken);
    QFETCH(QString, invoice);
    Store store(true, prefix);
    {
        Session s = SessionLocal();
        for (const QString &number : taken) {
            // Written straight through the session with nothing but a number, so the taken numbers
            // do not pass through the service under test.
            Order o;
            o.invoice_no = number;
            s.add(o);
        }
        s.commit();
    }
    const Product dosa = store.add_product(QStringLiteral("Dosa"), 50.0, true, 10.0);
    const ScopedClockOverride clock([] { return at(kSaleSecond); });

    const auto [order, error] = sell(cart_of({{dosa, 2}}));

    QCOMPARE(error, QString());
    QVERIFY(order);
    QCOMPARE(order->invoice_no.value_or(QString()), invoice);
    QCOMPARE(stored_order(order->id).invoice_no.value_or(QString()), invoice);
    // The search for a number does not repeat the sale: 10 - 2 leaves 8.
    QCOMPARE(store.product(dosa.id).current_stock, std::optional<double>(8.0));
}

// Another till stores a sale under the number after this sale has chosen it and before
// its order row is written (here: while the sale asks the clock for the second that
// gives its number; the order row's own time is taken holding the write lock, when no
// other till can store anything).
// The sale is tried again under the next number, or, if the store then fails, nothing
// of it remains.
void TestOrderService::number_taken_meanwhile_data()
{
    QTest::addColumn<QString>("then_lost"); // a table gone after the clash; empty: none
    QTest::addColumn<QString>("error");
    QTest::newRow("stored under the next number") << QString() << QString();
    QTest::newRow("the store fails on the second try") << "payments" << "no such table: payments";
}

void TestOrderService::number_taken_meanwhile()
{
    QFETCH(QString, then_lost);
    QFETCH(QString, error);
    Store store;
    const Product tea = store.add_product(QStringLiteral("Masala Tea"), 20.0, true, 10.0);
    int calls = 0;
    const ScopedClockOverride clock([&] {
        // Only the first call plays the other till. The service asks the clock again later while
        // it holds the write lock, and a second writer would then get in its way.
        if (++calls == 1) { // the sale's second, of which the number is made without reading the store
            Session other = SessionLocal();
            Order o;
            o.invoice_no = kInvoice;
            other.add(o);
            // The table is dropped in the same transaction as the rival order, so the sale meets
            // both at once: first the clash on the number, then the missing table on its second
            // try.
            if (!then_lost.isEmpty())
                other.execute(QStringLiteral("DROP TABLE ") + then_lost);
            other.commit();
        }
        return at(kSaleSecond);
    });

    const auto [order, message] = sell(cart_of({{tea, 3}}), Payments::of(60.0, 45.0, 0.0));

    QCOMPARE(message, error);
    QVERIFY(nothing_holds_the_file());
    Session s = SessionLocal();
    // The rival order is there in both cases. Two orders mean that the sale was stored as well;
    // one means that nothing of it was left.
    QCOMPARE(s.query<Order>().count(), qint64(error.isEmpty() ? 2 : 1));
    if (error.isEmpty()) {
        QCOMPARE(order->invoice_no, std::optional<QString>(QStringLiteral("INV-1700000001")));
        QCOMPARE(lines_of(*order).size(), size_t(1));
        QCOMPARE(payment_rows(*order), (QStringList{"Cash=60", "UPI=45"}));
        // 10 - 3 = 7, taken once although the sale was tried twice.
        QCOMPARE(store.product(tea.id).current_stock, std::optional<double>(7.0));
    } else {
        QVERIFY(!order);
        QCOMPARE(s.query<OrderItem>().count(), qint64(0));
        // On the second try the payments come after the lines and the stock, so the full 10 shows
        // that the rollback took back a change already made.
        QCOMPARE(store.product(tea.id).current_stock, std::optional<double>(10.0));
    }
}

void TestOrderService::store_failure_rolls_back_everything_data()
{
    QTest::addColumn<QString>("missing_table");
    // The rows follow the order in which a sale uses the tables, so each one fails a step later
    // and leaves more to undo.
    QTest::newRow("settings (reading the prefix)") << QStringLiteral("settings");
    QTest::newRow("orders (the order row)") << QStringLiteral("orders");
    QTest::newRow("order_items (after the order row)") << QStringLiteral("order_items");
    QTest::newRow("payments (after the lines and stock)") << QStringLiteral("payments");
}

void TestOrderService::store_failure_rolls_back_everything()
{
    QFETCH(QString, missing_table);
    Store store;
    const Product tea = store.add_product(QStringLiteral("Masala Tea"), 20.0, true, 10.0);
    const Product dosa = store.add_product(QStringLiteral("Dosa"), 50.0);
    {
        Session s = SessionLocal();
        s.execute_now(QStringLiteral("DROP TABLE ") + missing_table);
    }
    QStringList before;
    // The dropped table is left out because reading it would fail in the test itself.
    for (const QString &table : {"orders", "order_items", "payments", "products", "settings"})
        if (table != missing_table)
            before << store.rows(table);

    const auto [order, error] = sell(cart_of({{tea, 2}, {dosa, 1}}), Payments::of(60.0, 45.0, 0.0));

    // The database's own message reaches the caller unchanged.
    QCOMPARE(error, QStringLiteral("no such table: ") + missing_table);
    QVERIFY(!order);
    QVERIFY(nothing_holds_the_file());
    QStringList after;
    for (const QString &table : {"orders", "order_items", "payments", "products", "settings"})
        if (table != missing_table)
            after << store.rows(table);
    // Without payments, for example, the order row, two lines and a tea stock of 8 instead of 10
    // were already written when the sale failed. Equal lists mean that all of this was rolled
    // back.
    QCOMPARE(after, before);
}

void TestOrderService::unavailable_store_is_reported_data()
{
    QTest::addColumn<QString>("locator");
    QTest::addColumn<QString>("error");
    QTest::newRow("engine not set up") << QString() << QStringLiteral("the database engine is not set up");
    // An empty error here means that the exact wording is not checked, only that some reason is
    // given.
    QTest::newRow("file cannot be opened") << QStringLiteral("/nonexistent-dir/pos.db") << QString();
}

void TestOrderService::unavailable_store_is_reported()
{
    QFETCH(QString, locator);
    QFETCH(QString, error);
    Store store;
    // Built before the engine is redirected, because adding a product needs the working store.
    const Cart cart = cart_of({{store.add_product(QStringLiteral("Dosa"), 50.0), 1}});
    const QString real_path = engine().path();
    engine().setup(locator);

    const auto result = sell(cart);

    // Put back before the first check: a failing check leaves the function and would keep the
    // engine on the wrong path for later tests. The reads at the end need the real file too.
    engine().setup(real_path);
    QVERIFY(!result.first);
    if (error.isEmpty())
        QVERIFY2(!result.second.isEmpty(), "the store's reason is reported");
    else
        QCOMPARE(result.second, error);
    QVERIFY(nothing_holds_the_file());
    QVERIFY(store.rows(QStringLiteral("orders")).isEmpty());
}

void TestOrderService::failed_reread_still_reports_stored_sale()
{
    Store store;
    const Product tea = store.add_product(QStringLiteral("Masala Tea"), 20.0, true, 10.0);
    const ScopedClockOverride clock([] { return at(kSaleSecond); });
    SKIP_ON_SERVER_STORE("refuses the read with an SQLite authorizer");
    // Declared outside the block so that the result outlasts the refusal; the checks below read
    // orders themselves and would otherwise be denied.
    std::pair<std::optional<Order>, QString> result;
    {
        const OrdersReadRefused refused;
        QVERIFY2(refused.active(), "the SQLite library of the Qt driver is reachable");
        // The sale must get as far as its commit without reading orders. That works because its
        // first number is free; a taken number would make it look through the table and fail for
        // another reason.
        result = sell(cart_of({{tea, 3}}));
    }

    // The sale was committed, so it is reported as stored, with the row's values.
    QCOMPARE(result.second, QString());
    QVERIFY(result.first);
    // The order returned without the second read must still equal the stored row in all mapped
    // columns, its key included.
    QCOMPARE(Mapping<Order>::values(*result.first), Mapping<Order>::values(stored_order(result.first->id)));
    QCOMPARE(result.first->invoice_no, std::optional<QString>(kInvoice));
    QCOMPARE(result.first->date_time, std::optional<Timestamp>(at(kSaleSecond)));
    QCOMPARE(lines_of(*result.first).size(), size_t(1));
    QCOMPARE(store.product(tea.id).current_stock, std::optional<double>(7.0));
}

void TestOrderService::sale_after_file_replaced_goes_to_new_file()
{
    SKIP_ON_SERVER_STORE("replaces the local file");
    Store store;
    const ScopedClockOverride clock([] { return at(kSaleSecond); });
    QVERIFY(sell(cart_of({{store.add_product(QStringLiteral("Dosa"), 50.0), 1}})).first);

    // A connection kept from the first sale must not write into the removed file.
    QVERIFY(QFile::remove(engine().path()));
    // The engine keeps its path, so this makes a new file there with empty tables, without the
    // product and the prefix row of the old one.
    create_missing_tables();
    // An empty cart and no payments keep the sale independent of the rows lost with the old file;
    // it is still stored as an order.
    const auto [order, error] = sell(Cart(), Payments());

    QCOMPARE(error, QString());
    QVERIFY(order);
    // Key 1 shows that the order went into the new file; in the old one, key 1 already belonged to
    // the first sale.
    QCOMPARE(order->id, qint64(1));
    QCOMPARE(store.rows(QStringLiteral("orders")).size(), 1);
    QVERIFY(store.rows(QStringLiteral("products")).isEmpty());
}

// Runs the tests under a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestOrderService)
#include "test_order_service.moc"
