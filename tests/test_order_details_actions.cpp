// The order details sheet's two actions, driven as the operator does: "Cancel Order"
// behind the administrator's password, and "Reprint Receipt".

#include "pos_test_helpers.h"

#include "services/order_service.h"
#include "services/password_attempts.h"
#include "support/order_fixtures.h"
#include "support/pdf_text.h"
#include "ui/admin_password_dialog.h"
#include "ui/kitchen_screen.h"
#include "ui/order_details_dialog.h"
#include "ui/orders_screen.h"
#include "ui/payment_dialog.h"
#include "ui/reports_screen.h"
#include "utils/clock.h"
#include "utils/password_hash.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

using namespace pos_test;

namespace {

const QByteArray kAdminPassword = "Masala&Chai-2026";

// Stores the administrator's password (a low bcrypt cost keeps the tests quick; the
// check reads the cost from the stored hash).
void set_admin_password(const QByteArray &password)
{
    Session s = SessionLocal();
    User admin = *s.query<User>().where(QStringLiteral("username"), QStringLiteral("admin")).first();
    admin.password_hash = password_hash::bcrypt(password, 4);
    s.update(admin, {QStringLiteral("password_hash")});
    s.commit();
}

// Answers the modal windows that come up, one step each, in order. Each step names the
// kind of window it waits for; the steps go on inside the nested loops of the windows
// that are still open. A step that nothing answers within 10 s closes what is open.
class ModalScript : public QObject
{
public:
    struct Step
    {
        QString expect; // "prompt", "box", "payment", "details"
        std::function<void(QWidget *)> act;
    };

    explicit ModalScript(std::deque<Step> steps) : steps_(std::move(steps))
    {
        connect(&timer_, &QTimer::timeout, this, &ModalScript::tick);
        timer_.start(5);
        since_.start();
    }

    QStringList seen; // "Title: text" of every message box, in order
    QString stuck;    // the kind of window a step waited for in vain
    bool done() const { return steps_.empty(); }

private:
    static bool matches(const QString &expect, QWidget *w)
    {
        if (expect == QLatin1String("prompt"))
            return qobject_cast<AdminPasswordDialog *>(w);
        if (expect == QLatin1String("box"))
            return qobject_cast<QMessageBox *>(w);
        if (expect == QLatin1String("payment"))
            return qobject_cast<PaymentDialog *>(w);
        return qobject_cast<OrderDetailsDialog *>(w);
    }

    void tick()
    {
        if (steps_.empty()) {
            timer_.stop();
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !matches(steps_.front().expect, modal)) {
            if (!stuck.isEmpty() || since_.elapsed() > 10000) {
                if (stuck.isEmpty())
                    stuck = steps_.front().expect + QStringLiteral(" (open: ") + (modal ? QString::fromLatin1(modal->metaObject()->className()) : QStringLiteral("none")) + QLatin1Char(')');
                if (auto *open = qobject_cast<QDialog *>(modal))
                    open->reject(); // the next tick ends the next one
                else if (modal)
                    modal->close();
                return;
            }
            return;
        }
        if (busy_ || modal == last_)
            return;
        const Step step = steps_.front();
        steps_.pop_front();
        since_.restart();
        last_ = modal;
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            seen << box->windowTitle() + QStringLiteral(": ") + box->text();
        // From a timer of its own: a timer whose handler is still running does not fire
        // again inside the nested loop of the window that the step opens.
        busy_ = true;
        QTimer::singleShot(0, this, [this, step, target = QPointer<QWidget>(modal)]() {
            busy_ = false;
            if (target)
                step.act(target);
        });
    }

