// Shifts: the opening float, the X report, the close with a counted drawer (the Z
// report), the expected cash of every way a sale is paid, and the pages' buttons.

#include "menu_ui_helpers.h"

#include "database/db.h"
#include "services/shift_service.h"
#include "support/order_fixtures.h"
#include "support/pdf_text.h"
#include "support/test_env.h"
#include "utils/settings_manager.h"
#include "support/print_server.h"
#include "support/widget_test.h"
#include "ui/admin_password_dialog.h"
#include "ui/reports_screen.h"
#include "ui/shift_dialogs.h"
#include "ui/shift_panel.h"
#include "utils/clock.h"
#include "utils/format.h"
#include "utils/password_hash.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <cmath>

namespace {

// One payment row to store beside an order. The amount is the stored value, not the cash handed
// over, and nothing checks it against the order's total, so a test can record a card payment of
// 150 for an order of 100.
struct PaymentSpec
{
    QString method;
    double amount;
};

// Stores an order dated `at` through store_order(), then its payment rows in a session of its own,
// and returns the order's id. The figures are taken as given and need not agree with one another.
// A negative subtotal stands for "same as the grand total".
qint64 add_order(const Timestamp &at, double grand_total, const std::vector<PaymentSpec> &payments,
                 const QString &status = vocab::kNew, const QString &payment_status = vocab::kPaid,
                 const QString &type = vocab::kTakeAway, double subtotal = -1, double discount = 0, double tax = 0)
{
    // Static, so the number keeps rising across tests and data rows in one run and no two orders
    // share an invoice number.
    static int serial = 0;
    OrderSpec spec;
    spec.invoice_no = QStringLiteral("T-%1").arg(++serial);
    spec.at = at;
    spec.order_type = type;
    spec.status = status;
    spec.payment_status = payment_status;
    spec.grand_total = grand_total;
    spec.subtotal = subtotal < 0 ? grand_total : subtotal;
    spec.discount_amount = discount;
    spec.tax_amount = tax;
    // The same line goes on each order whatever its total: two Cokes. Best-seller quantities are
    // therefore twice the number of orders, while the sales figures come from the amounts set
    // above.
    spec.lines = {{QStringLiteral("Coke"), 2, 100.0, std::nullopt}};
    const Order order = store_order(spec);
    Session s = SessionLocal();
    for (const PaymentSpec &p : payments) {
        Payment row;
        row.order_id = order.id;
        row.method = p.method;
        row.amount = p.amount;
        s.add(row);
    }
    // Committed before returning, because the shift service reads these rows through another
    // session.
    s.commit();
    return order.id;
}

// Opens a shift as if the clock stood at `at`. The override ends with this function, so later code
// is back on the previous clock unless it sets its own. A ShiftError from the service passes
// through to the caller.
Shift open_at(const Timestamp &at, double opening_float)
{
    ScopedClockOverride clock([at] { return at; });
    Session s = SessionLocal();
    return ShiftService::open(s, opening_float);
}

// The closing counterpart of open_at(): `at` becomes the end of the shift and `counted` the cash
// found in the drawer. Errors pass through here too, which the refusal tests rely on.
Shift close_at(const Timestamp &at, qint64 id, double counted)
{
    ScopedClockOverride clock([at] { return at; });
    Session s = SessionLocal();
    return ShiftService::close(s, id, counted);
}

// Kept in plain text because it is needed twice: set_admin_password() stores its hash, and the
// reports page test types it into the prompt.
const QByteArray kAdminPassword = "Masala&Chai-2026";

// Gives the admin user a known password. The result of first() is dereferenced unchecked, so the
// store must already hold a user named "admin".
void set_admin_password()
{
    Session s = SessionLocal();
    User admin = *s.query<User>().where(QStringLiteral("username"), QStringLiteral("admin")).first();
    admin.password_hash = password_hash::bcrypt(kAdminPassword, 4);
    s.update(admin, {QStringLiteral("password_hash")});
    s.commit();
}

// Finds a button anywhere below `w` by its exact text and returns the first match, or null when
// there is none.
QAbstractButton *button_in(QWidget *w, const QString &text)
{
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

QString line_value(const std::vector<ReportLine> &lines, const QString &label)
{
    for (const ReportLine &l : lines)
        if (l.label == label)
            return l.value;
    return QStringLiteral("<none>");
}

// Counts open and closed shifts alike, straight from the table, without going through the service.
qint64 shift_rows()
{
    Session s = SessionLocal();
    return s.select_rows(QStringLiteral("SELECT COUNT(*) FROM shifts")).front().value(0).toLongLong();
}

} // namespace

// Most service tests follow one path: open_at() fixes the start, add_order() places sales around
// it, close_at() freezes the figures, and the result is compared with sums worked out by hand. The
// widget tests drive the same service through dialogs. Some tests leave a shift open and others
// expect exactly one stored shift, so each run, data rows included, depends on starting with no
// shifts in the store.
class TestShifts : public WidgetTest
{
    Q_OBJECT

public:
    TestShifts() : WidgetTest(Start::Seeded) {}

private Q_SLOTS:
    // What each paid order leaves in the drawer, on a float of 2000.
    void expected_cash_data()
    {
        // A zero under cash, upi or card means that no row of that method is stored. The expected
        // drawer is the float plus the cash rows, less any change given on an electronic payment
        // above the total.
        QTest::addColumn<double>("grand_total");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("payment_status");
        QTest::addColumn<double>("cash");
        QTest::addColumn<double>("upi");
        QTest::addColumn<double>("card");
        QTest::addColumn<double>("expected");
        // 200 handed over for 100: the dialog stores the cash less the change.
        QTest::newRow("cash with change") << 100.0 << vocab::kNew << vocab::kPaid << 100.0 << 0.0 << 0.0 << 2100.0;
        // The bill of 99.50 is collected as 100: 60 by UPI and 40 in cash. The drawer gains the
        // full 40, and the half rupee of rounding is not treated as change.
        QTest::newRow("UPI and cash, a total rounded up") << 99.5 << vocab::kNew << vocab::kPaid << 40.0 << 60.0 << 0.0
                                                           << 2040.0;
        // Card 150 for 100: the 50 of change came out of the drawer; no cash row is stored.
        QTest::newRow("card above the amount, change from the drawer")
            << 100.0 << vocab::kNew << vocab::kPaid << 0.0 << 0.0 << 150.0 << 1950.0;
        QTest::newRow("UPI only") << 100.0 << vocab::kNew << vocab::kPaid << 0.0 << 100.0 << 0.0 << 2000.0;
        // The payment row of 100 stays stored, so the order's status alone has to keep it out of
        // the drawer.
        QTest::newRow("voided inside the shift") << 100.0 << vocab::kCancelled << vocab::kPaid << 100.0 << 0.0 << 0.0
                                                  << 2000.0;
        // Nothing has been paid yet, so the order's total of 100 must not be expected in the
        // drawer.
        QTest::newRow("pending order") << 100.0 << vocab::kNew << vocab::kPending << 0.0 << 0.0 << 0.0 << 2000.0;
    }
    void expected_cash()
    {
        QFETCH(double, grand_total);
        QFETCH(QString, status);
        QFETCH(QString, payment_status);
        QFETCH(double, cash);
        QFETCH(double, upi);
        QFETCH(double, card);
        QFETCH(double, expected);
        const Shift shift = open_at(utc_at(2026, 9, 5, 9, 0), 2000.0);
        std::vector<PaymentSpec> payments;
        // Zero amounts are left out instead of stored as empty rows, so the card-only case really
        // has no cash row to read.
        if (cash > 0)
            payments.push_back({vocab::kCash, cash});
        if (upi > 0)
            payments.push_back({vocab::kUpi, upi});
        if (card > 0)
            payments.push_back({vocab::kCard, card});
        add_order(utc_at(2026, 9, 5, 10, 0), grand_total, payments, status, payment_status);
        // The drawer is counted at exactly the expected sum, which must then give no difference
        // and the "Even" label.
        const Shift closed = close_at(utc_at(2026, 9, 5, 18, 0), shift.id, expected);
        QCOMPARE(closed.expected_cash(), expected);
        // QCOMPARE allows doubles an error relative to their size, so against 0.0 nothing but an
        // exact zero passes.
        QCOMPARE(closed.difference(), 0.0);
        // The third argument asks for the closing lines, the counted cash and the difference; the
        // last one is the currency sign put before amounts.
        const auto lines = shift_report_lines(closed, *closed.figures, true, QStringLiteral("\u20B9"));
        QCOMPARE(line_value(lines, QStringLiteral("Expected cash")), QStringLiteral("\u20B9") + fmt::money(expected));
        QCOMPARE(line_value(lines, QStringLiteral("Difference (Even)")), QStringLiteral("\u20B90.00"));
    }

