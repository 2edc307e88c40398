// Checkout from the terminal: payment, stored sale, receipt, and every way it stops.

#include "pos_test_helpers.h"

#include "services/catalogue.h"
#include "services/customer_service.h"
#include "support/order_fixtures.h"
#include "support/escpos_reader.h"
#include "support/pdf_text.h"
#include "support/print_server.h"
#include "support/test_env.h"
#include "ui/kitchen_screen.h"
#include "ui/order_details_dialog.h"
#include "ui/payment_dialog.h"
#include "utils/clock.h"
#include "utils/settings_manager.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QElapsedTimer>
#include <QProcess>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace pos_test;

namespace {

// Invoice numbers are "INV-" and the second of the sale, so this moment makes the first one of a
// test predictable.
constexpr qint64 kSaleSecond = 1767225600; // 2026-01-01 00:00:00 UTC

// A seeded counter at a fixed moment (the invoice number is then known), with the
// viewer intercepted. `open()` builds the terminal once the store is prepared.
struct Counter
{
    // The clock lambda reads this field at every call, so a test moves time on by changing it;
    // Timestamp counts microseconds, hence the factor of a million. As the lambda holds this
    // object's address, a Counter has to stay where it was built.
    qint64 now = kSaleSecond;
    ScopedClockOverride clock{[this] { return Timestamp{now * 1000000}; }};
    TestDataDir dir;
    ViewerCatcher viewer;
    // Declared last and so destroyed first: the terminal goes while the clock, the data directory
    // and the viewer catcher are still in place.
    std::unique_ptr<POSScreen> screen;

    // Seeding is kept apart from open() because the terminal fills its lists of products,
    // customers and tables when it is built. Extra rows and settings go in between the two.
    Counter() { dir.seed(); }
    POSScreen &open()
    {
        screen = std::make_unique<POSScreen>();
        screen->show();
        return *screen;
    }
};

// What the payment dialog showed, and the boxes that followed it.
struct PaymentRun
{
    // Stays false when checkout stops before payment. The amounts below are those the dialog
    // opened with, read before a test types over them.
    bool shown = false;
    qint64 due = 0;
    QString cash, upi, card;
    QList<SeenMessageBox> boxes;
};

// Answers the next `count` message boxes with their default button, recording them.
void answer_boxes(std::shared_ptr<PaymentRun> run, int count)
{
    if (count <= 0)
        return;
    on_next_modal([run, count](QWidget *modal) {
        SeenMessageBox seen;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen.seen = true;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
        }
        // A modal that is no message box is recorded too, with seen false and empty texts, so an
        // unexpected window shows up in the comparison instead of passing unnoticed.
        run->boxes << seen;
        answer_boxes(run, count - 1); // armed before this box closes, polled after
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            box->defaultButton() ? box->defaultButton()->click() : box->buttons().first()->click();
        else
            modal->close();
    });
}

// Answers the payment dialog (after `fill` has typed into it) with "Confirm Payment",
// or with "Cancel" when `confirm` is false, then the `boxes` message boxes after it.
std::shared_ptr<PaymentRun> pay(std::function<void(PaymentDialog *)> fill, int boxes, bool confirm = true)
{
    // Returned at once and still empty: the fields are filled later, when the event loop finds the
    // dialog. A caller reads them after the click that opened it has returned.
    auto run = std::make_shared<PaymentRun>();
    on_next_modal([run, fill, boxes, confirm](QWidget *modal) {
        auto *dialog = qobject_cast<PaymentDialog *>(modal);
        // Some other window came first, such as a warning. It is closed so that the checkout can
        // return, and shown stays false.
        if (!dialog) {
            modal->close();
            return;
        }
        run->shown = true;
        run->due = dialog->grand_total;
        run->cash = dialog->cash_input->text();
        run->upi = dialog->upi_input->text();
        run->card = dialog->card_input->text();
        if (fill)
            fill(dialog);
        // Armed before the click, because a refused payment opens its box inside that click, while
        // an accepted one is followed by boxes once the dialog has gone.
        answer_boxes(run, boxes);
        QTest::mouseClick(button_with_text(dialog, confirm ? QStringLiteral("Confirm Payment") : QStringLiteral("Cancel")),
                          Qt::LeftButton);
    });
    return run;
}

// Presses "Print Bill & Checkout" and answers what follows as `pay` does.
std::shared_ptr<PaymentRun> check_out(POSScreen &screen, int boxes, std::function<void(PaymentDialog *)> fill = nullptr,
                                      bool confirm = true)
{
    // The answers have to be waiting before the button is pressed. The click runs the whole
    // checkout, nested dialogs included, so the record is complete when it returns.
    auto run = pay(std::move(fill), boxes, confirm);
    QTest::mouseClick(screen.checkout_btn, Qt::LeftButton);
    return run;
}

// One string for each box, "title: text", so that a single comparison checks how many boxes came,
// in what order, and what they said.
QStringList box_summary(const PaymentRun &run)
{
    QStringList out;
    for (const SeenMessageBox &b : run.boxes)
        out << b.title + QStringLiteral(": ") + b.text;
    return out;
}

// In the order of storing, since ids grow with each insert; front() is therefore the first sale of
// a test. The orders are returned by value and outlive the session.
std::vector<Order> stored_orders()
{
    Session s = SessionLocal();
    return s.query<Order>().order_by(QStringLiteral("id")).all();
}

} // namespace