    std::deque<Step> steps_;
    bool busy_ = false;
    QPointer<QWidget> last_;
    QTimer timer_;
    QElapsedTimer since_;
};

// Step actions.
std::function<void(QWidget *)> type_password(const QString &password)
{
    return [password](QWidget *w) {
        auto *prompt = static_cast<AdminPasswordDialog *>(w);
        type_into(prompt->password_input, password);
        QTest::mouseClick(button_with_text(prompt, QStringLiteral("OK")), Qt::LeftButton);
    };
}
std::function<void(QWidget *)> press(const QString &text)
{
    return [text](QWidget *w) {
        if (QAbstractButton *b = button_with_text(w, text))
            QTest::mouseClick(b, Qt::LeftButton);
        else
            w->close();
    };
}
std::function<void(QWidget *)> answer(QMessageBox::StandardButton which)
{
    return [which](QWidget *w) {
        auto *box = static_cast<QMessageBox *>(w);
        if (QAbstractButton *b = box->button(which))
            b->click();
        else
            box->close();
    };
}

Order order_of(qint64 id)
{
    Session s = SessionLocal();
    return *s.get<Order>(id);
}

double stock_of(qint64 product_id)
{
    Session s = SessionLocal();
    return s.get<Product>(product_id)->current_stock.value_or(-999.0);
}

QStringList info_lines(QWidget *dialog)
{
    for (QLabel *label : dialog->findChildren<QLabel *>())
        if (label->text().startsWith(QStringLiteral("Date: ")))
            return label->text().split(QLatin1Char('\n'));
    return {};
}

// The receipt's text with its "DUPLICATE" line left blank, as the sale's own receipt has
// that line.
QString without_duplicate_mark(const QString &text)
{
    QStringList kept;
    for (const QString &line : text.split(QLatin1Char('\n')))
        kept << (line.trimmed() == QLatin1String("DUPLICATE") ? QString() : line);
    return kept.join(QLatin1Char('\n'));
}

int kitchen_cards(KitchenScreen &kitchen)
{
    kitchen.load_orders();
    return kitchen.grid_layout()->count();
}

} // namespace

class TestOrderDetailsActions : public WidgetTest
{
    Q_OBJECT

public:
    TestOrderDetailsActions() : WidgetTest(Start::Seeded) {}

private:
    qint64 second_ = 1767225600;
    std::unique_ptr<ScopedClockOverride> clock_;
    std::unique_ptr<QTemporaryDir> work_dir_;
    QString previous_dir_;
    qint64 paneer_ = 0; // tracked, 10 in stock before the sale
    qint64 naan_ = 0;   // not tracked

