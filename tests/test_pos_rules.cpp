// The point-of-sale rules without widgets: catalogue reads, chooser texts, checkout
// refusals and the receipt record.

#include "database/db.h"
#include "services/catalogue.h"
#include "services/checkout.h"
#include "support/test_env.h"
#include "utils/settings_manager.h"

#include <QtTest>

#include <limits>

namespace {

// Stores one active or inactive product through a session of its own and commits it, so that the
// sessions opened later by the tests can read it. The id is read through the reference that add()
// returned, not from the local p. No category row is stored here, only the id given.
qint64 store_product(const QString &name, std::optional<qint64> category_id, bool active = true)
{
    Session s = SessionLocal();
    Product p;
    p.name = name;
    p.category_id = category_id;
    p.selling_price = 10.0;
    p.is_active = active;
    Product &stored = s.add(p);
    s.commit();
    return stored.id;
}

// Keeps the order of the products, so comparing the result with an expected list checks the
// sorting as well as the selection. A product without a name gives an empty string and still takes
// its place in the list.
QStringList names(const std::vector<Product> &products)
{
    QStringList out;
    for (const Product &p : products)
        out << p.name.value_or(QString());
    return out;
}

// Builds a cart in memory without a database. Each tuple is product id, name, unit price and
// quantity, and the id is also the key under which the entry is inserted, so tests give each line
// a different id.
Cart cart_of(std::initializer_list<std::tuple<qint64, QString, double, int>> lines)
{
    Cart cart;
    for (const auto &[id, name, price, qty] : lines) {
        Product p;
        p.id = id;
        p.name = name;
        p.selling_price = price;
        cart.insert(id, CartEntry{p, qty});
    }
    return cart;
}

} // namespace

// Qt Test runs the private slots. A slot ending in _data only supplies rows; the slot of the same
// name without the suffix then runs once per row. Tests that need the database create their own
// TestDataDir and tables, while the others work on values built in memory.
class TestPosRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sale_products_filters_data();
    void sale_products_filters();
    void search_text_is_never_sql();
    void grid_fills_rows_of_four();
    void stock_bound_of_a_product();
    void customer_entry_text_data();
    void customer_entry_text();
    void gst_title_and_setting_data();
    void gst_title_and_setting();
    void checkout_refusal_data();
    void checkout_refusal();
    void receipt_file_and_shop_name();
    void receipt_record_of_a_sale();
};

// Products: Pizza(1): "Margherita", "Farmhouse", inactive "Old Pizza"; Drinks(2): "Coke",
// "Cold_Coffee", "100% Juice".
void TestPosRules::sale_products_filters_data()
{
    QTest::addColumn<int>("category");   // 0 = all
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("all active, id order") << 0 << QString()
                                          << QStringList{"Margherita", "Farmhouse", "Coke", "Cold_Coffee", "100% Juice"};
    QTest::newRow("one category") << 2 << QString() << QStringList{"Coke", "Cold_Coffee", "100% Juice"};
    QTest::newRow("ASCII case ignored") << 0 << QStringLiteral("COLD") << QStringList{"Cold_Coffee"};
    // Both conditions must hold: "co" is found in Coke and Cold_Coffee, but these are in category
    // 2, and no product of category 1 contains it.
    QTest::newRow("search and category combine") << 1 << QStringLiteral("co") << QStringList{};
    QTest::newRow("search in the matching category") << 2 << QStringLiteral("co") << QStringList{"Coke", "Cold_Coffee"};
    // "Old" does match the stored "Old Pizza" in category 1, so the empty result comes from the
    // inactive flag. The category keeps out Cold_Coffee, which also contains "old".
    QTest::newRow("inactive never shown") << 1 << QStringLiteral("Old") << QStringList{};
    // The underscore stands for any one character, so "o_e" finds the "oke" in Coke. Taken
    // literally it would find nothing, as no stored name contains that text.
    QTest::newRow("underscore is a wildcard") << 0 << QStringLiteral("o_e") << QStringList{"Coke"};
    // Taken literally, the percent sign would find only "100% Juice"; as a wildcard it matches
    // every active name.
    QTest::newRow("percent is a wildcard") << 0 << QStringLiteral("%") << QStringList{"Margherita", "Farmhouse", "Coke", "Cold_Coffee", "100% Juice"};
    QTest::newRow("spaces are kept") << 0 << QStringLiteral(" Juice") << QStringList{"100% Juice"};
}