class TestPosCheckout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this once, before the first test, while init() and cleanup() run around every
    // test and every data row.
    void initTestCase() { apply_program_fonts(); }
    void init();
    void cleanup();

    void whole_sale_from_card_to_cleared_cart();
    void due_is_rounded_up_but_stored_exactly();
    void order_type_table_and_customer_data();
    void order_type_table_and_customer();
    void refused_before_payment_data();
    void refused_before_payment();
    void cancelled_payment_changes_nothing();
    void payment_refused_by_the_dialog_keeps_it_open_data();
    void payment_refused_by_the_dialog_keeps_it_open();
    void second_sale_in_the_same_second_takes_the_next_number();
    void catering_order_gets_its_receipt();
    void customer_gone_or_changed_since_the_list_data();
    void customer_gone_or_changed_since_the_list();
    void receipt_that_cannot_be_written_data();
    void receipt_that_cannot_be_written();
    void kitchen_note_from_cart_to_card_details_and_receipt_data();
    void kitchen_note_from_cart_to_card_details_and_receipt();
    void receipt_goes_to_the_named_queue_data();
    void receipt_goes_to_the_named_queue();
    void a_name_without_a_queue_opens_the_viewer_data();
    void a_name_without_a_queue_opens_the_viewer();
    void a_hung_print_server_warns_and_the_sale_stands();

private:
    // A fresh directory for each row, because receipts go into the current directory under
    // relative names. previous_dir_ is where the process returns to before the directory is
    // deleted.
    std::unique_ptr<QTemporaryDir> work_dir_;
    QString previous_dir_;
};

void TestPosCheckout::init()
{
    previous_dir_ = QDir::currentPath();
    work_dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(work_dir_->path()));
}

void TestPosCheckout::cleanup()
{
    // Leaving comes first: a process should not sit in a directory that is being removed, and some
    // systems refuse to remove it then. The saved path is absolute, so this works even when a test
    // has deleted its own current directory.
    QDir::setCurrent(previous_dir_);
    work_dir_.reset();
}

void TestPosCheckout::whole_sale_from_card_to_cleared_cart()
{
    Counter counter;
    qint64 customer_id = 0;
    {
        Session s = SessionLocal();
        Customer c;
        c.name = QStringLiteral("Asha");
        c.mobile = QStringLiteral("98765");
        s.add(c);
        s.commit();
        customer_id = s.query<Customer>().first()->id;
        // The Coke gets stock tracking and the pizza does not, so the sale has to lower one and
        // leave the other. The change is committed before open(), which loads the cards.
        Product coke = *s.get<Product>(15);
        coke.track_inventory = true;
        coke.current_stock = 5.0;
        s.update(coke);
        s.commit();
    }
    POSScreen &screen = counter.open();

    QVERIFY(click_card(screen, QStringLiteral("Margherita Pizza"), 2)); // id 1, 180
    QVERIFY(click_card(screen, QStringLiteral("Coke")));                // id 15, 50, stock 5
    QVERIFY(click_card(screen, QStringLiteral("French Fries")));        // id 6, 100
    // Up and down again: the fries must end at one, and the line must keep its place in the cart.
    QTest::mouseClick(line_of(screen, 6)->plus_button(), Qt::LeftButton);
    QTest::mouseClick(line_of(screen, 6)->minus_button(), Qt::LeftButton);
    // The subtotal is now 2 x 180 + 50 + 100 = 510. The field is a percentage, so 10 takes off 51.
    type_discount(screen, QStringLiteral("10"));
    // Entry 0 is the walk-in customer, so 1 is Asha. In the table list, index 2 is the table with
    // id 3.
    screen.customer_combo->setCurrentIndex(1);
    screen.table_combo->setCurrentIndex(2);
    QTest::mouseClick(screen.upi_btn, Qt::LeftButton);
    // 510 - 51 = 459; GST 22.95; total 481.95, due 482 by UPI.
    QCOMPARE(screen.total_label->text(), QStringLiteral("\u20B9481.95"));

    auto run = check_out(screen, 1);
    QVERIFY(run->shown);
    QCOMPARE(run->due, qint64(482));
    QCOMPARE(run->upi, QStringLiteral("482"));
    QCOMPARE(run->cash, QStringLiteral("0"));
    const QString invoice = QStringLiteral("INV-%1").arg(kSaleSecond);
    QCOMPARE(box_summary(*run), QStringList{QStringLiteral("Success: Order %1 completed successfully!").arg(invoice)});
    QCOMPARE(run->boxes.first().icon, QMessageBox::Information);

    // The stored sale.
    Session s = SessionLocal();
    const std::vector<Order> orders = s.query<Order>().all();
    QCOMPARE(int(orders.size()), 1);
    const Order &order = orders.front();
    QCOMPARE(*order.invoice_no, invoice);
    QCOMPARE(*order.order_type, QStringLiteral("Dine In"));
    QCOMPARE(*order.status, QStringLiteral("Preparing"));
    QCOMPARE(*order.payment_status, QStringLiteral("Paid"));
    QCOMPARE(*order.table_id, qint64(3));
    QCOMPARE(*order.customer_id, customer_id);
    QCOMPARE(*order.user_id, qint64(1));
    QCOMPARE(*order.subtotal, 510.0);
    QCOMPARE(*order.discount_amount, 51.0);
    QCOMPARE(*order.tax_amount, 459.0 * 0.05);
    QCOMPARE(*order.grand_total, 459.0 + 459.0 * 0.05);
    QStringList lines;
    for (const OrderItem &item : relations::items(s, order))
        lines << QStringLiteral("%1x%2=%3").arg(*item.product_id).arg(*item.quantity).arg(*item.total_price);
    QCOMPARE(lines, (QStringList{"1x2=360", "15x1=50", "6x1=100"}));
    QStringList payments;
    for (const Payment &p : relations::payments(s, order))
        payments << QStringLiteral("%1 %2").arg(*p.method).arg(*p.amount);
    // The payment holds the 482 that was asked, while the order keeps 481.95; the 0.05 between
    // them is the rounding up.
    QCOMPARE(payments, QStringList{"UPI 482"});
    QCOMPARE(*s.get<Product>(15)->current_stock, 4.0);
    QCOMPARE(*s.get<Product>(1)->current_stock, 0.0); // untracked: untouched

    // The receipt in the working directory, handed to the viewer.
    const QString receipt = QDir(work_dir_->path()).filePath(QStringLiteral("receipt_%1.pdf").arg(invoice));
    QVERIFY(QFileInfo(receipt).isFile());
    QVERIFY(QFileInfo(receipt).size() > 0);
    QCOMPARE(counter.viewer.urls.size(), 1);
    // Compared as canonical paths, since the temporary folder can be reached through a symbolic
    // link and the two spellings would then differ.
    QCOMPARE(QFileInfo(counter.viewer.urls.first().toLocalFile()).canonicalFilePath(), QFileInfo(receipt).canonicalFilePath());
    // It repeats the chooser's customer entry and the unrounded total.
    const QString text = pdf_text(receipt);
    // The pizza is looked for without its last letter, so the check also passes where the
    // receipt's name column cuts the name short.
    for (const QString &expected : {QStringLiteral("Customer: Asha (98765)"), QStringLiteral("Invoice: ") + invoice,
                                    QStringLiteral("Margherita Pizz"), QStringLiteral("481.95"),
                                    QStringLiteral("Paid via UPI")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + text));

    // An empty cart; the choices stay for the next sale; the grid is not rebuilt.
    QVERIFY(screen.cart.empty());
    QCOMPARE(screen.cart_lines().size(), 0);
    QCOMPARE(screen.total_label->text(), QStringLiteral("\u20B90.00"));
    QCOMPARE(screen.discount_input->text(), QStringLiteral("10"));
    QCOMPARE(screen.customer_combo->currentData().toLongLong(), customer_id);
    QCOMPARE(screen.table_combo->currentIndex(), 2);
    QCOMPARE(screen.selected_payment_method, QStringLiteral("UPI"));
    QVERIFY(screen.dine_in_btn->isChecked());
    // The store says 4, but the card still holds the product as loaded when the grid was built,
    // which shows that it was left alone.
    QCOMPARE(*card_named(screen, QStringLiteral("Coke"))->product.current_stock, 5.0);
}