    // A take-away sale of 3 Paneer Tikka and 2 Naan, paid in cash.
    Order sell()
    {
        Cart cart;
        {
            Session s = SessionLocal();
            cart.insert(paneer_, CartEntry{*s.get<Product>(paneer_), 3});
            cart.insert(naan_, CartEntry{*s.get<Product>(naan_), 2});
        }
        return *OrderService::create_order(1, vocab::kTakeAway, std::nullopt, std::nullopt, cart, 340.0, 17.0, 0.0, 357.0,
                                           Payments::of(357.0, 0.0, 0.0))
                    .first;
    }

private Q_SLOTS:
    void init()
    {
        WidgetTest::init();
        PasswordAttempts::of_run().record_success(); // each test starts without wrong tries
        second_ = 1767225600;
        clock_ = std::make_unique<ScopedClockOverride>([this] { return Timestamp{(second_++) * 1000000}; });
        previous_dir_ = QDir::currentPath();
        work_dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(work_dir_->path()));
        set_admin_password(kAdminPassword);
        paneer_ = store_product({QStringLiteral("Paneer Tikka"), 80.0, std::nullopt, true, 10.0});
        naan_ = store_product({QStringLiteral("Naan"), 50.0});
    }
    void cleanup()
    {
        QDir::setCurrent(previous_dir_);
        work_dir_.reset();
        clock_.reset();
        WidgetTest::cleanup();
    }

    // From the order history: the right password and Yes void the sale; the list, the
    // kitchen and the stock show it.
    void cancel_with_the_administrator_password()
    {
        const Order sale = sell();
        QCOMPARE(stock_of(paneer_), 7.0);
        const QString invoice = *sale.invoice_no;
        KitchenScreen kitchen;
        QCOMPARE(kitchen_cards(kitchen), 1);
        OrdersScreen screen;
        screen.show();
        QCOMPARE(screen.table()->item(0, 3)->text(), vocab::kNew);

        bool prompt_hides_typing = false;
        bool return_says_no = false; // the confirmation's default answer
        QString prompt_title;
        ModalScript script({
            {"details", press(QStringLiteral("Cancel Order"))},
            {"prompt",
             [&](QWidget *w) {
                 auto *prompt = static_cast<AdminPasswordDialog *>(w);
                 prompt_title = prompt->windowTitle();
                 prompt_hides_typing = prompt->password_input->echoMode() == QLineEdit::Password
                     && prompt->password_input->accessibleName() == QStringLiteral("Administrator password");
                 type_password(QString::fromUtf8(kAdminPassword))(w);
             }},
            {"box",
             [&](QWidget *w) {
                 auto *box = static_cast<QMessageBox *>(w);
                 return_says_no = box->defaultButton() == box->button(QMessageBox::No);
                 answer(QMessageBox::Yes)(w);
             }},
            {"box", answer(QMessageBox::Ok)},
        });
        QTest::mouseClick(screen.table()->cellWidget(0, 6)->findChild<QPushButton *>(), Qt::LeftButton);

        QCOMPARE(script.stuck, QString());
        QVERIFY(script.done());
        QCOMPARE(prompt_title, QStringLiteral("Administrator Password"));
        QVERIFY(prompt_hides_typing);
        QVERIFY(return_says_no);
        QCOMPARE(script.seen, (QStringList{QStringLiteral("Confirm Cancel: Cancel order %1? Its tracked stock is put back.").arg(invoice),
                                           QStringLiteral("Success: Order %1 cancelled.").arg(invoice)}));
        QVERIFY(!QApplication::activeModalWidget()); // the sheet closed after the void
        const Order voided = order_of(sale.id);
        QCOMPARE(*voided.status, vocab::kCancelled);
        QCOMPARE(*voided.payment_status, vocab::kPaid);
        QCOMPARE(stock_of(paneer_), 10.0);
        QCOMPARE(screen.table()->item(0, 3)->text(), vocab::kCancelled);
        QCOMPARE(kitchen_cards(kitchen), 0);
        // The report lists and counts it, and leaves it out of the revenue.
        ReportsScreen reports;
        reports.start_date->setDate(QDate(2026, 1, 1));
        reports.end_date->setDate(QDate(2026, 1, 1));
        QTest::mouseClick(reports.btn_generate, Qt::LeftButton);
        QCOMPARE(reports.lbl_total_orders->text(), QStringLiteral("Total Orders: 1"));
        QCOMPARE(reports.lbl_total_revenue->text(), QStringLiteral("Total Revenue: \u20B90.00"));

        // A cancelled order offers no second void, but can still be reprinted.
        OrderDetailsDialog again(&screen, sale.id);
        QVERIFY(!button_with_text(&again, QStringLiteral("Cancel Order")));
        QVERIFY(button_with_text(&again, QStringLiteral("Reprint Receipt")));
        QCOMPARE(info_lines(&again).last(), QStringLiteral("Status: Cancelled"));
    }

    // Wrong passwords, a cancelled prompt and a No change nothing.
    void nothing_changes_without_the_password_and_a_yes_data()
    {
        QTest::addColumn<QStringList>("typed");     // "RIGHT" stands for the right password
        QTest::addColumn<bool>("cancel_prompt");    // press "Cancel" on the prompt at the end
        QTest::addColumn<QStringList>("boxes");

        const QString wrong = QStringLiteral("Error: Incorrect password.");
        QTest::newRow("one wrong, then Cancel") << QStringList{"masala&chai-2026"} << true << QStringList{wrong};
        QTest::newRow("three wrong close the prompt")
            << QStringList{"chai", "", "Masala&Chai-2026 "} << false << QStringList{wrong, wrong, wrong};
        QTest::newRow("prompt cancelled at once") << QStringList{} << true << QStringList{};
        QTest::newRow("wrong, then right, then No")
            << QStringList{"chai", "RIGHT"} << false
            << QStringList{wrong, "Confirm Cancel: Cancel order INV-1767225600? Its tracked stock is put back."};
    }
    void nothing_changes_without_the_password_and_a_yes()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, cancel_prompt);
        QFETCH(QStringList, boxes);
        const Order sale = sell();
        OrderDetailsDialog dialog(nullptr, sale.id);
        dialog.show();

        std::deque<ModalScript::Step> steps;
        for (const QString &text : typed) {
            const bool right = text == QLatin1String("RIGHT");
            steps.push_back({"prompt", type_password(right ? QString::fromUtf8(kAdminPassword) : text)});
            steps.push_back({"box", answer(right ? QMessageBox::No : QMessageBox::Ok)});
        }
        if (cancel_prompt)
            steps.push_back({"prompt", press(QStringLiteral("Cancel"))});
        ModalScript script(std::move(steps));
        QTest::mouseClick(dialog.cancel_order_btn, Qt::LeftButton);

        QCOMPARE(script.stuck, QString());
        QVERIFY(script.done());
        QCOMPARE(script.seen, boxes);
        QVERIFY(!QApplication::activeModalWidget()); // the three wrong tries closed the prompt
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.order_cancelled());
        QCOMPARE(*order_of(sale.id).status, vocab::kNew);
        QCOMPARE(stock_of(paneer_), 7.0);
    }

    // A void of an order whose product has been deleted since still goes through.
    void cancel_after_a_product_was_deleted()
    {
        const Order sale = sell();
        {
            Session s = SessionLocal();
            s.remove(*s.get<Product>(naan_));
            s.commit();
        }
        OrderDetailsDialog dialog(nullptr, sale.id);
        dialog.show();
        ModalScript script({{"prompt", type_password(QString::fromUtf8(kAdminPassword))},
                            {"box", answer(QMessageBox::Yes)},
                            {"box", answer(QMessageBox::Ok)}});
        QTest::mouseClick(dialog.cancel_order_btn, Qt::LeftButton);
        QVERIFY(script.done());
        QCOMPARE(script.seen.last(), QStringLiteral("Success: Order %1 cancelled.").arg(*sale.invoice_no));
        QCOMPARE(*order_of(sale.id).status, vocab::kCancelled);
        QCOMPARE(stock_of(paneer_), 10.0);
        QVERIFY(dialog.isHidden());
    }

    // A split-payment sale to a customer, rung at the terminal, prints again as it was
    // printed then, date included, marked as a duplicate.
    void reprint_matches_the_original_receipt()
    {
        ViewerCatcher viewer;
        {
            Session s = SessionLocal();
            Customer c;
            c.name = QStringLiteral("Asha Verma");
            c.mobile = QStringLiteral("9876543210");
            s.add(c);
            s.commit();
        }
        QString invoice;
        {
            POSScreen pos;
            pos.show();
            QVERIFY(click_card(pos, QStringLiteral("Paneer Tikka"), 2));
            QVERIFY(click_card(pos, QStringLiteral("Margherita Pizza")));
            type_discount(pos, QStringLiteral("10"));
            pos.customer_combo->setCurrentIndex(1);
            ModalScript script({{"payment",
                                 [](QWidget *w) {
                                     auto *pay = static_cast<PaymentDialog *>(w);
                                     type_into(pay->cash_input, QStringLiteral("200"));
                                     type_into(pay->upi_input, QStringLiteral("164"));
                                     QTest::mouseClick(button_with_text(pay, QStringLiteral("Confirm Payment")), Qt::LeftButton);
                                 }},
                                {"box", answer(QMessageBox::Ok)}});
            QTest::mouseClick(pos.checkout_btn, Qt::LeftButton);
            QVERIFY(script.done());
            QVERIFY2(script.seen.value(0).startsWith(QStringLiteral("Success: ")), qPrintable(script.seen.join('|')));
            Session s = SessionLocal();
            invoice = *s.query<Order>().first()->invoice_no;
        }
        const QString receipt = QDir(work_dir_->path()).filePath(QStringLiteral("receipt_%1.pdf").arg(invoice));
        const QString original = pdf_text(receipt);
        QVERIFY2(original.contains(QStringLiteral("Paid via Cash, UPI")), qPrintable(original));
        QVERIFY(original.contains(QStringLiteral("Customer: Asha Verma (9876543210)")));
        QVERIFY(QFile::remove(receipt));
        viewer.urls.clear();

        // Prices changed since the sale do not change what the reprint says.
        set_setting(QStringLiteral("currency_symbol"), QStringLiteral("\u20B9"));
        {
            Session s = SessionLocal();
            s.execute(QStringLiteral("UPDATE products SET selling_price = 999"));
            s.commit();
        }
        Session s = SessionLocal();
        OrderDetailsDialog dialog(nullptr, s.query<Order>().first()->id);
        dialog.show();
        QTest::mouseClick(dialog.reprint_btn, Qt::LeftButton);

        QVERIFY(QFileInfo(receipt).isFile());
        QCOMPARE(viewer.urls.size(), 1);
        QCOMPARE(QFileInfo(viewer.urls.first().toLocalFile()).canonicalFilePath(), QFileInfo(receipt).canonicalFilePath());
        // Printed later, it still carries the sale's own date, and says it is a copy.
        const QString again = pdf_text(receipt);
        QVERIFY(!original.contains(QStringLiteral("DUPLICATE")));
        QCOMPARE(again.count(QStringLiteral("DUPLICATE")), 1);
        const QString sale_day = QDateTime::fromSecsSinceEpoch(1767225600, Qt::LocalTime).toString(QStringLiteral("dd/MM/yyyy"));
        QVERIFY2(again.contains(QStringLiteral("Date: ") + sale_day), qPrintable(again));
        QCOMPARE(without_duplicate_mark(again), original);
        QVERIFY(dialog.isVisible()); // a reprint keeps the sheet open
    }

    void reprint_that_cannot_be_written()
    {
        ViewerCatcher viewer;
        const Order sale = sell();
        QVERIFY(QDir(work_dir_->path()).mkpath(QStringLiteral("receipt_%1.pdf").arg(*sale.invoice_no)));
        OrderDetailsDialog dialog(nullptr, sale.id);
        dialog.show();
        ModalScript script({{"box", answer(QMessageBox::Ok)}});
        QTest::mouseClick(dialog.reprint_btn, Qt::LeftButton);
        QVERIFY(script.done());
        QCOMPARE(script.seen.size(), 1);
        QVERIFY2(script.seen.first().startsWith(QStringLiteral("Print Error: Failed to generate receipt: ")),
                 qPrintable(script.seen.first()));
        QVERIFY(script.seen.first().size() > QStringLiteral("Print Error: Failed to generate receipt: ").size());
        QVERIFY(viewer.urls.isEmpty());
        QVERIFY(dialog.isVisible());
    }

    void render_screenshots()
    {
        const QString dir = qEnvironmentVariable("TAVOLIX_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("set TAVOLIX_SCREENSHOT_DIR to render the administrator's password prompt");
        const Order sale = sell();
        OrderDetailsDialog dialog(nullptr, sale.id);
        dialog.show();
        bool saved = false;
        ModalScript script({{"prompt",
                             [&](QWidget *w) {
                                 auto *prompt = static_cast<AdminPasswordDialog *>(w);
                                 prompt->password_input->setText(QStringLiteral("secret"));
                                 QTest::qWait(50); // let the prompt settle its layout before the picture
                                 saved = prompt->grab().save(dir + QStringLiteral("/admin_password.png"));
                                 prompt->reject();
                             }}});
        QTest::mouseClick(dialog.cancel_order_btn, Qt::LeftButton);
        QVERIFY(saved);
    }
};

QTEST_MAIN(TestOrderDetailsActions)
#include "test_order_details_actions.moc"
