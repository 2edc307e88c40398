// The kitchen's own window (tavolix --kitchen), on Qt's offscreen platform: a sale
// stored by another process arrives within a second and a half, the bar and the
// kitchen each finish their part, ages turn amber and red, notes stay plain text, and
// the window is made for fingers: big buttons, no closing by Escape, a question first.
#include "database/db.h"
#include "services/kitchen_service.h"
#include "services/kitchen_stations.h"
#include "support/drawn_look.h"
#include "support/kitchen_fixtures.h"
#include "support/order_fixtures.h"
#include "support/test_env.h"
#include "support/widget_test.h"
#include "ui/category_dialog.h"
#include "ui/kitchen_chime.h"
#include "ui/kitchen_recall_dialog.h"
#include "ui/kitchen_window.h"
#include "ui/settings_kitchen_group.h"
#include "ui/settings_screen.h"
#include "utils/clock.h"
#include "utils/settings_manager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

namespace {

// The cards in the order of the grid's items. Call it again after a reload instead of keeping the
// list, since a card that has gone leaves its pointer behind.
QList<QFrame *> cards_of(KitchenWindow &window)
{
    QList<QFrame *> out;
    QGridLayout *grid = window.kitchen_screen()->grid_layout();
    for (int i = 0; i < grid->count(); ++i)
        out << qobject_cast<QFrame *>(grid->itemAt(i)->widget());
    return out;
}

// Accepts a null card and gives null when no such label exists, so the caller can check once at
// the end.
QLabel *label_named(QWidget *card, const QString &object_name)
{
    return card ? card->findChild<QLabel *>(object_name) : nullptr;
}

QStringList texts_of(QWidget *card, const QString &object_name)
{
    QStringList out;
    // Labels can hold zero-width spaces (U+200B) as places to break a line. They are taken out of
    // the copy so that texts compare as typed; the label keeps them.
    for (QLabel *label : card->findChildren<QLabel *>(object_name))
        out << label->text().remove(QChar(0x200B));
    return out;
}

// Stores a paid sale from a process of its own, as a till on the same store does.
bool sale_from_another_till(const QString &type, const QString &note, const QStringList &products)
{
    QProcess till;
    // The path of this test's own store is handed over, so the other process writes where the
    // window under test reads.
    till.start(QStringLiteral(TAVOLIX_STORE_SALE), QStringList{engine().path(), type, note} + products);
    // A till that never started or ran past 30 seconds fails at the first condition. The exit code
    // means something only after a normal exit, so that is asked first.
    return till.waitForFinished(30000) && till.exitStatus() == QProcess::NormalExit && till.exitCode() == 0;
}

// The caller gives the time, as the age on the card is counted from it. No status is set here; the
// cards of these orders show up as Preparing.
Order pizza_and_coke(const QString &invoice, Timestamp at, const std::optional<QString> &note = std::nullopt)
{
    OrderSpec spec{invoice, at, vocab::kDineIn};
    spec.lines = {{QStringLiteral("Margherita Pizza"), 1, 180.0}, {QStringLiteral("Coke"), 2, 100.0}};
    spec.notes = note;
    return store_order(spec);
}

void save_shot(QWidget &widget, const QString &name)
{
    // Without the variable the function does nothing, so an ordinary run writes no pictures.
    const QString dir = qEnvironmentVariable("TAVOLIX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(50); // the layout settles as it does on a screen
    widget.grab().save(QDir(dir).filePath(name));
}

} // namespace

// Drives real windows by mouse and keyboard. A window acts at once on its own presses, but learns
// of changes made elsewhere from its poll timer, so those checks use the QTRY macros, which keep
// the event loop running until the condition holds or time is up. Message boxes and dialogs block
// the click that opens them; their answers are therefore always prepared beforehand.
class TestKitchenWindow : public WidgetTest
{
    Q_OBJECT

public:
    TestKitchenWindow() : WidgetTest(Start::Seeded) {}

private Q_SLOTS:
    void sale_of_another_process_shows_within_a_second_and_a_half()
    {
        // Empty options stand for the whole kitchen, without a station.
        KitchenWindow window({});
        window.show_full_screen();
        QVERIFY(window.isFullScreen());
        QVERIFY(cards_of(window).isEmpty());
        // Has to listen before the sale is made, or the signal of the first arrival could be
        // missed.
        QSignalSpy arrived(window.kitchen_screen(), &KitchenScreen::orders_arrived);

        QVERIFY(sale_from_another_till(vocab::kTakeAway, QStringLiteral("no onions"), {QStringLiteral("Veg Burger")}));
        // Started once the till process has ended, so its start-up time does not count towards the
        // limit.
        QElapsedTimer since_commit;
        since_commit.start();
        QTRY_VERIFY_WITH_TIMEOUT(cards_of(window).size() == 1, 1500);
        qInfo("shown %lld ms after the other process committed", static_cast<long long>(since_commit.elapsed()));
        QCOMPARE(arrived.size(), 1); // the chime's cue
        QFrame *card = cards_of(window).front();
        QCOMPARE(texts_of(card, QStringLiteral("OrderNote")), QStringList{"no onions"});
        QCOMPARE(texts_of(card, QStringLiteral("Age")), QStringList{"0 min"});
        // Marked as new for a few seconds, then no more.
        QFrame *mark = card->findChild<QFrame *>(QStringLiteral("FreshMark"));
        QVERIFY(mark && mark->isVisible());
        // The mark must go by itself; the 2500 ms on top leave room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(!mark->isVisible(), KitchenScreen::kFreshMarkMs + 2500);
        QCOMPARE(cards_of(window).front(), card); // nothing rebuilt meanwhile

        // The next sale arrives beside it; the first card stays the very same widget.
        QVERIFY(sale_from_another_till(vocab::kDelivery, QString(), {QStringLiteral("Coke")}));
        QTRY_VERIFY_WITH_TIMEOUT(cards_of(window).size() == 2, 1500);
        QCOMPARE(cards_of(window).front(), card);
        // One signal for each of the two sales: keeping the first card on screen does not announce
        // it again.
        QCOMPARE(arrived.size(), 2);
    }

