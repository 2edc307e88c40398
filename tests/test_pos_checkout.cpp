// Checkout from the terminal: payment, stored sale, receipt, and every way it stops.

#include "pos_test_helpers.h"

#include "support/pdf_text.h"
#include "support/test_env.h"
#include "ui/kitchen_screen.h"
#include "ui/order_details_dialog.h"
#include "ui/payment_dialog.h"
#include "utils/clock.h"
#include "utils/settings_manager.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace pos_test;

namespace {

constexpr qint64 kSaleSecond = 1767225600; // 2026-01-01 00:00:00 UTC

// A seeded counter at a fixed moment (the invoice number is then known), with the
// viewer intercepted. `open()` builds the terminal once the store is prepared.
struct Counter
{
    qint64 now = kSaleSecond;
    ScopedClockOverride clock{[this] { return Timestamp{now * 1000000}; }};
    TestDataDir dir;
    ViewerCatcher viewer;
    std::unique_ptr<POSScreen> screen;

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
    auto run = std::make_shared<PaymentRun>();
    on_next_modal([run, fill, boxes, confirm](QWidget *modal) {
        auto *dialog = qobject_cast<PaymentDialog *>(modal);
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
    auto run = pay(std::move(fill), boxes, confirm);
    QTest::mouseClick(screen.checkout_btn, Qt::LeftButton);
    return run;
}

QStringList box_summary(const PaymentRun &run)
{
    QStringList out;
    for (const SeenMessageBox &b : run.boxes)
        out << b.title + QStringLiteral(": ") + b.text;
    return out;
}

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
    void second_sale_in_the_same_second_keeps_its_cart();
    void catering_order_gets_its_receipt();
    void receipt_that_cannot_be_written_data();
    void receipt_that_cannot_be_written();
    void kitchen_note_from_cart_to_card_details_and_receipt_data();
    void kitchen_note_from_cart_to_card_details_and_receipt();

private:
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
    QTest::mouseClick(line_of(screen, 6)->plus_button(), Qt::LeftButton);
    QTest::mouseClick(line_of(screen, 6)->minus_button(), Qt::LeftButton);
    type_discount(screen, QStringLiteral("10"));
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
    QCOMPARE(payments, QStringList{"UPI 482"});
    QCOMPARE(*s.get<Product>(15)->current_stock, 4.0);
    QCOMPARE(*s.get<Product>(1)->current_stock, 0.0); // untracked: untouched

    // The receipt in the working directory, handed to the viewer.
    const QString receipt = QDir(work_dir_->path()).filePath(QStringLiteral("receipt_%1.pdf").arg(invoice));
    QVERIFY(QFileInfo(receipt).isFile());
    QVERIFY(QFileInfo(receipt).size() > 0);
    QCOMPARE(counter.viewer.urls.size(), 1);
    QCOMPARE(QFileInfo(counter.viewer.urls.first().toLocalFile()).canonicalFilePath(), QFileInfo(receipt).canonicalFilePath());
    // It repeats the chooser's customer entry and the unrounded total.
    const QString text = pdf_text(receipt);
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
    QCOMPARE(*card_named(screen, QStringLiteral("Coke"))->product.current_stock, 5.0);
}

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

void TestPosCheckout::order_type_table_and_customer_data()
{
    QTest::addColumn<QString>("order_type");
    QTest::addColumn<bool>("no_tables");
    QTest::addColumn<bool>("walk_in");
    QTest::addColumn<bool>("stored_table");
    QTest::addColumn<QString>("status");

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
    if (!no_tables)
        screen.table_combo->setCurrentIndex(4);
    if (!walk_in)
        screen.customer_combo->setCurrentIndex(1);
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
    QVERIFY(text.contains(QStringLiteral("Thank You!")));
    QCOMPARE(text.contains(QStringLiteral("Customer:")), !walk_in);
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
    QTest::newRow("negative price") << -60.0 << "0" << "Invalid Input: The total cannot be negative.";
    // 1e16 with 5% GST: beyond the whole units a payment can be counted in.
    QTest::newRow("total too large to charge") << 1e16 << "0" << "Invalid Input: The total is too large to be charged.";
}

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
    QTest::newRow("negative amount") << "-10" << "63" << "0" << "Invalid Input: Amounts cannot be negative.";
    QTest::newRow("not a number") << "abc" << "0" << "0" << "Invalid Input: Please enter valid numeric amounts.";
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
    on_next_modal([&](QWidget *modal) {
        auto *dialog = qobject_cast<PaymentDialog *>(modal);
        QVERIFY(dialog);
        run->due = dialog->grand_total;
        type_into(dialog->cash_input, cash);
        type_into(dialog->upi_input, upi);
        type_into(dialog->card_input, card);
        answer_boxes(run, 1);
        QTest::mouseClick(button_with_text(dialog, QStringLiteral("Confirm Payment")), Qt::LeftButton);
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

void TestPosCheckout::second_sale_in_the_same_second_keeps_its_cart()
{
    Counter counter;
    POSScreen &screen = counter.open();

    QVERIFY(click_card(screen, QStringLiteral("Coke")));
    auto first = check_out(screen, 1);
    QCOMPARE(first->boxes.first().title, QStringLiteral("Success"));

    QVERIFY(click_card(screen, QStringLiteral("Sprite"), 3));
    auto second = check_out(screen, 1);
    QCOMPARE(box_summary(*second),
             QStringList{QStringLiteral("Error: Failed to save order: UNIQUE constraint failed: orders.invoice_no")});
    QCOMPARE(second->boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(int(stored_orders().size()), 1);
    QCOMPARE(line_summary(screen), QStringList{"16:3"});
    QCOMPARE(counter.viewer.urls.size(), 1);

    // A second later the same cart goes through.
    counter.now += 1;
    auto third = check_out(screen, 1);
    QCOMPARE(box_summary(*third), QStringList{QStringLiteral("Success: Order INV-%1 completed successfully!").arg(counter.now)});
    QCOMPARE(int(stored_orders().size()), 2);
    QVERIFY(screen.cart.empty());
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
    CartItemWidget *line = screen.cart_lines().first();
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
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {receipt});
    QVERIFY(info.waitForFinished(10000));
    QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("Page size:       226.772 x 14400 pts")));
    const QString text = pdf_text(receipt);
    QVERIFY2(text.contains(QStringLiteral("Samosa")) && text.contains(QStringLiteral("6000.00"))
                 && text.contains(QStringLiteral("Thank You!")),
             qPrintable(text));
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
    if (how == QLatin1String("removed")) {
        const QString gone = QDir(work_dir_->path()).filePath(QStringLiteral("gone"));
        QVERIFY(QDir().mkpath(gone));
        QVERIFY(QDir::setCurrent(gone));
        QVERIFY(QDir(gone).removeRecursively());
    } else {
        QVERIFY(QDir(work_dir_->path()).mkpath(QStringLiteral("receipt_%1.pdf").arg(invoice)));
    }

    auto run = check_out(screen, 2);
    QCOMPARE(run->boxes.size(), 2);
    QCOMPARE(run->boxes[0].title, QStringLiteral("Print Error"));
    QVERIFY2(run->boxes[0].text.startsWith(QStringLiteral("Failed to generate receipt: ")), qPrintable(run->boxes[0].text));
    QVERIFY(run->boxes[0].text.size() > QStringLiteral("Failed to generate receipt: ").size());
    QCOMPARE(run->boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(run->boxes[1].title + QStringLiteral(": ") + run->boxes[1].text,
             QStringLiteral("Success: Order %1 completed successfully!").arg(invoice));

    QCOMPARE(int(stored_orders().size()), 1);
    QVERIFY(screen.cart.empty());
    QVERIFY(counter.viewer.urls.isEmpty());
    QVERIFY(!QFileInfo::exists(QStringLiteral("/receipt_%1.pdf").arg(invoice)));
}

void TestPosCheckout::kitchen_note_from_cart_to_card_details_and_receipt_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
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
    QCOMPARE(orders.front().notes.value_or(QString()), stored);

    // The kitchen card, highlighted, as plain text.
    KitchenScreen kitchen;
    kitchen.show();
    QWidget *card = kitchen.grid_layout()->itemAt(0)->widget();
    QLabel *note = card->findChild<QLabel *>(QStringLiteral("OrderNote"));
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
    const qsizetype shown = text.indexOf(QStringLiteral("Note: ") + stored);
    QVERIFY(item >= 0);
    if (stored.isEmpty()) {
        QVERIFY2(!text.contains(QStringLiteral("Note:")), qPrintable(text));
    } else {
        QVERIFY2(shown > item && shown < text.indexOf(QStringLiteral("Subtotal:")), qPrintable(text));
    }
}

QTEST_MAIN(TestPosCheckout)
#include "test_pos_checkout.moc"