// With no GST the total is the price itself. 104.20 is asked as 105 and paid as 105, yet the order
// is stored at 104.20, so the two amounts must not be mixed up.
void TestPosCheckout::due_is_rounded_up_but_stored_exactly()
{
    TestDataDir dir;
    dir.create_tables();
    set_setting(QStringLiteral("gst_percentage"), QStringLiteral("0"));
    store_product({QStringLiteral("Thali"), 104.20});
    ViewerCatcher viewer;
    POSScreen screen;
    screen.show();
    QVERIFY(click_card(screen, QStringLiteral("Thali")));

    auto run = check_out(screen, 1);
    QCOMPARE(run->due, qint64(105));
    QCOMPARE(run->cash, QStringLiteral("105"));
    QCOMPARE(run->boxes.size(), 1);
    QCOMPARE(run->boxes.first().title, QStringLiteral("Success"));

    Session s = SessionLocal();
    const Order order = *s.query<Order>().first();
    QCOMPARE(*order.grand_total, 104.20);
    QCOMPARE(int(relations::payments(s, order).size()), 1);
    QCOMPARE(*relations::payments(s, order).front().amount, 105.0);
    QCOMPARE(*relations::payments(s, order).front().method, QStringLiteral("Cash"));
}

// Two rules in one table: an order keeps its table only when it is "Dine In", and it starts as
// "Preparing" in that case but as "New" otherwise.
void TestPosCheckout::order_type_table_and_customer_data()
{
    QTest::addColumn<QString>("order_type");
    QTest::addColumn<bool>("no_tables");
    QTest::addColumn<bool>("walk_in");
    QTest::addColumn<bool>("stored_table");
    QTest::addColumn<QString>("status");

    // A table left chosen in the list must not reach the stored order.
    QTest::newRow("take away with a table chosen") << "Take Away" << false << true << false << "New";
    QTest::newRow("delivery to a customer") << "Delivery" << false << false << false << "New";
    QTest::newRow("dine in at a table") << "Dine In" << false << true << true << "Preparing";
    QTest::newRow("dine in without tables") << "Dine In" << true << false << false << "Preparing";
}

void TestPosCheckout::order_type_table_and_customer()
{
    QFETCH(QString, order_type);
    QFETCH(bool, no_tables);
    QFETCH(bool, walk_in);
    QFETCH(bool, stored_table);
    QFETCH(QString, status);

    TestDataDir dir;
    dir.seed();
    {
        Session s = SessionLocal();
        Customer c;
        c.name = QStringLiteral("Ravi"); // no mobile number
        s.add(c);
        if (no_tables)
            s.execute(QStringLiteral("DELETE FROM restaurant_tables"));
        s.commit();
    }
    ViewerCatcher viewer;
    POSScreen screen;
    screen.show();
    QVERIFY(click_card(screen, QStringLiteral("Veg Burger")));
    // Index 4 is the table with id 5. It is chosen for take away and delivery as well, so that a
    // table stored there by mistake would show.
    if (!no_tables)
        screen.table_combo->setCurrentIndex(4);
    if (!walk_in)
        screen.customer_combo->setCurrentIndex(1);
    // The caption of the button equals the stored order type, so the row's text finds the button
    // and later checks the order.
    QTest::mouseClick(qobject_cast<QPushButton *>(button_with_text(&screen, order_type)), Qt::LeftButton);
    QCOMPARE(screen.get_order_type(), order_type);

    auto run = check_out(screen, 1);
    QCOMPARE(run->boxes.size(), 1);
    QCOMPARE(run->boxes.first().title, QStringLiteral("Success"));

    const Order order = stored_orders().front();
    QCOMPARE(*order.order_type, order_type);
    QCOMPARE(*order.status, status);
    QCOMPARE(order.table_id.has_value(), stored_table);
    if (stored_table)
        QCOMPARE(*order.table_id, qint64(5));
    QCOMPARE(order.customer_id.has_value(), !walk_in);

    // A walk-in sale has no customer line; a customer without a number is named alone.
    const QString text = pdf_text(QStringLiteral("receipt_%1.pdf").arg(*order.invoice_no));
    // Checked first so that the missing customer line below means something: an empty or
    // unreadable text would lack it too.
    QVERIFY(text.contains(QStringLiteral("Thank You!")));
    QCOMPARE(text.contains(QStringLiteral("Customer:")), !walk_in);
    // The line break right after the name proves that no empty brackets follow it.
    if (!walk_in)
        QVERIFY(text.contains(QStringLiteral("Customer: Ravi\n")));
}