    void bar_and_kitchen_each_finish_their_part()
    {
        set_station(QStringLiteral("Pizza"), QStringLiteral("Kitchen"));
        set_station(QStringLiteral("Drinks"), QStringLiteral("Bar"));
        const Order order = pizza_and_coke(QStringLiteral("INV-7"), Clock::now_utc());
        // Three kitchen screens on one store at once.
        KitchenWindow whole({});
        // The options are given by position: the station comes first, and the true at the end
        // mutes the chime, as checked below.
        KitchenWindow bar({QStringLiteral("Bar"), 0, true});
        KitchenWindow kitchen({QStringLiteral("Kitchen"), 0, true});
        for (KitchenWindow *window : {&whole, &bar, &kitchen})
            window->show_full_screen();
        QCOMPARE(bar.windowTitle(), QStringLiteral("Tavolix Kitchen: Bar"));
        QVERIFY(!bar.chime()->audible()); // --mute

        QCOMPARE(cards_of(bar).size(), 1);
        // The label's text is markup with the quantity in bold, so the tags are part of what is
        // compared.
        QCOMPARE(texts_of(cards_of(bar).front(), QStringLiteral("Line")), QStringList{"<b>2 x</b> Coke"});
        QCOMPARE(texts_of(cards_of(kitchen).front(), QStringLiteral("Line")), QStringList{"<b>1 x</b> Margherita Pizza"});
        QCOMPARE(texts_of(cards_of(whole).front(), QStringLiteral("Part")), (QStringList{"Bar: Preparing", "Kitchen: Preparing"}));
        save_shot(whole, QStringLiteral("kitchen_window.png"));
        save_shot(bar, QStringLiteral("kitchen_window_bar.png"));

        // The pressing window reloads within the click, so the next check needs no waiting. The
        // whole-kitchen window hears of it only at its next poll, hence the QTRY after it.
        QTest::mouseClick(button_named(cards_of(bar).front(), QStringLiteral("Mark Ready")), Qt::LeftButton);
        QVERIFY(cards_of(bar).isEmpty());
        // The card is looked up afresh on each try, because the reload may replace the widget.
        QTRY_COMPARE_WITH_TIMEOUT(texts_of(cards_of(whole).front(), QStringLiteral("Part")),
                                  (QStringList{"Bar: Ready", "Kitchen: Preparing"}), 1500);
        QCOMPARE(stored_order(order.id)->status, vocab::kPreparing);

        // The second and last part: now the order itself becomes Ready and leaves the
        // whole-kitchen screen too.
        QTest::mouseClick(button_named(cards_of(kitchen).front(), QStringLiteral("Mark Ready")), Qt::LeftButton);
        QCOMPARE(stored_order(order.id)->status, vocab::kReady);
        QTRY_VERIFY_WITH_TIMEOUT(cards_of(whole).isEmpty(), 1500);
    }