void TestPosRules::sale_products_filters()
{
    // The name and type given to QFETCH must agree with the addColumn call of the data slot, so a
    // change to one has to be made in the other too.
    QFETCH(int, category);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);

    // Declared before the session below and therefore destroyed after it. The tables must exist
    // before the first store_product call.
    TestDataDir dir;
    dir.create_tables();
    // The products are stored in the order in which the expected lists name them, which is what
    // lets those lists check for id order.
    store_product(QStringLiteral("Margherita"), 1);
    store_product(QStringLiteral("Farmhouse"), 1);
    store_product(QStringLiteral("Old Pizza"), 1, false);
    store_product(QStringLiteral("Coke"), 2);
    store_product(QStringLiteral("Cold_Coffee"), 2);
    store_product(QStringLiteral("100% Juice"), 2);

    Session s = SessionLocal();
    // The data column is a plain int, so 0 is turned into an empty optional here, which asks for
    // products of all categories.
    const std::optional<qint64> category_id = category ? std::optional<qint64>(category) : std::nullopt;
    QCOMPARE(names(sale_products(s, category_id, query)), expected);
}

void TestPosRules::search_text_is_never_sql()
{
    TestDataDir dir;
    dir.create_tables();
    store_product(QStringLiteral("Coke"), 1);
    store_product(QStringLiteral("Tom's Special"), 1);
    Session s = SessionLocal();
    // The pattern only gains a percent sign at each end and the quotes stay as typed, so nothing
    // in this step makes the text fit for pasting into a statement.
    QCOMPARE(name_search_pattern(QStringLiteral("a' OR '1'='1")), QStringLiteral("%a' OR '1'='1%"));
    // If the text became part of the SQL, the OR condition would be true for every row and both
    // products would come back. As a plain search value it matches neither name.
    QCOMPARE(names(sale_products(s, std::nullopt, QStringLiteral("x' OR '1'='1"))), QStringList{});
    QCOMPARE(names(sale_products(s, std::nullopt, QStringLiteral("'; DROP TABLE products; --"))), QStringList{});
    QCOMPARE(names(sale_products(s, std::nullopt, QStringLiteral("Tom's"))), QStringList{"Tom's Special"});
    // Counting both rows shows that the products table outlived the DROP TABLE text searched for
    // above.
    QCOMPARE(s.query<Product>().count(), qint64(2));
}

void TestPosRules::stock_bound_of_a_product()
{
    Product p;
    p.current_stock = 7.0;
    QVERIFY(!stock_limit_of(p)); // untracked: no bound, whatever the stock
    p.track_inventory = true;
    p.current_stock = 2.5;
    QCOMPARE(*stock_limit_of(p), 2.5);
    p.current_stock.reset();
    // A tracked product with no stock value is limited to zero, unlike an untracked one, which has
    // no limit at all.
    QCOMPARE(*stock_limit_of(p), 0.0);
}

void TestPosRules::grid_fills_rows_of_four()
{

    QList<QPair<int, int>> cells;
    for (int i = 0; i < 9; ++i)
        cells << qMakePair(grid_cell(i).row, grid_cell(i).column);
    // Index 3 is the last cell of row 0, index 4 starts row 1 and index 8 starts row 2, so nine
    // cells cover two full rows and the wrap into a third.
    const QList<QPair<int, int>> expected{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 0}};
    QCOMPARE(cells, expected);
}

void TestPosRules::customer_entry_text_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("mobile");
    QTest::addColumn<QString>("expected");
    QTest::newRow("with mobile") << "Asha" << QVariant(QStringLiteral("98765")) << "Asha (98765)";
    QTest::newRow("null mobile") << "Ravi" << QVariant() << "Ravi";
    // This variant is valid although its string is empty, so the mobile is set to an empty string.
    // The row above leaves it unset; both must give the name without brackets.
    QTest::newRow("empty mobile") << "Meera" << QVariant(QString()) << "Meera";
}

void TestPosRules::customer_entry_text()
{
    QFETCH(QString, name);
    QFETCH(QVariant, mobile);
    QFETCH(QString, expected);
    Customer c;
    c.name = name;
    if (mobile.isValid())
        c.mobile = mobile.toString();
    // The leading :: is needed because inside the class the plain name means this test slot, which
    // hides the free function.
    QCOMPARE(::customer_entry_text(c), expected);
}