void TestPosCheckout::refused_before_payment_data()
{
    QTest::addColumn<double>("price"); // 0: nothing in the cart
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty cart") << 0.0 << "0" << "Empty Cart: Please add items to the cart first.";
    QTest::newRow("discount 150") << 100.0 << "150"
                                  << "Invalid Input: Discount must be between 0 and 100 percent.";
    QTest::newRow("discount -10") << 100.0 << "-10"
                                  << "Invalid Input: Discount must be between 0 and 100 percent.";
    // -60 with 5% GST comes to -63. A negative price is accepted into the cart; the checkout is
    // where it stops.
    QTest::newRow("negative price") << -60.0 << "0" << "Invalid Input: The total cannot be negative.";
    // 1e16 with 5% GST: beyond the whole units a payment can be counted in.
    QTest::newRow("total too large to charge") << 1e16 << "0" << "Invalid Input: The total is too large to be charged.";
}

// Each row must end in one warning with nothing stored. The largest total is 1.05e16; a double
// holds every whole number up to 2^53, about 9.007e15, and above that neighbouring units can no
// longer all be told apart.
void TestPosCheckout::refused_before_payment()
{
    QFETCH(double, price);
    QFETCH(QString, discount);
    QFETCH(QString, message);

    TestDataDir dir;
    dir.seed();
    if (price != 0.0)
        store_product({QStringLiteral("Special"), price});
    ViewerCatcher viewer;
    POSScreen screen;
    screen.show();
    if (price != 0.0) {
        screen.search_products(QStringLiteral("Special"));
        QVERIFY(click_card(screen, QStringLiteral("Special")));
    }
    type_discount(screen, discount);
    // Taken before checkout and compared after it: a refusal must leave the total on screen, the
    // discount and the cart as they were.
    const QString shown_total = screen.total_label->text();

    // A message box comes first: the payment dialog is never opened.
    SeenMessageBox seen;
    close_next_message_box(&seen);
    QTest::mouseClick(screen.checkout_btn, Qt::LeftButton);
    QVERIFY(seen.seen);
    QCOMPARE(seen.title + QStringLiteral(": ") + seen.text, message);
    QCOMPARE(seen.icon, QMessageBox::Warning);

    QVERIFY(stored_orders().empty());
    QCOMPARE(screen.cart.size(), price != 0.0 ? 1 : 0);
    QCOMPARE(screen.discount_input->text(), discount);
    QCOMPARE(screen.total_label->text(), shown_total);
    QVERIFY(viewer.urls.isEmpty());
}

void TestPosCheckout::cancelled_payment_changes_nothing()
{
    TestDataDir dir;
    dir.seed();
    ViewerCatcher viewer;
    POSScreen screen;
    screen.show();
    QVERIFY(click_card(screen, QStringLiteral("Coke"), 2));

    // No box is armed, since cancelling has to return to the terminal without a message.
    auto run = check_out(screen, 0, nullptr, /*confirm*/ false);
    QVERIFY(run->shown);
    QVERIFY(run->boxes.isEmpty());
    QVERIFY(stored_orders().empty());
    QCOMPARE(line_summary(screen), QStringList{"15:2"});
    QVERIFY(viewer.urls.isEmpty());
    QVERIFY(QDir(work_dir_->path()).entryList(QDir::Files).isEmpty());
}

void TestPosCheckout::payment_refused_by_the_dialog_keeps_it_open_data()
{
    QTest::addColumn<QString>("cash");
    QTest::addColumn<QString>("upi");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("message");
    // Due 53 (Coke 50 + GST 2.50).
    QTest::newRow("UPI and card above the due")
        << "0" << "40" << "20"
        << "Invalid Input: Change can only be given in cash: UPI and card together cannot exceed the total due.";
    // -10 + 63 = 53 meets the due, so the sum would pass; the refusal comes from the sign of the
    // cash amount.
    QTest::newRow("negative amount") << "-10" << "63" << "0" << "Invalid Input: Amounts cannot be negative.";
    QTest::newRow("not a number") << "abc" << "0" << "0" << "Invalid Input: Please enter valid numeric amounts.";
    // The total of 52.50 is asked as 53, so 50 is 3 short, and the message names the rounded
    // figure.
    QTest::newRow("short of the due") << "50" << "0" << "0"
                                      << QStringLiteral("Incomplete Payment: Total paid is less than the Grand Total (\u20B953).");
}