    void press_on_a_card_another_screen_moved_on_reloads_it()
    {
        set_station(QStringLiteral("Drinks"), QStringLiteral("Bar"));
        const Order order = pizza_and_coke(QStringLiteral("INV-8"), Clock::now_utc());
        KitchenWindow bar({QStringLiteral("Bar"), 0, true});
        bar.show_full_screen();
        // Found before the order changes, as the cook's finger would be on a button that is
        // already out of date.
        QPushButton *press = button_named(cards_of(bar).front(), QStringLiteral("Mark Ready"));
        // With the timer running, the bar might notice the change and drop the card before the
        // press. Stopped, it also proves that the reload below comes from the press itself.
        bar.kitchen_screen()->poll_timer()->stop(); // the screen has not looked yet
        QVERIFY(KitchenService::advance_order_status(order.id, vocab::kPreparing)); // the whole kitchen finished it
        QTest::mouseClick(press, Qt::LeftButton);
        QCOMPARE(stored_order(order.id)->status, vocab::kReady);
        QVERIFY(cards_of(bar).isEmpty());
        Session session = SessionLocal();
        // The late press is refused as a whole: the card goes, and no part of the bar is recorded
        // for an order already finished.
        QCOMPARE(session.select_rows(QStringLiteral("SELECT COUNT(*) FROM kitchen_station_parts")).front().value(0).toInt(), 0);
    }

    void age_turns_amber_then_red_data()
    {
        QTest::addColumn<QString>("warn_setting"); // empty: no row
        QTest::addColumn<QString>("late_setting");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("look");
        // Without settings the limits are 10 and 20 minutes, and each limit belongs to the later
        // look: 9 is still fresh, 10 is amber, 20 is red.
        QTest::newRow("fresh") << "" << "" << 4 << "4 min" << "fresh";
        QTest::newRow("just below amber") << "" << "" << 9 << "9 min" << "fresh";
        QTest::newRow("amber at 10") << "" << "" << 10 << "10 min" << "warn";
        QTest::newRow("red at 20") << "" << "" << 20 << "20 min" << "late";
        // With limits of 5 and 8, 6 minutes is amber and 8 is red, although both would be fresh by
        // the defaults.
        QTest::newRow("own times, amber") << "5" << "8" << 6 << "6 min" << "warn";
        QTest::newRow("own times, red") << "5" << "8" << 8 << "8 min" << "late";
        // A text that is no number falls back to the default of 10, so 12 minutes is amber.
        QTest::newRow("unreadable setting") << "soon" << "" << 12 << "12 min" << "warn";
    }
    void age_turns_amber_then_red()
    {
        QFETCH(QString, warn_setting);
        QFETCH(QString, late_setting);
        QFETCH(int, minutes);
        QFETCH(QString, text);
        QFETCH(QString, look);
        {
            Session session = SessionLocal();
            // An empty column writes no row at all, which is how the defaults get tested. The rows
            // are committed before the window is built and reads them.
            if (!warn_setting.isEmpty())
                settings::upsert(session, QStringLiteral("kitchen_warn_minutes"), warn_setting);
            if (!late_setting.isEmpty())
                settings::upsert(session, QStringLiteral("kitchen_late_minutes"), late_setting);
            session.commit();
        }
        const Timestamp paid = minutes_after_base(0);
        // The extra 30 seconds show that minutes are rounded down: 9 minutes and 30 seconds read
        // "9 min" and stay fresh. They also keep the age clear of the minute's edge.
        qint64 now = paid.usec + qint64(minutes) * 60 * 1000000 + 30 * 1000000;
        // Set before the window exists, so the first drawing already uses this time. The lambda
        // reads now by reference, and the step further down moves it on.
        ScopedClockOverride clock([&now] { return Timestamp{now}; });
        pizza_and_coke(QStringLiteral("INV-9"), paid);
        KitchenWindow window({});
        window.show_full_screen();
        QLabel *age = label_named(cards_of(window).front(), QStringLiteral("Age"));
        QCOMPARE(age->text(), text);
        // The look is a dynamic property on the label; the check of the drawn colour below shows
        // that the style really follows it.
        QCOMPARE(age->property("age").toString(), look);
        // A fresh age has no colour of its own to look for, so the drawing check is skipped.
        const QString colour = look == QLatin1String("warn") ? QStringLiteral("#F39C12")
                               : look == QLatin1String("late") ? QStringLiteral("#E74C3C")
                                                               : QString();
        if (!colour.isEmpty()) {
            QString why;
            QVERIFY2(drawn_with(age, QStringLiteral("background-color: %1").arg(colour), &why), qPrintable(why));
        }
        // A minute later the age moves on at the next check, without a reload.
        QFrame *card = cards_of(window).front();
        now += 60 * qint64(1000000);
        // Only the overridden clock jumps by a minute. The window's timer runs in real time and
        // gets up to 2 seconds to notice.
        QTRY_COMPARE_WITH_TIMEOUT(age->text(), QStringLiteral("%1 min").arg(minutes + 1), 2000);
        QCOMPARE(cards_of(window).front(), card);
    }