    // A shift from 23:30 to 00:30 holds the orders on both sides of midnight and none
    // from before its opening or after its close.
    void a_shift_across_midnight()
    {
        add_order(utc_at(2026, 9, 5, 23, 0), 50.0, {{vocab::kCash, 50.0}}); // before
        const Shift shift = open_at(utc_at(2026, 9, 5, 23, 30), 500.0);
        add_order(utc_at(2026, 9, 5, 23, 50), 100.0, {{vocab::kCash, 100.0}});
        add_order(utc_at(2026, 9, 6, 0, 10), 200.0, {{vocab::kUpi, 200.0}});
        add_order(utc_at(2026, 9, 6, 0, 45), 400.0, {{vocab::kCash, 400.0}}); // after
        // The order of 00:45 is already stored when this close runs at 00:30, so the figures have
        // to be bounded by time and cannot simply take whatever exists. Expected cash is 500 + 100
        // = 600; counting 590 leaves the drawer 10 short.
        const Shift closed = close_at(utc_at(2026, 9, 6, 0, 30), shift.id, 590.0);
        QCOMPARE(closed.figures->orders, qint64(2));
        QCOMPARE(closed.figures->net, 300.0);
        QCOMPARE(closed.figures->cash, 100.0);
        QCOMPARE(closed.figures->upi, 200.0);
        QCOMPARE(closed.expected_cash(), 600.0);
        QCOMPARE(closed.difference(), -10.0);
        const auto lines = shift_report_lines(closed, *closed.figures, true, QStringLiteral("\u20B9"));
        // The report prints the size of the difference without a sign; the label says which way it
        // goes.
        QCOMPARE(line_value(lines, QStringLiteral("Difference (Short)")), QStringLiteral("\u20B910.00"));
        // The next shift starts from a new float, after the close.
        const Shift next = open_at(utc_at(2026, 9, 6, 0, 20), 300.0); // a clock set back
        // The clock reads 00:20, ten minutes before the previous close. The new shift must still
        // not start before 00:30, or the two periods would overlap and an order between them could
        // count in both.
        QVERIFY(!(next.opened_at < *closed.closed_at));
    }

