// The payment dialog as the operator uses it: the amount due and its pre-fill, the status
// line while typing, and what "Confirm Payment" accepts or refuses.

#include "support/widget_test.h"

#include "database/db.h"
#include "ui/payment_dialog.h"
#include "utils/constants.h"
#include "utils/settings_manager.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const QString kRupee = QStringLiteral("\u20B9");
const QString kChangeOnlyInCash =
    QStringLiteral("Change can only be given in cash: UPI and card together cannot exceed the total due.");

QPushButton *button(PaymentDialog &dialog, const char *name)
{
    return dialog.findChild<QPushButton *>(QString::fromLatin1(name));
}

QString due_text(PaymentDialog &dialog) { return dialog.findChild<QLabel *>(QStringLiteral("total_due"))->text(); }

double amount(const PaymentDialog &dialog, const char *method)
{
    // A method missing from the map reads as -999, an amount no row expects. A refused or
    // cancelled payment must still list the method with 0, and a plain 0 as fallback would hide
    // the difference.
    return dialog.payments.amount(QString::fromLatin1(method)).value_or(-999.0);
}

} // namespace

// Where a slot has a twin ending in _data, QtTest runs the twin first to fill a table, then calls
// the slot once for each row, and QFETCH picks the columns by name. Each call builds its own
// dialog, so no dialog state passes between rows.
class TestPaymentDialog : public WidgetTest
{
    Q_OBJECT