void TestPosCheckout::payment_refused_by_the_dialog_keeps_it_open()
{
    QFETCH(QString, cash);
    QFETCH(QString, upi);
    QFETCH(QString, card);
    QFETCH(QString, message);

    Counter counter;
    POSScreen &screen = counter.open();
    QVERIFY(click_card(screen, QStringLiteral("Coke")));

    // Confirm is refused; the dialog stays open, then the operator cancels.
    auto run = std::make_shared<PaymentRun>();
    bool open_after_refusal = false;
    // pay() does not fit here: the dialog has to be looked at between the refusal and the Cancel
    // that ends it. The references stay valid because the checkout click below does not return
    // until this has run.
    on_next_modal([&](QWidget *modal) {
        auto *dialog = qobject_cast<PaymentDialog *>(modal);
        QVERIFY(dialog);
        run->due = dialog->grand_total;
        type_into(dialog->cash_input, cash);
        type_into(dialog->upi_input, upi);
        type_into(dialog->card_input, card);
        answer_boxes(run, 1);
        QTest::mouseClick(button_with_text(dialog, QStringLiteral("Confirm Payment")), Qt::LeftButton);
        // The Confirm click has returned, so the warning is already closed; what is read here is
        // the dialog as the operator finds it again.
        open_after_refusal = dialog->isVisible() && !dialog->is_confirmed;
        QTest::mouseClick(button_with_text(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
    });
    QTest::mouseClick(screen.checkout_btn, Qt::LeftButton);
    QCOMPARE(run->due, qint64(53));
    QCOMPARE(box_summary(*run), QStringList{message});
    QVERIFY(open_after_refusal);
    QVERIFY(stored_orders().empty());
    QCOMPARE(line_summary(screen), QStringList{"15:1"});
}

void TestPosCheckout::second_sale_in_the_same_second_takes_the_next_number()
{
    Counter counter;
    POSScreen &screen = counter.open();

    QVERIFY(click_card(screen, QStringLiteral("Coke")));
    // The clock stands still, so this sale and the next fall in the same second: the first takes
    // the number ending in 600, the second finds it used and takes 601.
    auto first = check_out(screen, 1);
    QCOMPARE(box_summary(*first), QStringList{QStringLiteral("Success: Order INV-%1 completed successfully!").arg(counter.now)});

    // Another sale inside the same second (a quick till, or a second one) is stored too.
    QVERIFY(click_card(screen, QStringLiteral("Sprite"), 3));
    auto second = check_out(screen, 1);
    QCOMPARE(box_summary(*second),
             QStringList{QStringLiteral("Success: Order INV-%1 completed successfully!").arg(counter.now + 1)});
    QCOMPARE(int(stored_orders().size()), 2);
    QVERIFY(screen.cart.empty());
    QCOMPARE(counter.viewer.urls.size(), 2);
    QVERIFY(counter.viewer.urls.last().toLocalFile().endsWith(QStringLiteral("receipt_INV-%1.pdf").arg(counter.now + 1)));

    // A second later that second's own number is taken: the next free one.
    counter.now += 1;
    // The current second now ends in 601, a number the second sale already holds, so this one
    // moves on to 602. Numbering begins at the current second and takes the next number that is
    // free.
    QVERIFY(click_card(screen, QStringLiteral("Coke")));
    auto third = check_out(screen, 1);
    QCOMPARE(box_summary(*third), QStringList{QStringLiteral("Success: Order INV-%1 completed successfully!").arg(counter.now + 1)});
    QCOMPARE(int(stored_orders().size()), 3);
}

// 400 samosas: far more units than the page formula can give paper for; the sale still
// gets its receipt, on the tallest page there is.
void TestPosCheckout::catering_order_gets_its_receipt()
{
    Counter counter;
    store_product({QStringLiteral("Samosa"), 15.0});
    POSScreen &screen = counter.open();
    screen.search_products(QStringLiteral("Samosa"));
    QVERIFY(click_card(screen, QStringLiteral("Samosa")));
    // The one line widget takes all 399 clicks, so a change of quantity must update it in place
    // and not replace it.
    CartItemWidget *line = screen.cart_lines().first();
    // Counts from 1 because the click on the card has put the first one in.
    for (int i = 1; i < 400; ++i)
        QTest::mouseClick(line->plus_button(), Qt::LeftButton);
    QCOMPARE(screen.cart.begin()->second.qty, 400);

    auto run = check_out(screen, 1);
    QVERIFY(run->shown);
    const QString invoice = QStringLiteral("INV-%1").arg(kSaleSecond);
    QCOMPARE(box_summary(*run), QStringList{QStringLiteral("Success: Order %1 completed successfully!").arg(invoice)});
    QCOMPARE(int(stored_orders().size()), 1);
    const QString receipt = QDir(work_dir_->path()).filePath(QStringLiteral("receipt_%1.pdf").arg(invoice));
    QCOMPARE(counter.viewer.urls.size(), 1);
    // pdfinfo has to be installed: if it cannot be started, waitForFinished() returns false and
    // the test fails here.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {receipt});
    QVERIFY(info.waitForFinished(10000));
    // 226.772 points are 80 mm, the width of the paper roll; 14400 points are 200 inches, the
    // usual upper limit for a PDF page. The spacing inside the text is that of pdfinfo's own
    // output.
    QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("Page size:       226.772 x 14400 pts")));
    const QString text = pdf_text(receipt);
    // 400 x 15 = 6000.00, and the closing line has to be on the page too, so the end of the
    // receipt was not lost.
    QVERIFY2(text.contains(QStringLiteral("Samosa")) && text.contains(QStringLiteral("6000.00"))
                 && text.contains(QStringLiteral("Thank You!")),
             qPrintable(text));
}

void TestPosCheckout::customer_gone_or_changed_since_the_list_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("entries"); // the list after its refill
    QTest::newRow("deleted") << "delete" << QStringList{"Walk-in Customer", "Asha (9000000001)"};
    QTest::newRow("deleted, a newcomer added") << "replace"
                                               << QStringList{"Walk-in Customer", "Asha (9000000001)", "Neha (9000000003)"};
    QTest::newRow("renamed") << "rename" << QStringList{"Walk-in Customer", "Asha (9000000001)", "Ravi Kumar (9000000002)"};
    QTest::newRow("new mobile number") << "mobile" << QStringList{"Walk-in Customer", "Asha (9000000001)", "Ravi (9000000009)"};
}