void TestPosRules::gst_title_and_setting_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: no value
    QTest::addColumn<QString>("title");
    QTest::newRow("5") << QVariant(QStringLiteral("5")) << "GST (5.0%)";
    QTest::newRow("12.5") << QVariant(QStringLiteral("12.5")) << "GST (12.5%)";
    // Blanks around the number are ignored, and the title shows one decimal even for a whole
    // percentage.
    QTest::newRow("18 with blanks") << QVariant(QStringLiteral(" 18 ")) << "GST (18.0%)";
    QTest::newRow("abc") << QVariant(QStringLiteral("abc")) << "GST (5.0%)";
    QTest::newRow("empty") << QVariant(QString()) << "GST (5.0%)";
    QTest::newRow("null value") << QVariant() << "GST (5.0%)";
}

void TestPosRules::gst_title_and_setting()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, title);
    Setting row{QStringLiteral("gst_percentage"), std::nullopt};
    if (stored.isValid())
        row.value = stored.toString();
    // Text that is no number, empty text and a null value must all give no percentage, so that
    // value_or supplies the default, shown as 5.0 in the expected titles.
    QCOMPARE(gst_title(percent_from_setting(row).value_or(kDefaultGstPercentage)), title);
    // A setting row that does not exist also gives no percentage; choosing the default is left to
    // the caller.
    QVERIFY(!percent_from_setting(std::nullopt));
}

void TestPosRules::checkout_refusal_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("title"); // empty: allowed
    QTest::addColumn<QString>("text");

    const QString bad_discount = QStringLiteral("Discount must be between 0 and 100 percent.");
    QTest::newRow("plain sale") << 100.0 << "0" << QString() << QString();
    // The upper bound is inclusive: a full discount brings the total to zero, which is still
    // allowed. The 100.01 row below lies just outside.
    QTest::newRow("discount 100 gives zero") << 100.0 << "100" << QString() << QString();
    QTest::newRow("discount 0") << 100.0 << "0" << QString() << QString();
    QTest::newRow("not a number counts as 0") << 100.0 << "abc" << QString() << QString();
    QTest::newRow("discount 150") << 100.0 << "150" << "Invalid Input" << bad_discount;
    QTest::newRow("discount 100.01") << 100.0 << "100.01" << "Invalid Input" << bad_discount;
    QTest::newRow("discount -5") << 100.0 << "-5" << "Invalid Input" << bad_discount;
    // An overflowing number is refused as out of range, unlike "abc", which counts as 0.
    QTest::newRow("discount 1e400 (infinite)") << 100.0 << "1e400" << "Invalid Input" << bad_discount;
    QTest::newRow("negative price") << -20.0 << "0" << "Invalid Input" << "The total cannot be negative.";
    // Both the price and the discount are bad here, and the discount message must win.
    QTest::newRow("discount checked first") << -20.0 << "150" << "Invalid Input" << bad_discount;
    // A price too large for a double (stored by another program) must not reach the
    // payment dialog, which asks for a whole number of units.
    QTest::newRow("infinite price") << std::numeric_limits<double>::infinity() << "0" << "Invalid Input"
                                    << "The total is not a valid amount.";
    // 8e15 and 1e16 with 5% GST: 8.4e15 can still be counted in whole units, 1.05e16 not.
    QTest::newRow("largest totals still charged") << 8e15 << "0" << QString() << QString();
    // Doubles can hold every whole number only up to 2^53, about 9.0e15, which lies between the
    // totals of this row and the one above.
    QTest::newRow("total too large to charge") << 1e16 << "0" << "Invalid Input" << "The total is too large to be charged.";
}

void TestPosRules::checkout_refusal()
{
    QFETCH(double, price);
    QFETCH(QString, discount);
    QFETCH(QString, title);
    QFETCH(QString, text);

    const Cart cart = cart_of({{1, QStringLiteral("Item"), price, 1}});
    const std::optional<CheckoutRefusal> refusal = ::checkout_refusal(cart, compute_cart_totals(cart, discount, 5.0));
    // An allowed checkout returns no refusal, which is compared as two empty strings to match the
    // empty columns of the data rows.
    QCOMPARE(refusal ? refusal->title : QString(), title);
    QCOMPARE(refusal ? refusal->text : QString(), text);

    // Runs with the discount of every row, including "150", so it also shows that the empty cart
    // is reported ahead of a bad discount.
    const std::optional<CheckoutRefusal> empty = ::checkout_refusal(Cart{}, compute_cart_totals(Cart{}, discount, 5.0));
    // QVERIFY leaves the function on failure, so the lines below do not dereference an empty
    // optional.
    QVERIFY(empty);
    QCOMPARE(empty->title, QStringLiteral("Empty Cart"));
    QCOMPARE(empty->text, QStringLiteral("Please add items to the cart first."));
}