    // The Z report's sums against a sum of our own over the stored rows.
    void z_totals_match_the_stored_rows()
    {
        const Shift shift = open_at(utc_at(2026, 9, 5, 8, 0), 1000.0);
        const QString types[] = {vocab::kDineIn, vocab::kTakeAway, vocab::kDelivery};
        // Thirty orders, of which i = 3, 10, 17 and 24 are cancelled, leaving 26. Those four fall
        // on all three values of i % 3, so a cancelled order occurs with each way of paying and
        // each order type.
        for (int i = 0; i < 30; ++i) {
            // Steps of 7.25 are exact in binary floating point, so the sums below pick up no
            // rounding noise.
            const double total = 50.0 + 7.25 * i;
            const QString status = i % 7 == 3 ? vocab::kCancelled : vocab::kNew;
            std::vector<PaymentSpec> pay;
            // The third kind is split and rounded up: for i = 2 the total is 64.50, paid as 20 in
            // cash and 65 - 20 = 45 by card.
            if (i % 3 == 0)
                pay = {{vocab::kCash, total}};
            else if (i % 3 == 1)
                pay = {{vocab::kUpi, total}};
            else
                pay = {{vocab::kCash, 20.0}, {vocab::kCard, std::ceil(total) - 20.0}};
            // Minutes 09:00 to 09:29 all lie inside the shift. The subtotal is the total plus 10,
            // which the discount of 10 takes off again; the tax of 2.50 is recorded without being
            // added to the total.
            add_order(utc_at(2026, 9, 5, 9, i), total, pay, status, vocab::kPaid, types[i % 3], total + 10, 10, 2.5);
        }
        const Shift closed = close_at(utc_at(2026, 9, 5, 20, 0), shift.id, 0.0);

        double net = 0, gross = 0, cash = 0, upi = 0, card = 0, cancelled = 0;
        qint64 orders = 0, cancelled_orders = 0;
        Session s = SessionLocal();
        // No time filter is needed, since this test stored its orders inside the one shift.
        for (const Order &o : s.query<Order>().all()) {
            // Cancelled orders go to their own count and value, and the `continue` keeps their
            // payments out of the cash, UPI and card sums.
            if (o.status == vocab::kCancelled) {
                ++cancelled_orders;
                cancelled += *o.grand_total;
                continue;
            }
            ++orders;
            net += *o.grand_total;
            gross += *o.subtotal;
            // Any method other than cash or UPI is added to card, which is right here because the
            // loop above stores just those three.
            for (const Payment &p : relations::payments(s, o)) {
                (p.method == vocab::kCash ? cash : p.method == vocab::kUpi ? upi : card) += *p.amount;
            }
        }
        const ShiftFigures &f = *closed.figures;
        QCOMPARE(f.orders, orders);
        QCOMPARE(f.net, net);
        QCOMPARE(f.gross, gross);
        // With 26 orders kept, the discounts come to 260 and the tax to 65.
        QCOMPARE(f.discounts, 10.0 * double(orders));
        QCOMPARE(f.gst, 2.5 * double(orders));
        QCOMPARE(f.cash, cash);
        QCOMPARE(f.upi, upi);
        QCOMPARE(f.card, card);
        QCOMPARE(f.cancelled_orders, cancelled_orders);
        QCOMPARE(f.cancelled_value, cancelled);
        // The split orders' card amounts exceed the exact total by at most the rounding, so no
        // change is taken off the drawer.
        QCOMPARE(closed.expected_cash(), 1000.0 + cash);
        QCOMPARE(int(f.by_type.size()), 3);
        QCOMPARE(f.by_type[0].order_type, vocab::kDineIn);
        // The counts by type must add up to the order count, so no order is dropped or put under
        // two types.
        qint64 typed = 0;
        for (const auto &t : f.by_type)
            typed += t.orders;
        QCOMPARE(typed, orders);
        QCOMPARE(f.best_sellers.size(), size_t(1));
        QCOMPARE(f.best_sellers[0].name, QStringLiteral("Coke"));
        // Two Cokes on each of the 26 kept orders make 52; those on cancelled orders do not count
        // as sold.
        QCOMPARE(f.best_sellers[0].quantity, 2 * orders);

        // Stored once and for all: a reread gives the same figures, and the list has it.
        const std::vector<Shift> listed = ShiftService::closed(s);
        QCOMPARE(listed.size(), size_t(1));
        QCOMPARE(listed[0].figures->net, net);
        QCOMPARE(listed[0].expected_cash(), closed.expected_cash());
    }