// The till's list was filled before the customer was deleted or changed elsewhere: the
// sale is not taken for the entry as shown, the list is filled again, and the sale goes
// through once a customer is chosen again.
void TestPosCheckout::customer_gone_or_changed_since_the_list()
{
    QFETCH(QString, change);
    QFETCH(QStringList, entries);
    Counter counter;
    store_customer(QStringLiteral("Asha"), QStringLiteral("9000000001"));
    const qint64 ravi = store_customer(QStringLiteral("Ravi"), QStringLiteral("9000000002")); // no orders
    POSScreen &screen = counter.open();
    QVERIFY(click_card(screen, QStringLiteral("Coke"), 2));
    screen.customer_combo->setCurrentIndex(screen.customer_combo->findText(QStringLiteral("Ravi (9000000002)")));
    {
        // A session of its own plays the other till: the terminal, already open with its list
        // filled, is told nothing of the change.
        Session s = SessionLocal();
        if (change == QLatin1String("delete") || change == QLatin1String("replace")) {
            s.execute(QStringLiteral("DELETE FROM customers WHERE id = ?"), {ravi});
        } else {
            s.execute(QStringLiteral("UPDATE customers SET name = ?, mobile = ? WHERE id = ?"),
                      {change == QLatin1String("rename") ? QStringLiteral("Ravi Kumar") : QStringLiteral("Ravi"),
                       change == QLatin1String("mobile") ? QStringLiteral("9000000009") : QStringLiteral("9000000002"), ravi});
        }
        s.commit();
        // Neha is added only after the deletion is committed. A new customer that received the
        // freed id would turn the stale entry into a sale in the wrong name, hence the check on
        // the id.
        if (change == QLatin1String("replace")) {
            Customer neha;
            neha.name = QStringLiteral("Neha");
            neha.mobile = QStringLiteral("9000000003");
            QVERIFY(CustomerService::add_new(s, neha).id != ravi); // the list still offers Ravi's key
            s.commit();
        }
    }

    // The box comes before any payment is asked for.
    SeenMessageBox seen;
    close_next_message_box(&seen);
    QTest::mouseClick(screen.checkout_btn, Qt::LeftButton);
    QVERIFY(seen.seen);
    QCOMPARE(seen.title, QStringLiteral("Error"));
    QCOMPARE(seen.text, QStringLiteral("This customer was changed or deleted; choose again."));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QVERIFY(stored_orders().empty());
    // The refusal costs the operator nothing but the choice of customer: the cart is as it was,
    // and the list falls back to the walk-in entry.
    QCOMPARE(line_summary(screen), QStringList{"15:2"});
    QStringList shown;
    for (int i = 0; i < screen.customer_combo->count(); ++i)
        shown << screen.customer_combo->itemText(i);
    QCOMPARE(shown, entries);
    QCOMPARE(screen.customer_combo->currentIndex(), 0);

    // Chosen again: the sale is stored for the customer the entry names.
    const QString chosen = entries.last();
    // The last entry is Asha after the plain deletion, Neha after the replacement, and the changed
    // Ravi in the other two rows.
    screen.customer_combo->setCurrentIndex(entries.size() - 1);
    auto run = check_out(screen, 1);
    // value(0) gives an empty string when no box came, so the comparison fails in an orderly way
    // instead of reading past the list.
    QCOMPARE(box_summary(*run).value(0).left(8), QStringLiteral("Success:"));
    const Order order = stored_orders().front();
    Session s = SessionLocal();
    QCOMPARE(customer_entry_text(*relations::customer(s, order)), chosen);
    QVERIFY(pdf_text(QStringLiteral("receipt_%1.pdf").arg(*order.invoice_no)).contains(QStringLiteral("Customer: ") + chosen));
}

void TestPosCheckout::receipt_that_cannot_be_written_data()
{
    QTest::addColumn<QString>("how");
    // Both hold for root too, which ignores permission bits.
    QTest::newRow("working directory removed") << "removed";
    QTest::newRow("receipt name taken by a folder") << "folder";
}

void TestPosCheckout::receipt_that_cannot_be_written()
{
    QFETCH(QString, how);
    Counter counter;
    POSScreen &screen = counter.open();
    QVERIFY(click_card(screen, QStringLiteral("Coke")));

    const QString invoice = QStringLiteral("INV-%1").arg(kSaleSecond);
    // The process first enters the folder and then removes it, which leaves it with a current
    // directory that no longer exists.
    if (how == QLatin1String("removed")) {
        const QString gone = QDir(work_dir_->path()).filePath(QStringLiteral("gone"));
        QVERIFY(QDir().mkpath(gone));
        QVERIFY(QDir::setCurrent(gone));
        QVERIFY(QDir(gone).removeRecursively());
    } else {
        // A folder under the very name the receipt will get. The name is known because the clock
        // is fixed.
        QVERIFY(QDir(work_dir_->path()).mkpath(QStringLiteral("receipt_%1.pdf").arg(invoice)));
    }

    auto run = check_out(screen, 2);
    QCOMPARE(run->boxes.size(), 2);
    QCOMPARE(run->boxes[0].title, QStringLiteral("Print Error"));
    QVERIFY2(run->boxes[0].text.startsWith(QStringLiteral("Failed to generate receipt: ")), qPrintable(run->boxes[0].text));
    // Some reason has to follow the colon; its wording is left open.
    QVERIFY(run->boxes[0].text.size() > QStringLiteral("Failed to generate receipt: ").size());
    QCOMPARE(run->boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(run->boxes[1].title + QStringLiteral(": ") + run->boxes[1].text,
             QStringLiteral("Success: Order %1 completed successfully!").arg(invoice));

    QCOMPARE(int(stored_orders().size()), 1);
    QVERIFY(screen.cart.empty());
    QVERIFY(counter.viewer.urls.isEmpty());
    // With no current directory, a path built as directory, slash and name would begin at the
    // root. A test run as root could then have written the file there.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/receipt_%1.pdf").arg(invoice)));
}

namespace {

// The printing settings of a counter with a printer.
void set_printing(const QString &printer, const QString &language, const QString &kitchen = QString())
{
    // Without a kitchen name the setting is stored empty, and no kitchen ticket is expected. The
    // drawer is switched on in every case, so whether it opens depends on the way of payment.
    set_setting(QStringLiteral("printer_name"), printer);
    set_setting(QStringLiteral("printer_language"), language);
    set_setting(QStringLiteral("open_cash_drawer"), QStringLiteral("true"));
    set_setting(QStringLiteral("kitchen_printer_name"), kitchen);
    set_setting(QStringLiteral("kitchen_printer_language"), QStringLiteral("PDF"));
}

} // namespace

// The drawer pulse travels in two ways: with PDF as a second job of its own, with ESC/POS as the
// first command inside the receipt's job.
void TestPosCheckout::receipt_goes_to_the_named_queue_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("method");
    QTest::newRow("PDF, cash: the receipt and the drawer") << "PDF" << "Cash";
    QTest::newRow("PDF, card: the receipt alone") << "PDF" << "Card";
    QTest::newRow("ESC/POS, cash: the drawer opens first") << "ESC/POS" << "Cash";
    QTest::newRow("ESC/POS, card: no pulse") << "ESC/POS" << "Card";
}