void TestPosRules::receipt_file_and_shop_name()
{
    QCOMPARE(receipt_file_name(QStringLiteral("INV-1767225600")), QStringLiteral("receipt_INV-1767225600.pdf"));

    TestDataDir dir;
    dir.create_tables();
    {
        Session s = SessionLocal();
        // With no restaurant_name stored yet, the built-in name is returned.
        QCOMPARE(read_shop_name(s), QStringLiteral("Tavolix POS"));
        settings::upsert(s, QStringLiteral("restaurant_name"), QStringLiteral("Spice Route"));
        s.commit();
    }
    // A new session, opened after the first one has committed and closed, reads the name back.
    Session s = SessionLocal();
    QCOMPARE(read_shop_name(s), QStringLiteral("Spice Route"));
}

void TestPosRules::receipt_record_of_a_sale()
{
    Order order;
    order.id = 7;
    order.invoice_no = QStringLiteral("INV-100");
    // The LL suffix makes the multiplication 64-bit; in a 32-bit int the product would overflow.
    order.date_time = Timestamp{1767225600LL * 1000000};
    order.order_type = QStringLiteral("Take Away");
    // Id 4 is inserted ahead of id 1, and the receipt lines are expected in that same order, so
    // sorting them by id would break the checks below.
    const Cart cart = cart_of({{4, QStringLiteral("Veg Burger"), 120.0, 2}, {1, QStringLiteral("Coke"), 50.0, 1}});
    // The subtotal is 2 * 120 + 50 = 290, and the discount text "10" takes 10 percent of it, which
    // is 29.
    const CartTotals totals = compute_cart_totals(cart, QStringLiteral("10"), 5.0);
    // These amounts are not the total of the sale. The record is expected to carry the payments
    // over as given and to read "Paid" all the same.
    const Payments paid = Payments::of(55.0, 50.0, 0.0);

    const ReceiptRecord walk_in = build_receipt_record(order, cart, totals, QStringLiteral("Tavolix"), ReceiptCustomer{}, paid);
    QCOMPARE(walk_in.invoice_text(), QStringLiteral("INV-100"));
    QCOMPARE(*walk_in.date_time, *order.date_time);
    QCOMPARE(*walk_in.order_type, QStringLiteral("Take Away"));
    QCOMPARE(*walk_in.payment_status, QStringLiteral("Paid"));
    QCOMPARE(walk_in.subtotal_value(), 290.0);
    QCOMPARE(walk_in.discount_value(), 29.0);
    QCOMPARE(walk_in.tax_value(), totals.tax);
    QCOMPARE(walk_in.grand_total_value(), totals.grand_total); // not rounded to whole units
    QCOMPARE(*walk_in.shop_name, QStringLiteral("Tavolix"));
    // A default ReceiptCustomer stands for a sale without a customer: no id and an empty text.
    QVERIFY(!walk_in.customer_id);
    QCOMPARE(walk_in.customer_text(), QString());
    QCOMPARE(walk_in.payments->entries(), paid.entries());
    QCOMPARE(int(walk_in.items->size()), 2);
    QCOMPARE(walk_in.items->at(0).name(), QStringLiteral("Veg Burger"));
    QCOMPARE(walk_in.items->at(0).unit_price(), 120.0);
    QCOMPARE(walk_in.items->at(0).qty(), qint64(2));
    QCOMPARE(walk_in.items->at(1).name(), QStringLiteral("Coke"));
    QVERIFY(!walk_in.items->at(1).is_product_form());

    // The same sale with a customer, so only the customer fields are checked again.
    const ReceiptRecord named = build_receipt_record(order, cart, totals, QStringLiteral("Tavolix"),
                                                     ReceiptCustomer{3, QStringLiteral("Asha (98765)")}, paid);
    QCOMPARE(*named.customer_id, qint64(3));
    QCOMPARE(named.customer_text(), QStringLiteral("Asha (98765)"));
}

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc file is
// included below because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestPosRules)
#include "test_pos_rules.moc"