    // A shown dialog with the three fields typed in (the pre-filled one overwritten).
    std::unique_ptr<PaymentDialog> dialog_with(double total, const QString &cash, const QString &upi, const QString &card)
    {
        // No method is given, so the dialog pre-fills the field of its default. That does not
        // matter here, because all three fields are typed over.
        auto dialog = std::make_unique<PaymentDialog>(nullptr, total);
        dialog->show();
        type_into(dialog->cash_input, cash);
        type_into(dialog->upi_input, upi);
        type_into(dialog->card_input, card);
        return dialog;
    }

private Q_SLOTS:
    // The due is the total rounded up to a whole unit, towards positive infinity: 104.20 gives
    // 105, and -52.50 gives -52 rather than -53. The whole due goes into the field of the chosen
    // method and the other two start at 0.
    void opens_with_the_due_pre_filled_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("upi");
        QTest::addColumn<QString>("card");
        QTest::newRow("104.20 in cash") << 104.20 << "Cash" << "105" << "105" << "0" << "0";
        QTest::newRow("100.00 by UPI") << 100.0 << "UPI" << "100" << "0" << "100" << "0";
        QTest::newRow("100.01 by card") << 100.01 << "Card" << "101" << "0" << "0" << "101";
        QTest::newRow("unknown method fills cash") << 50.0 << "Coupon" << "50" << "50" << "0" << "0";
        QTest::newRow("negative total") << -52.50 << "Cash" << "-52" << "-52" << "0" << "0";
        // One hundredth over a whole number still costs a full unit, even at eight digits. Single
        // precision would already have lost the .01 here and asked for 12345678.
        QTest::newRow("12345678.01 asks a unit more") << 12345678.01 << "Cash" << "12345679" << "12345679" << "0" << "0";
    }
    void opens_with_the_due_pre_filled()
    {
        QFETCH(double, total);
        QFETCH(QString, method);
        QFETCH(QString, due);
        QFETCH(QString, cash);
        QFETCH(QString, upi);
        QFETCH(QString, card);
        PaymentDialog dialog(nullptr, total, method);
        QCOMPARE(dialog.grand_total, due.toLongLong());
        QCOMPARE(due_text(dialog), QStringLiteral("Total Due: ") + kRupee + due);
        QCOMPARE(dialog.cash_input->text(), cash);
        QCOMPARE(dialog.upi_input->text(), upi);
        QCOMPARE(dialog.card_input->text(), card);
        // The pre-fill does not touch the status line.
        QCOMPARE(dialog.status_label->text(), QStringLiteral("Remaining: ") + kRupee + "0");
        // An empty style sheet means that no colour has been chosen yet; colours come with valid
        // typing.
        QVERIFY(dialog.status_label->styleSheet().isEmpty());
        QVERIFY(!dialog.is_confirmed);
    }

    void frame_and_texts()
    {
        PaymentDialog dialog(nullptr, 105.0);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Payment & Checkout"));
        QCOMPARE(dialog.size(), QSize(400, 400));
        QCOMPARE(button(dialog, "confirm")->text(), QStringLiteral("Confirm Payment"));
        QCOMPARE(button(dialog, "cancel")->text(), QStringLiteral("Cancel"));
        QCOMPARE(dialog.cash_input->accessibleName(), QStringLiteral("Cash Amount (") + kRupee + ")");
        QCOMPARE(dialog.upi_input->accessibleName(), QStringLiteral("UPI Amount (") + kRupee + ")");
        QCOMPARE(dialog.card_input->accessibleName(), QStringLiteral("Card Amount (") + kRupee + ")");
    }

    // The amount labels name their fields; a currency symbol with "&" shows as typed.
    void labels_show_an_ampersand_in_the_currency()
    {
        {
            Session s = SessionLocal();
            settings::upsert(s, QStringLiteral("currency_symbol"), QStringLiteral("R&"));
            s.commit();
        }
        // The symbol is cached; without this call the dialog could still draw the one read
        // earlier.
        clear_currency_cache();
        PaymentDialog dialog(nullptr, 105.0);
        dialog.show();
        QStringList shown;
        for (QLineEdit *field : {dialog.cash_input, dialog.upi_input, dialog.card_input}) {
            // The check goes through the accessibility interface because it gives the label's text
            // without shortcut marks. Qt reads a single "&" in a label with a buddy as such a mark
            // and drops it, so the symbol survives there only if it was doubled before.
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(field);
            const auto relations = iface->relations(QAccessible::Label);
            QCOMPARE(relations.size(), 1);
            shown << relations.first().first->text(QAccessible::Name) + " / " + iface->text(QAccessible::Name);
        }
        QCOMPARE(shown, (QStringList{"Cash Amount (R&) / Cash Amount (R&)", "UPI Amount (R&) / UPI Amount (R&)",
                                     "Card Amount (R&) / Card Amount (R&)"}));
        QCOMPARE(due_text(dialog), QStringLiteral("Total Due: R&105"));
    }

    // The currency symbol is drawn as typed in every text of the dialog and of its
    // warnings, never read as markup.
    void markup_in_the_symbol_shows_as_typed()
    {
        use_markup_currency();
        auto dialog = dialog_with(105.0, QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("0"));
        QCOMPARE(due_text(*dialog), QStringLiteral("Total Due: ") + kMarkupSymbol + "105");
        QCOMPARE(dialog->status_label->text(), QStringLiteral("Remaining: ") + kMarkupSymbol + "5");
        // Red pixels stand for markup that was interpreted; drawn as plain characters, the symbol
        // adds none.
        QVERIFY(!drawn_in(dialog.get(), Qt::red));

        QString box_text;
        // Starts as true so that the test fails if the box never appears and the lambda never
        // runs.
        bool box_drew_markup = true;
        // Armed before the click, since the box runs its own event loop and mouseClick() returns
        // only once it is closed. That also keeps the captured references valid while the lambda
        // runs.
        on_next_modal([&](QWidget *modal) {
            box_drew_markup = drawn_in(modal, Qt::red);
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                box_text = box->text();
            modal->close();
        });
        QTest::mouseClick(button(*dialog, "confirm"), Qt::LeftButton);
        QCOMPARE(box_text, QStringLiteral("Total paid is less than the Grand Total (") + kMarkupSymbol + "105).");
        QVERIFY(!box_drew_markup);
    }

    void status_line_follows_the_typing_data()
    {
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("upi");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("colour");
        const QString red = QString::fromLatin1(COLORS.btn_danger);
        const QString green = QString::fromLatin1(COLORS.btn_cash);
        QTest::newRow("cash 200: change 95") << "200" << "0" << "0" << "Change to Return: " + kRupee + "95" << green;
        QTest::newRow("split exactly") << "55" << "50" << "0" << "Fully Paid" << green;
        // 105 - 104.50 leaves 0.50, which the whole-unit text shows as 0. The line still says
        // "Remaining" in red, so the choice is made on the exact difference and not on the rounded
        // one.
        QTest::newRow("104.50: remainder 0.50 shows 0") << "104.50" << "0" << "0" << "Remaining: " + kRupee + "0" << red;
        QTest::newRow("empty fields count as 0") << "" << "" << "" << "Remaining: " + kRupee + "105" << red;
        QTest::newRow("letters leave the last line") << "abc" << "0" << "0" << "Remaining: " + kRupee + "105" << red;
    }
    void status_line_follows_the_typing()
    {
        QFETCH(QString, cash);
        QFETCH(QString, upi);
        QFETCH(QString, card);
        QFETCH(QString, status);
        QFETCH(QString, colour);
        // Emptying the pre-filled cash first matters: it moves the line off its starting
        // "Remaining: 0", so that each row begins from a line that typing has set.
        auto dialog = dialog_with(104.20, QString(), QStringLiteral("0"), QStringLiteral("0")); // "Remaining: 105"
        type_into(dialog->cash_input, cash);
        type_into(dialog->upi_input, upi);
        type_into(dialog->card_input, card);
        QCOMPARE(dialog->status_label->text(), status);
        QVERIFY(dialog->status_label->styleSheet().contains(colour));
    }

    // The default pre-fill puts 105 in cash. Were the letters in UPI counted as 0, the sum would
    // meet the due and the line would turn to "Fully Paid"; instead the whole update is dropped
    // and the starting line stays, uncoloured.
    void letters_in_a_fresh_dialog_keep_the_starting_line()
    {
        PaymentDialog dialog(nullptr, 105.0);
        dialog.show();
        type_into(dialog.upi_input, QStringLiteral("abc"));
        QCOMPARE(dialog.status_label->text(), QStringLiteral("Remaining: ") + kRupee + "0");
        QVERIFY(dialog.status_label->styleSheet().isEmpty());
    }

    // What is recorded is what the till keeps, so the three amounts add up to the due. Change
    // comes off cash alone: with 60 in cash and 50 by UPI against 105, the sum is 110, the change
    // 5, and cash is recorded as 55.
    void confirm_records_the_payments_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("upi");
        QTest::addColumn<QString>("card");
        QTest::addColumn<double>("cash_recorded");
        QTest::addColumn<double>("upi_recorded");
        QTest::addColumn<double>("card_recorded");
        QTest::newRow("cash 200 against 105 keeps 105") << 104.20 << "200" << "0" << "0" << 105.0 << 0.0 << 0.0;
        QTest::newRow("UPI 50 and cash 60: change 5") << 104.20 << "60" << "50" << "0" << 55.0 << 50.0 << 0.0;
        QTest::newRow("exact by card, cash empty") << 105.0 << "" << "" << "105" << 0.0 << 0.0 << 105.0;
        QTest::newRow("all three, change from cash") << 100.0 << "50" << "30" << "30" << 40.0 << 30.0 << 30.0;
        // The limit of the rule: UPI and card meet the due of 100 exactly, so all 20 in cash goes
        // back and cash is recorded as 0. One more unit by UPI or card would be refused.
        QTest::newRow("UPI and card at the due, cash all change") << 100.0 << "20" << "60" << "40" << 0.0 << 60.0 << 40.0;
    }
    void confirm_records_the_payments()
    {
        QFETCH(double, total);
        QFETCH(QString, cash);
        QFETCH(QString, upi);
        QFETCH(QString, card);
        QFETCH(double, cash_recorded);
        QFETCH(double, upi_recorded);
        QFETCH(double, card_recorded);
        auto dialog = dialog_with(total, cash, upi, card);
        QTest::mouseClick(button(*dialog, "confirm"), Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(dialog->is_confirmed);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(amount(*dialog, "Cash"), cash_recorded);
        QCOMPARE(amount(*dialog, "UPI"), upi_recorded);
        QCOMPARE(amount(*dialog, "Card"), card_recorded);
        QCOMPARE(dialog->payments.entries().front().first, QStringLiteral("Cash"));
    }

    // Refusals keep the dialog open with nothing recorded; each row breaks the rule it
    // names, and where it breaks several, the first of them is the one told.
    void confirm_refuses_data()
    {
        // The rules are told in this order: not a number, then negative, then the rest. Too much
        // by UPI and card and too little in total cannot meet when cash is not negative, so no row
        // sets one against the other.
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("upi");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString invalid = QStringLiteral("Invalid Input");
        const QString numeric = QStringLiteral("Please enter valid numeric amounts.");
        const QString negative = QStringLiteral("Amounts cannot be negative.");
        QTest::newRow("letters") << 105.0 << "abc" << "0" << "0" << invalid << numeric;
        QTest::newRow("letters and a negative") << 105.0 << "-10" << "x" << "0" << invalid << numeric;
        QTest::newRow("104.50 against 105") << 105.0 << "104.50" << "0" << "0" << QStringLiteral("Incomplete Payment")
                                            << "Total paid is less than the Grand Total (" + kRupee + "105).";
        // -15 + 120 = 105 meets the due, so the sum alone would let this pass. UPI and card exceed
        // 105 as well, but the negative amount is told first.
        QTest::newRow("negative cash, enough in total") << 105.0 << "-15" << "0" << "120" << invalid << negative;
        QTest::newRow("negative and short") << 105.0 << "-5" << "0" << "0" << invalid << negative;
        QTest::newRow("card 120 with cash 0") << 104.20 << "0" << "0" << "120" << invalid << kChangeOnlyInCash;
        QTest::newRow("UPI and card over, cash too") << 100.0 << "50" << "60" << "50" << invalid << kChangeOnlyInCash;
        // A negative due pre-fills a negative amount, which the sign rule refuses. With zeros
        // instead, 0 is above -52 and the change rule refuses, so such a due cannot be confirmed
        // either way.
        QTest::newRow("negative due as pre-filled") << -52.50 << "-52" << "0" << "0" << invalid << negative;
        QTest::newRow("negative due, nothing typed") << -52.50 << "0" << "0" << "0" << invalid << kChangeOnlyInCash;
        QTest::newRow("99999999.95 against 100000000") << 100000000.0 << "99999999.95" << "0" << "0"
                                                       << QStringLiteral("Incomplete Payment")
                                                       << "Total paid is less than the Grand Total (" + kRupee + "100000000).";
        QTest::newRow("12345678 against 12345678.01") << 12345678.01 << "12345678" << "0" << "0"
                                                      << QStringLiteral("Incomplete Payment")
                                                      << "Total paid is less than the Grand Total (" + kRupee + "12345679).";
    }
    void confirm_refuses()
    {
        QFETCH(double, total);
        QFETCH(QString, cash);
        QFETCH(QString, upi);
        QFETCH(QString, card);
        QFETCH(QString, title);
        QFETCH(QString, text);
        auto dialog = dialog_with(total, cash, upi, card);
        SeenMessageBox seen;
        close_next_message_box(&seen);
        QTest::mouseClick(button(*dialog, "confirm"), Qt::LeftButton);
        QVERIFY(seen.seen);
        QCOMPARE(seen.title, title);
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->is_confirmed);
        // 0 and not -999: the methods stay listed after a refusal, with nothing against them.
        QCOMPARE(amount(*dialog, "Cash"), 0.0);
        QCOMPARE(amount(*dialog, "UPI"), 0.0);
        QCOMPARE(amount(*dialog, "Card"), 0.0);
    }

    // A refusal must leave no trace that spoils the next try. First 120 by card exceeds 105; then
    // 100 by card and 10 in cash make 110, so 5 goes back and cash is recorded as 5.
    void corrected_after_a_refusal_confirms()
    {
        auto dialog = dialog_with(104.20, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("120"));
        SeenMessageBox seen;
        close_next_message_box(&seen);
        QTest::mouseClick(button(*dialog, "confirm"), Qt::LeftButton);
        QCOMPARE(seen.text, kChangeOnlyInCash);
        type_into(dialog->card_input, QStringLiteral("100"));
        type_into(dialog->cash_input, QStringLiteral("10"));
        QCOMPARE(dialog->status_label->text(), QStringLiteral("Change to Return: ") + kRupee + "5");
        QTest::mouseClick(button(*dialog, "confirm"), Qt::LeftButton);
        QVERIFY(dialog->is_confirmed);
        QCOMPARE(amount(*dialog, "Cash"), 5.0);
        QCOMPARE(amount(*dialog, "Card"), 100.0);
    }

    // The caller's view: exec() returns, and the result and the map say what happened.
    void cancel_escape_and_close_leave_nothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close button") << "close";
    }
    void cancel_escape_and_close_leave_nothing()
    {
        QFETCH(QString, how);
        // Not shown by hand: exec() shows the dialog and blocks, so the answer has to be armed
        // before it.
        PaymentDialog dialog(nullptr, 104.20);
        on_next_modal([how](QWidget *modal) {
            auto *d = qobject_cast<PaymentDialog *>(modal);
            // An amount that Confirm would record as 105, so the zeros below prove that leaving
            // drops what was typed.
            type_into(d->cash_input, QStringLiteral("200"));
            if (how == QLatin1String("cancel"))
                QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
            else if (how == QLatin1String("escape"))
                QTest::keyClick(d->cash_input, Qt::Key_Escape);
            else
                d->close();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(!dialog.is_confirmed);
        QCOMPARE(dialog.payments.entries().size(), size_t(3));
        QCOMPARE(amount(dialog, "Cash"), 0.0);
        QCOMPARE(amount(dialog, "UPI"), 0.0);
        QCOMPARE(amount(dialog, "Card"), 0.0);
    }

    void return_in_a_field_confirms()
    {
        PaymentDialog dialog(nullptr, 104.20);
        on_next_modal([](QWidget *modal) {
            auto *d = qobject_cast<PaymentDialog *>(modal);
            // The pre-filled cash is left alone, so Return by itself takes the whole due of 105 in
            // cash.
            QTest::keyClick(d->cash_input, Qt::Key_Return);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(dialog.is_confirmed);
        QCOMPARE(amount(dialog, "Cash"), 105.0);
    }

    // A split payment with change, as the operator sees it; written where the screenshot
    // script asks (TAVOLIX_SCREENSHOT_DIR), else into the temporary folder.
    void render_split_payment()
    {
        auto dialog = dialog_with(104.20, QStringLiteral("60"), QStringLiteral("50"), QStringLiteral("0"));
        QCOMPARE(dialog->status_label->text(), QStringLiteral("Change to Return: ") + kRupee + "5");
        const QImage image = dialog->grab().toImage();
        QCOMPARE(image.size(), QSize(400, 400));
        // The fallback applies when the variable is unset. Set but empty, it gives an empty name,
        // which QDir takes as the current directory.
        const QString out_dir = qEnvironmentVariable("TAVOLIX_SCREENSHOT_DIR", QDir::tempPath());
        QVERIFY(image.save(QDir(out_dir).filePath(QStringLiteral("payment_dialog.png"))));
    }
};

// Supplies main() with the QApplication that widgets need. The .moc include follows because the
// class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestPaymentDialog)
#include "test_payment_dialog.moc"