// A named queue takes the receipt with no viewer and no new box; a cash sale opens the
// drawer, and the kitchen printer gets its ticket.
void TestPosCheckout::receipt_goes_to_the_named_queue()
{
    QFETCH(QString, language);
    QFETCH(QString, method);
    PrintServer server;
    QVERIFY2(server.running() && server.add_queue(QStringLiteral("Counter")) && server.add_queue(QStringLiteral("Kitchen")),
             qPrintable(server.error()));
    Counter counter;
    set_printing(QStringLiteral("Counter"), language, QStringLiteral("Kitchen"));
    POSScreen &screen = counter.open();
    QVERIFY(click_card(screen, QStringLiteral("Margherita Pizza"), 2));
    QVERIFY(click_card(screen, QStringLiteral("Coke")));
    QTest::mouseClick(method == QLatin1String("Cash") ? screen.cash_btn : screen.card_btn, Qt::LeftButton);

    auto run = check_out(screen, 1);
    const QString invoice = QStringLiteral("INV-%1").arg(kSaleSecond);
    QCOMPARE(box_summary(*run), QStringList{QStringLiteral("Success: Order %1 completed successfully!").arg(invoice)});
    QVERIFY(counter.viewer.urls.isEmpty());
    QVERIFY(QFileInfo(QDir(work_dir_->path()).filePath(QStringLiteral("receipt_%1.pdf").arg(invoice))).isFile());
    QCOMPARE(int(stored_orders().size()), 1);
    QVERIFY(screen.cart.empty());

    const bool cash = method == QLatin1String("Cash");
    // The length is given because the third byte is zero and would otherwise end the string.
    const QByteArray pulse("\x1B\x70\x00\x19\xFA", 5);
    if (language == QLatin1String("PDF")) {
        QVERIFY(server.wait_for_jobs(QStringLiteral("Counter"), cash ? 2 : 1));
        // The wait above is for the expected number of jobs. The pause gives a surplus one, such
        // as a pulse after a card sale, time to arrive and be counted.
        QTest::qWait(200);
        const QList<QByteArray> jobs = server.jobs(QStringLiteral("Counter"));
        QCOMPARE(jobs.size(), cash ? 2 : 1);
        const QByteArray written = file_bytes(QDir(work_dir_->path()).filePath(QStringLiteral("receipt_%1.pdf").arg(invoice)));
        // The queue gets the very bytes of the file on disk, so the printed and the stored receipt
        // are the same.
        QCOMPARE(jobs[0], written);
        // 2 x 180 + 50 = 410, and 5% GST adds 20.50, which makes the 430.50 looked for.
        const QString text = pdf_bytes_text(jobs[0]);
        QVERIFY2(text.contains(QStringLiteral("Invoice: ") + invoice) && text.contains(QStringLiteral("\u20B9430.50")),
                 qPrintable(text));
        if (cash)
            QCOMPARE(jobs[1], pulse);
    } else {
        QVERIFY(server.wait_for_jobs(QStringLiteral("Counter"), 1));
        const EscPosReading job = read_escpos(server.jobs(QStringLiteral("Counter")).first());
        QVERIFY2(job.ok, qPrintable(job.error));
        // Both directions in one check: the pulse comes first for cash, and the first command is
        // something else for card.
        QCOMPARE(job.commands.first() == QLatin1String("pulse"), cash);
        QCOMPARE(job.commands.last(), QStringLiteral("cut 1"));
        QCOMPARE(job.width_dots, 576);
    }

    QVERIFY(server.wait_for_jobs(QStringLiteral("Kitchen"), 1));
    // Runs of blanks and line breaks become single spaces, so a wrapped product name is still
    // found.
    const QString ticket = pdf_bytes_text(server.jobs(QStringLiteral("Kitchen")).first()).simplified();
    for (const QString &expected : {invoice, QStringLiteral("Dine In"), QStringLiteral("2x Margherita Pizza"), QStringLiteral("1x Coke")})
        QVERIFY2(ticket.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + ticket));
}

void TestPosCheckout::a_name_without_a_queue_opens_the_viewer_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QString>("line"); // after the success text
    QTest::newRow("a name the server does not know")
        << "POS-58" << "\nPrinter 'POS-58' not found; the receipt opened in the viewer.";
    QTest::newRow("no printer named") << "" << "";
}

// As before printers were addressed: the viewer shows the receipt, and a name that
// finds no queue adds one line to the success message, no box.
void TestPosCheckout::a_name_without_a_queue_opens_the_viewer()
{
    QFETCH(QString, printer);
    QFETCH(QString, line);
    PrintServer server;
    // The server runs and knows another queue, so the name fails on the lookup and not for want of
    // a server.
    QVERIFY2(server.running() && server.add_queue(QStringLiteral("Counter")), qPrintable(server.error()));
    Counter counter;
    set_printing(printer, QStringLiteral("ESC/POS"));
    POSScreen &screen = counter.open();
    QVERIFY(click_card(screen, QStringLiteral("Coke")));
    auto run = check_out(screen, 1);
    const QString invoice = QStringLiteral("INV-%1").arg(kSaleSecond);
    QCOMPARE(box_summary(*run), QStringList{QStringLiteral("Success: Order %1 completed successfully!").arg(invoice) + line});
    QCOMPARE(counter.viewer.urls.size(), 1);
    QCOMPARE(server.jobs(QStringLiteral("Counter")).size(), 0);
}