    // An empty reason means the amount is accepted.
    void refused_amounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("letters") << "abc" << "The opening float must be a number.";
        QTest::newRow("empty") << "" << "The opening float must be a number.";
        QTest::newRow("negative") << "-5" << "The opening float cannot be negative.";
        // 1e400 is beyond the range of a double. It must be refused as not a number instead of
        // becoming an infinite float.
        QTest::newRow("infinite") << "1e400" << "The opening float must be a number.";
        QTest::newRow("accepted") << "2000.50" << "";
        // Zero is allowed: a drawer may start the day empty.
        QTest::newRow("zero") << "0" << "";
    }
    void refused_amounts()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        // The second argument names the amount and is worked into the message, so the reasons
        // above speak of "The opening float".
        QCOMPARE(ShiftService::amount_refusal(text, QStringLiteral("opening float")), reason);
    }

    void one_open_shift_and_one_close()
    {
        const Shift shift = open_at(utc_at(2026, 9, 5, 8, 0), 100.0);
        // Five minutes into an open shift, a second opening is refused with a ShiftError.
        QVERIFY_THROWS_EXCEPTION(ShiftError, open_at(utc_at(2026, 9, 5, 8, 5), 100.0));
        close_at(utc_at(2026, 9, 5, 9, 0), shift.id, 100.0);
        // A second till pressing "Close Shift" on the same shift closes nothing.
        QVERIFY_THROWS_EXCEPTION(ShiftError, close_at(utc_at(2026, 9, 5, 9, 1), shift.id, 50.0));
        Session s = SessionLocal();
        // The count is still the first close's 100, not the 50 of the refused one.
        QCOMPARE(ShiftService::closed(s).front().counted_cash, 100.0);
        QVERIFY(!ShiftService::current(s));
    }

    // A close that cannot be stored leaves the shift open.
    void a_failed_close_leaves_the_shift_open()
    {
        SKIP_ON_SERVER_STORE("the refusing trigger is written in SQLite's dialect");
        const Shift shift = open_at(utc_at(2026, 9, 5, 8, 0), 100.0);
        {
            Session s = SessionLocal();
            // The trigger makes SQLite abort an UPDATE that sets closed_at, which imitates a store
            // that fails at the moment of closing.
            s.execute_now(QStringLiteral("CREATE TRIGGER refuse_close BEFORE UPDATE OF closed_at ON shifts "
                                         "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
        }
        // A storage failure surfaces as DatabaseError, distinct from the ShiftError of a refused
        // close.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, close_at(utc_at(2026, 9, 5, 9, 0), shift.id, 100.0));
        // Read through a new session, so the answer is what the store holds and not what the
        // failed close had in memory.
        Session s = SessionLocal();
        const std::optional<Shift> still = ShiftService::current(s);
        QVERIFY(still);
        QCOMPARE(still->id, shift.id);
        QVERIFY(!still->closed_at);
    }

    // From the reports page: open with a float, see the X report, close with the count
    // behind the password, and find the Z report in the list.
    void the_reports_page_runs_a_shift()
    {
        // Closing from the page asks for the admin password, so a known one must be in place
        // before the last dialogs run.
        set_admin_password();
        ReportsScreen page;
        page.show();
        ShiftPanel *panel = page.shift_panel;
        QCOMPARE(panel->state->text(), QStringLiteral("No shift open"));
        QVERIFY(!panel->btn_close->isEnabled());
        // A step that cannot be taken is drawn grey, whatever its colour.
        const QColor grey(QStringLiteral("#95a5a6"));
        QVERIFY(drawn_in(panel->btn_close, grey) && drawn_in(panel->btn_x_report, grey));
        QVERIFY(!drawn_in(panel->btn_open, grey));

        // A refused float first, then an accepted one.
        SeenMessageBox refused;
        // The handler is set before the click because the dialog runs its own modal loop:
        // mouseClick() does not return until the dialog is gone. The same order, handler first and
        // trigger second, holds for the dialogs further down.
        on_next_modal([&refused](QWidget *w) {
            auto *dialog = qobject_cast<ShiftAmountDialog *>(w);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Open Shift"));
            type_into(dialog->amount_input, QStringLiteral("-100"));
            // confirm() shows its message box modally as well, so the closer is armed before each
            // call. After the refusal the same dialog is still open and takes the second amount.
            close_next_message_box(&refused, 5000);
            dialog->confirm();
            type_into(dialog->amount_input, QStringLiteral("1500"));
            close_next_message_box(nullptr, 5000);
            dialog->confirm();
        });
        QTest::mouseClick(panel->btn_open, Qt::LeftButton);
        QCOMPARE(refused.title, QStringLiteral("Invalid Input"));
        QCOMPARE(refused.text, QStringLiteral("The opening float cannot be negative."));
        QVERIFY(panel->state->text().startsWith(QStringLiteral("Shift open since")));
        // One row: the refused float stored nothing.
        QCOMPARE(shift_rows(), qint64(1));

        // The page runs on the current clock, not a fixed one. One microsecond back puts the order
        // after the opening and before the X report is taken.
        add_order(Timestamp{Clock::now_utc().usec - 1}, 250.0, {{vocab::kCash, 250.0}});

        QStringList x_labels;
        on_next_modal([&x_labels](QWidget *w) {
            auto *report = qobject_cast<ShiftReportDialog *>(w);
            QVERIFY(report);
            QCOMPARE(report->windowTitle(), QStringLiteral("X Report"));
            x_labels << line_value(report->lines(), QStringLiteral("Cash")) << line_value(report->lines(), QStringLiteral("Expected cash"));
            report->accept();
        });
        QTest::mouseClick(panel->btn_x_report, Qt::LeftButton);
        // The float of 1500 and the sale of 250 make 1750.
        QCOMPARE(x_labels, (QStringList{"\u20B9250.00", "\u20B91750.00"}));

        QStringList z_labels;
        // Closing passes through three dialogs in turn: the count, the password and the report.
        // Each handler arms the next one just before the step that brings it up, hence the
        // nesting. Counting 1760 against the expected 1750 gives 10 over.
        on_next_modal([&z_labels](QWidget *w) {
            auto *dialog = qobject_cast<ShiftAmountDialog *>(w);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Close Shift"));
            type_into(dialog->amount_input, QStringLiteral("1760"));
            on_next_modal([&z_labels](QWidget *prompt) {
                auto *password = qobject_cast<AdminPasswordDialog *>(prompt);
                QVERIFY(password);
                type_into(password->password_input, QString::fromUtf8(kAdminPassword));
                on_next_modal([&z_labels](QWidget *r) {
                    auto *report = qobject_cast<ShiftReportDialog *>(r);
                    QVERIFY(report);
                    QCOMPARE(report->windowTitle(), QStringLiteral("Z Report"));
                    z_labels << line_value(report->lines(), QStringLiteral("Counted cash"))
                             << line_value(report->lines(), QStringLiteral("Difference (Over)"));
                    report->accept();
                });
                password->check_password();
            });
            dialog->confirm();
        });
        QTest::mouseClick(panel->btn_close, Qt::LeftButton);
        QCOMPARE(z_labels, (QStringList{"\u20B91760.00", "\u20B910.00"}));
        // The panel has gone back to its closed state by itself; the test never calls refresh().
        QCOMPARE(panel->state->text(), QStringLiteral("No shift open"));

        // Starts at -1 so that a list that never opens cannot be mistaken for an empty one.
        int listed = -1;
        on_next_modal([&listed](QWidget *w) {
            auto *list = qobject_cast<ShiftListDialog *>(w);
            QVERIFY(list);
            QCOMPARE(list->windowTitle(), QStringLiteral("Shifts"));
            listed = list->table->rowCount();
            QCOMPARE(list->table->item(0, 6)->text(), QStringLiteral("\u20B910.00"));
            for (int column = 0; column < list->table->columnCount(); ++column)
                QVERIFY2(!list->table->horizontalHeaderItem(column)->text().isEmpty(), "a column without a heading");
            QCOMPARE(list->table->horizontalHeaderItem(7)->text(), QStringLiteral("Action"));
            list->accept();
        });
        QTest::mouseClick(panel->btn_shifts, Qt::LeftButton);
        QCOMPARE(listed, 1);
    }

    // The X and Z reports' "Save CSV", "Save PDF" and "Print", each as the operator
    // answers its file chooser: the CSV's records, the PDF's text, and the PDF handed to
    // the viewer.
    void report_files_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::newRow("X report") << false;
        QTest::newRow("Z report") << true;
    }
    void report_files()
    {
        QFETCH(bool, closing);
        const Timestamp opened = utc_at(2026, 9, 5, 8, 0);
        const Shift shift = open_at(opened, 1000.0);
        // Timestamps count microseconds: 60000000 is one minute after the opening, and the
        // 120000000 below is two.
        add_order(Timestamp{opened.usec + 60000000}, 250.0, {{vocab::kCash, 250.0}});
        add_order(Timestamp{opened.usec + 120000000}, 100.0, {{vocab::kUpi, 100.0}}, vocab::kNew, vocab::kPaid, vocab::kDineIn);
        // For an X report this stays the open shift; for a Z report the closed one replaces it.
        // The dialog can then be built the same way for both.
        Shift closed = shift;
        ShiftFigures figures;
        if (closing) {
            // Expected cash is 1000 + 250 = 1250, so a count of 1240 is 10 short. The UPI sale
            // does not touch the drawer.
            closed = close_at(utc_at(2026, 9, 5, 9, 0), shift.id, 1240.0);
            figures = *closed.figures;
        } else {
            // The X report is taken at 08:30, after both orders. The override has to last until
            // x_report() has run.
            ScopedClockOverride clock([] { return utc_at(2026, 9, 5, 8, 30); });
            Session s = SessionLocal();
            figures = ShiftService::x_report(s, shift);
        }
        const QString title = closing ? QStringLiteral("Z Report") : QStringLiteral("X Report");
        const QString stem = (closing ? QStringLiteral("z_report_%1") : QStringLiteral("x_report_%1")).arg(shift.id);
        QTemporaryDir work;
        const QString previous_dir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path())); // where "Print" writes its PDF
        // Restores the directory on early returns from failed checks too. Declared after `work`,
        // it runs before the temporary directory is removed, so the process is not still standing
        // in a directory being deleted.
        const auto back = qScopeGuard([&previous_dir] { QDir::setCurrent(previous_dir); });
        ViewerCatcher viewer;
        ShiftReportDialog report(nullptr, title, shift_report_lines(closed, figures, closing, QStringLiteral("\u20B9")), stem);
        report.show();

        // A cancelled chooser writes nothing.
        menu_test::SeenFileDialog cancelled;
        // An empty path plays the operator cancelling the chooser.
        menu_test::answer_next_file_dialog(QString(), &cancelled);
        QTest::mouseClick(button_in(&report, QStringLiteral("Save CSV")), Qt::LeftButton);
        QVERIFY(cancelled.seen);
        QCOMPARE(QDir(work.path()).entryList(QDir::Files), QStringList());

        // Saves through `button` to `path`, checking the chooser and the box.
        const auto save = [&](const QString &button, const QString &kind, const QString &path) {
            menu_test::SeenFileDialog chooser;
            SeenMessageBox box;
            // The success box appears after the chooser is answered, so its closer is armed from
            // the chooser's callback, not beforehand.
            menu_test::answer_next_file_dialog(path, &chooser, [&box] { close_next_message_box(&box, 5000); });
            QTest::mouseClick(button_in(&report, button), Qt::LeftButton);
            QCOMPARE(chooser.title, QStringLiteral("Save Report %1").arg(kind));
            QCOMPARE(chooser.filter, QStringLiteral("%1 Files (*.%2)").arg(kind, kind.toLower()));
            QCOMPARE(QFileInfo(chooser.proposed.value(0)).fileName(), stem + QLatin1Char('.') + kind.toLower());
            QCOMPARE(box.title, QStringLiteral("Success"));
            QCOMPARE(box.text, QStringLiteral("Report saved to %1").arg(path));
        };
        const QString csv_path = QDir(work.path()).filePath(QStringLiteral("closing.csv"));
        save(QStringLiteral("Save CSV"), QStringLiteral("CSV"), csv_path);
        // A failed QCOMPARE inside the lambda returns from the lambda alone, so the test has to
        // stop itself here.
        if (QTest::currentTestFailed())
            return;
        const QByteArray bytes = file_bytes(csv_path);
        // The file starts with the UTF-8 byte order mark, which lets spreadsheet programs
        // recognise the encoding of the rupee sign. Its three bytes are skipped before the text is
        // split.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QStringList records = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
        QCOMPARE(records.takeLast(), QString()); // every record ends its line
        QCOMPARE(records.size(), int(report.lines().size()));
        for (const QString &expected : {QStringLiteral("Sales,"), QStringLiteral("Orders,2"), QStringLiteral("Net,\u20B9350.00"),
                                        QStringLiteral("Cash,\u20B9250.00"), QStringLiteral("UPI,\u20B9100.00"),
                                        QStringLiteral("Dine In (1),\u20B9100.00"), QStringLiteral("Take Away (1),\u20B9250.00"),
                                        QStringLiteral("Coke,4"), QStringLiteral("Opening float,\u20B91000.00"),
                                        QStringLiteral("Expected cash,\u20B91250.00")})
            QVERIFY2(records.contains(expected), qPrintable(expected));
        // Only the close has a count and its difference.
        QCOMPARE(records.contains(QStringLiteral("Counted cash,\u20B91240.00")), closing);
        // Compared with `closing` instead of merely checked for presence, so an X report that
        // shows a difference fails as well.
        QCOMPARE(records.contains(QStringLiteral("Difference (Short),\u20B910.00")), closing);
        QCOMPARE(records.first(), QStringLiteral("Opened,%1").arg(fmt::format_timestamp(opened, fmt::kReportDateFormat)));

        const QString pdf_path = QDir(work.path()).filePath(QStringLiteral("closing.pdf"));
        save(QStringLiteral("Save PDF"), QStringLiteral("PDF"), pdf_path);
        if (QTest::currentTestFailed())
            return;
        const QString text = pdf_text(pdf_path);
        for (const QString &expected : {title, QStringLiteral("Payments"), QStringLiteral("\u20B9350.00"),
                                        QStringLiteral("Expected cash"), QStringLiteral("\u20B91250.00")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + text));
        QCOMPARE(text.contains(QStringLiteral("Difference (Short)")), closing);
        QVERIFY(viewer.urls.isEmpty()); // saving opens nothing

        // No receipt printer is named in this test, so "Print" writes a PDF named after the stem
        // into the working directory and hands it to the viewer.
        QTest::mouseClick(button_in(&report, QStringLiteral("Print")), Qt::LeftButton);
        QCOMPARE(viewer.urls.size(), 1);
        const QString printed = viewer.urls.front().toLocalFile();
        QCOMPARE(printed, QDir(work.path()).filePath(stem + QStringLiteral(".pdf")));
        // The printed PDF must carry the same text as the saved one.
        QCOMPARE(pdf_text(printed), text);
    }

    // "Print" puts the report on the till roll when a receipt printer is named, as a
    // receipt goes there: no viewer, no drawer.
    void the_report_prints_on_the_receipt_printer()
    {
        PrintServer server;
        QVERIFY2(server.running() && server.add_queue(QStringLiteral("Counter")), qPrintable(server.error()));
        {
            Session s = SessionLocal();
            settings::upsert(s, QStringLiteral("printer_name"), QStringLiteral("Counter"));
            settings::upsert(s, QStringLiteral("printer_language"), QStringLiteral("PDF"));
            // The drawer setting is switched on deliberately: a report that sent a drawer pulse
            // would then show up as an extra job.
            settings::upsert(s, QStringLiteral("open_cash_drawer"), QStringLiteral("true"));
            s.commit();
        }
        const Shift shift = open_at(utc_at(2026, 9, 5, 9, 0), 500.0);
        add_order(utc_at(2026, 9, 5, 10, 0), 120.0, {{vocab::kCash, 120.0}});
        // 500 + 120 = 620, counted exactly.
        const Shift closed = close_at(utc_at(2026, 9, 5, 18, 0), shift.id, 620.0);
        QTemporaryDir work;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        ViewerCatcher viewer;
        ShiftReportDialog report(nullptr, QStringLiteral("Z Report"),
                                 shift_report_lines(closed, *closed.figures, true, QStringLiteral("\u20B9")),
                                 QStringLiteral("z_report_%1").arg(closed.id));
        QTest::mouseClick(button_in(&report, QStringLiteral("Print")), Qt::LeftButton);
        QDir::setCurrent(previous);
        QVERIFY(viewer.urls.isEmpty());
        QVERIFY(server.wait_for_jobs(QStringLiteral("Counter"), 1));
        // The wait above ends once one job has arrived. This pause gives a stray second job time
        // to appear before the jobs are counted.
        QTest::qWait(200);
        const QList<QByteArray> jobs = server.jobs(QStringLiteral("Counter"));
        QCOMPARE(jobs.size(), 1); // no drawer pulse for a report
        // Runs of white space are collapsed to single spaces, so a label and its amount can be
        // matched as one string.
        const QString text = pdf_bytes_text(jobs.first()).simplified();
        for (const QString &expected : {QStringLiteral("Z Report"), QStringLiteral("Expected cash \u20B9620.00"),
                                        QStringLiteral("Counted cash \u20B9620.00")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + text));
    }

    // The till's panel says "No shift open" and offers "Open Shift" only while none is open.
    void the_till_panel()
    {
        ShiftPanel panel(nullptr, ShiftPanel::Mode::Till);
        panel.show();
        QVERIFY(panel.isVisible());
        QCOMPARE(panel.state->text(), QStringLiteral("No shift open"));
        // In till mode the X report button stays hidden even though the panel itself is showing.
        QVERIFY(!panel.btn_x_report->isVisible());
        // The shift is opened behind the panel's back, so the panel needs refresh() to notice it;
        // it then hides as a whole.
        open_at(Clock::now_utc(), 10.0);
        panel.refresh();
        QVERIFY(!panel.isVisible());
    }
};

// Supplies main(). The .moc file is included below because the Q_OBJECT class is declared in a
// .cpp file, where its generated code needs the class definition in view.
QTEST_MAIN(TestShifts)
#include "test_shifts.moc"