    void note_shows_as_plain_text_wrapped_within_the_card()
    {
        // Brings together what could break the layout: markup, line breaks, a run of 300 letters
        // with no place to wrap, and a long sentence.
        const QString note = kMarkupName + QStringLiteral("\nno onions\n") + QString(300, QLatin1Char('x')) +
                             QStringLiteral(" extra spicy please, the guest is allergic to peanuts and cashews");
        pizza_and_coke(QStringLiteral("INV-10"), Clock::now_utc(), note);
        KitchenWindow window({});
        window.show_full_screen();
        QFrame *card = cards_of(window).front();
        QLabel *shown = label_named(card, QStringLiteral("OrderNote"));
        QVERIFY(shown);
        QCOMPARE(shown->textFormat(), Qt::PlainText);
        // Apart from the zero-width spaces added for wrapping, the note must be there in full,
        // with its markup and line breaks as typed.
        QCOMPARE(shown->text().remove(QChar(0x200B)), note);
        QVERIFY(shown->wordWrap());
        // The long run has to break inside the card: the label must stay at least 30 pixels
        // narrower than the card.
        QVERIFY(shown->width() <= card->width() - 30);
        QVERIFY(!drawn_in(card, QColor(0xFF, 0, 0))); // the markup is not drawn as markup
        QString why;
        QVERIFY2(drawn_with(shown, QStringLiteral("background-color: #FFF3CD"), &why), qPrintable(why));
    }