// A print server that takes the connection but never answers: within a few seconds
// (one wait, not one per printer) the operator is warned of the receipt and of the
// kitchen ticket, the viewer shows the receipt, and the sale is stored.
void TestPosCheckout::a_hung_print_server_warns_and_the_sale_stands()
{
    PrintServer server;
    QVERIFY2(server.running() && server.add_queue(QStringLiteral("Counter")) && server.add_queue(QStringLiteral("Kitchen")),
             qPrintable(server.error()));
    Counter counter;
    set_printing(QStringLiteral("Counter"), QStringLiteral("PDF"), QStringLiteral("Kitchen"));
    POSScreen &screen = counter.open();
    QVERIFY(click_card(screen, QStringLiteral("Coke")));
    // Frozen only now, so that building the terminal is not held up and the time below belongs to
    // the checkout alone.
    server.freeze();
    QElapsedTimer clock;
    clock.start();
    auto run = check_out(screen, 3);
    const qint64 took = clock.elapsed();
    // Resumed before the first check, since a failed check leaves the function at once and the
    // server would stay frozen.
    server.resume();
    QVERIFY2(took < 5500, qPrintable(QString::number(took)));
    QCOMPARE(run->boxes.size(), 3);
    // Matched by position: the receipt for the counter is told first, the kitchen ticket second.
    // Between the fixed beginning and end the reason is left open.
    const QStringList ends{QStringLiteral(". The receipt opened in the viewer."), QStringLiteral(". The kitchen ticket was not printed.")};
    const QStringList printers{QStringLiteral("Counter"), QStringLiteral("Kitchen")};
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(run->boxes[i].title, QStringLiteral("Print Error"));
        QCOMPARE(run->boxes[i].icon, QMessageBox::Warning);
        QVERIFY2(run->boxes[i].text.startsWith(QStringLiteral("Could not print to '%1': ").arg(printers[i]))
                     && run->boxes[i].text.endsWith(ends[i]),
                 qPrintable(run->boxes[i].text));
    }
    const QString invoice = QStringLiteral("INV-%1").arg(kSaleSecond);
    QCOMPARE(run->boxes[2].title + QStringLiteral(": ") + run->boxes[2].text,
             QStringLiteral("Success: Order %1 completed successfully!").arg(invoice));
    QCOMPARE(int(stored_orders().size()), 1);
    QCOMPARE(*stored_orders().front().invoice_no, invoice);
    QCOMPARE(counter.viewer.urls.size(), 1);
    QVERIFY(screen.cart.empty());
}

void TestPosCheckout::kitchen_note_from_cart_to_card_details_and_receipt_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // Blanks at both ends are dropped, the single ones inside are kept.
    QTest::newRow("a note") << "  no onions, extra spicy " << "no onions, extra spicy";
    QTest::newRow("markup stays text") << kMarkupName << kMarkupName;
    QTest::newRow("no note") << "" << "";
}

void TestPosCheckout::kitchen_note_from_cart_to_card_details_and_receipt()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Counter counter;
    POSScreen &screen = counter.open();
    QCOMPARE(screen.kitchen_note_input->placeholderText(), QStringLiteral("e.g. no onions, extra spicy"));
    QCOMPARE(screen.kitchen_note_input->accessibleName(), QStringLiteral("Note for the kitchen"));
    QVERIFY(click_card(screen, QStringLiteral("Veg Burger")));
    type_into(screen.kitchen_note_input, typed);
    auto run = check_out(screen, 1);
    QVERIFY(run->shown);
    QCOMPARE(screen.kitchen_note_input->text(), QString()); // cleared with the cart

    const std::vector<Order> orders = stored_orders();
    QCOMPARE(orders.size(), size_t(1));
    // An order without a note may hold null or an empty string; both read as empty here.
    QCOMPARE(orders.front().notes.value_or(QString()), stored);

    // The kitchen card, highlighted, as plain text.
    KitchenScreen kitchen;
    kitchen.show();
    // The screen was built after the sale, so it finds the order in the store. The first cell is
    // that order's card, as no other sale was made.
    QWidget *card = kitchen.grid_layout()->itemAt(0)->widget();
    QLabel *note = card->findChild<QLabel *>(QStringLiteral("OrderNote"));
    // The label may be left out when there is no note; where there is one, a missing label
    // compares as empty and fails.
    QCOMPARE(note ? note->text() : QString(), stored);
    if (note)
        QCOMPARE(note->textFormat(), Qt::PlainText);

    // The order details, below the items.
    OrderDetailsDialog details(nullptr, orders.front().id);
    QLabel *detail_note = details.findChild<QLabel *>(QStringLiteral("KitchenNote"));
    QCOMPARE(detail_note ? detail_note->text() : QString(),
             stored.isEmpty() ? QString() : QStringLiteral("Note for the kitchen: ") + stored);

    // The receipt, below the items and above the totals.
    const QString receipt = QDir(work_dir_->path()).filePath(QStringLiteral("receipt_%1.pdf").arg(*orders.front().invoice_no));
    const QString text = pdf_text(receipt).simplified(); // a long note wraps over lines
    const qsizetype item = text.indexOf(QStringLiteral("Veg Burger"));
    // indexOf() gives -1 when the note is missing. As item is known to be 0 or more by the
    // comparison below, shown > item fails in that case.
    const qsizetype shown = text.indexOf(QStringLiteral("Note: ") + stored);
    QVERIFY(item >= 0);
    // For an empty note the search above would look for the bare "Note: ", so what counts is that
    // the word does not appear at all.
    if (stored.isEmpty()) {
        QVERIFY2(!text.contains(QStringLiteral("Note:")), qPrintable(text));
    } else {
        QVERIFY2(shown > item && shown < text.indexOf(QStringLiteral("Subtotal:")), qPrintable(text));
    }
}

QTEST_MAIN(TestPosCheckout)
#include "test_pos_checkout.moc"