    void made_for_a_touch_screen_and_closed_only_on_purpose()
    {
        pizza_and_coke(QStringLiteral("INV-11"), Clock::now_utc());
        KitchenWindow window({});
        window.show_full_screen();
        const QList<QPushButton *> buttons = window.findChildren<QPushButton *>();
        QVERIFY(buttons.size() >= 4); // Recall, Refresh, Exit, Mark Ready
        for (QPushButton *button : buttons) {
            QVERIFY2(button->height() >= 48, qPrintable(button->text()));
            // A button may do without an accessible name, and then the comparison is trivially
            // true. If it has one, it must be the text on the button.
            QCOMPARE(button->accessibleName().isEmpty() ? button->text() : button->accessibleName(), button->text());
        }

        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(window.isVisible());

        SeenMessageBox asked;
        // Set up before the click, since the click returns only when the box has been answered.
        on_next_message_box([&asked](QMessageBox *box) {
            record_box(box, &asked);
            for (QAbstractButton *button : box->buttons())
                if (!(button->height() >= 48))
                    asked.text += QStringLiteral(" [small button]");
            box->button(QMessageBox::No)->click();
        });
        QTest::mouseClick(button_named(&window, QStringLiteral("Exit")), Qt::LeftButton);
        QVERIFY(asked.seen);
        QCOMPARE(asked.title, QStringLiteral("Confirm Exit"));
        QCOMPARE(asked.text, QStringLiteral("Close the kitchen display?"));
        // "No" keeps the window open.
        QVERIFY(window.isVisible());

        // close() asks the same question as the Exit button, so the window system cannot skip it
        // either; "Yes" lets the window go.
        on_next_message_box([](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
    }

    void recall_sets_a_ready_order_back_to_preparing()
    {
        const Order done = pizza_and_coke(QStringLiteral("INV-12"), Clock::now_utc());
        // Finished before the window opens, so it starts without cards and the one at the end can
        // only come from the recall.
        QVERIFY(KitchenService::advance_order_status(done.id, vocab::kPreparing));
        KitchenWindow window({});
        window.show_full_screen();
        QVERIFY(cards_of(window).isEmpty());
        QStringList offered;
        on_next_modal([&offered](QWidget *modal) {
            auto *dialog = qobject_cast<KitchenRecallDialog *>(modal);
            // Any other modal is closed, or the click below would never return and the test would
            // hang.
            if (!dialog) {
                modal->close();
                return;
            }
            // Title, button texts and a note on each button under 48 pixels go into one list, so
            // the single comparison below checks wording, order and size.
            offered << dialog->windowTitle();
            for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                offered << button->text();
                if (button->height() < 48)
                    offered << QStringLiteral("too small");
            }
            QTest::mouseClick(button_named(dialog, QStringLiteral("#INV-12 (Ready 0 min ago)")), Qt::LeftButton);
        });
        // Blocks until the handler above has picked the order in the dialog.
        QTest::mouseClick(button_named(&window, QStringLiteral("Recall")), Qt::LeftButton);
        QCOMPARE(offered, (QStringList{"Recall", "#INV-12 (Ready 0 min ago)", "Cancel"}));
        QCOMPARE(stored_order(done.id)->status, vocab::kPreparing);
        // No waiting: the window that recalled the order reloads at once.
        QCOMPARE(cards_of(window).size(), 1);
    }

    void settings_page_keeps_the_kitchen_times()
    {
        SettingsScreen screen;
        screen.show();
        QCOMPARE(screen.kitchen_group->title(), QStringLiteral("Kitchen Display"));
        // Nothing has been saved yet, so the page shows the defaults of 10 and 20 minutes.
        QCOMPARE(screen.kitchen_group->warn_minutes->value(), 10);
        QCOMPARE(screen.kitchen_group->late_minutes->value(), 20);
        screen.kitchen_group->warn_minutes->setValue(7);
        screen.kitchen_group->late_minutes->setValue(15);
        SeenMessageBox seen;
        // The message after saving is modal, so its closing is arranged before each press on Save
        // Settings.
        close_next_message_box(&seen);
        QTest::mouseClick(button_named(&screen, QStringLiteral("Save Settings")), Qt::LeftButton);
        QCOMPARE(seen.title, QStringLiteral("Success"));
        QCOMPARE(settings::read(QStringLiteral("kitchen_warn_minutes"), QString()), QStringLiteral("7"));
        QCOMPARE(settings::read(QStringLiteral("kitchen_late_minutes"), QString()), QStringLiteral("15"));

        // Red before amber is refused, and nothing is stored.
        screen.kitchen_group->late_minutes->setValue(5);
        close_next_message_box(&seen);
        QTest::mouseClick(button_named(&screen, QStringLiteral("Save Settings")), Qt::LeftButton);
        QCOMPARE(seen.title, QStringLiteral("Invalid Input"));
        QCOMPARE(settings::read(QStringLiteral("kitchen_late_minutes"), QString()), QStringLiteral("15"));
        // Hiding and showing makes the page read the settings again: the refused 5 gives way to
        // the stored 15.
        screen.hide();
        screen.show();
        QCOMPARE(screen.kitchen_group->late_minutes->value(), 15);
    }

    void category_form_sets_and_clears_the_station()
    {
        const qint64 drinks = category_id(QStringLiteral("Drinks"));
        // The order of the two rounds matters: the first stores "Bar" from a text with spaces
        // around it, the second empties the field and so has a station to clear.
        for (const QString &typed : {QStringLiteral("  Bar "), QString()}) {
            CategoryDialog dialog(nullptr, drinks);
            QCOMPARE(dialog.station_input->accessibleName(), QStringLiteral("Station"));
            type_into(dialog.station_input, typed);
            QTest::mouseClick(button_named(&dialog, QStringLiteral("Save")), Qt::LeftButton);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            Session session = SessionLocal();
            // A category without a station reads as empty text, so one comparison serves both
            // rounds.
            QCOMPARE(KitchenStations::station_of(session, drinks), typed.trimmed());
            // A second dialog on the same category shows that the form fills itself from the
            // store, not from what was typed in the first.
            CategoryDialog again(nullptr, drinks);
            QCOMPARE(again.station_input->text(), typed.trimmed());
        }
    }
};

// Starts a full widget application, which the windows and dialogs above need.
QTEST_MAIN(TestKitchenWindow)
#include "test_kitchen_window.moc"
