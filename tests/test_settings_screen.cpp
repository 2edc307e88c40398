// The settings page, driven as the operator does: the four fields, "Save Settings", and
// where the saved values show in the main window.

#include "database/db.h"
#include "support/order_fixtures.h"
#include "support/setting_rows.h"
#include "support/test_env.h"
#include "support/widget_test.h"
#include "ui/main_window.h"
#include "ui/orders_screen.h"
#include "ui/pos_screen.h"
#include "ui/reports_screen.h"
#include "ui/settings_screen.h"
#include "ui/widgets/product_card.h"
#include "utils/constants.h"
#include "utils/settings_manager.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <optional>

// Checks the settings page alone and inside the main window: it types into the fields, presses the
// save button and compares the message box, the stored rows and the widgets that depend on them.
// Cases about defaults, storing and validation build a SettingsScreen directly. Those about the
// sidebar, amounts, page changes and a failing store call open_window() first, because press_alt()
// and settings_page() work on the window it creates. One further case measures the layout, and
// another renders a picture on request.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

using Rows = QMap<QString, std::optional<QString>>;

// Every settings row as stored: key to value (none for NULL).
Rows stored_rows()
{
    Session session = SessionLocal();
    Rows rows;
    // The optional is kept, so NULL and empty text stay different. A missing key also reads as
    // none through value(), so only contains() tells a missing row from a NULL one.
    for (const Setting &s : session.query<Setting>().all())
        rows.insert(s.key, s.value);
    return rows;
}

QPushButton *save_button(QWidget *screen)
{
    for (QPushButton *b : screen->findChildren<QPushButton *>())
        if (b->text() == QLatin1String("Save Settings"))
            return b;
    return nullptr;
}

// The order is shop name, printer, GST, currency symbol; the expected lists in the cases rely on
// it.
QStringList field_texts(const SettingsScreen &screen)
{
    return {screen.shop_name->text(), screen.printer_name->text(), screen.gst_pct->text(),
            screen.currency_symbol->text()};
}

// Presses "Save Settings" and answers the box that follows.
SeenMessageBox save(SettingsScreen &screen)
{
    SeenMessageBox seen;
    // Set up before the click, because a modal box holds mouseClick until it is closed. When the
    // click returns, seen is filled in.
    close_next_message_box(&seen, 1000);
    QTest::mouseClick(save_button(&screen), Qt::LeftButton);
    return seen;
}


// Gives the first user with the administrator role, or none if the store has no such user;
// open_window() hands the result to MainWindow as it is.
std::optional<User> admin_account()
{
    Session session = SessionLocal();
    return session.query<User>().where(QStringLiteral("role"), vocab::kAdministrator).first();
}

} // namespace

class TestSettingsScreen : public WidgetTest
{
    Q_OBJECT

public:
    TestSettingsScreen() : WidgetTest(Start::Seeded) {}

private:
    // Null until open_window() runs. The pages that the cases look up belong to this window, so
    // pointers to them end with it.
    std::unique_ptr<MainWindow> window;

    MainWindow &open_window()
    {
        window = std::make_unique<MainWindow>(admin_account());
        window->activateWindow();
        MainWindow *shown = window.get();
        // Activation is only a request to the window system, so the event loop has to run until it
        // is granted. A timeout gives a warning and the case goes on; QVERIFY could not stand
        // here, since it expands to a plain return and this function returns a reference.
        if (!QTest::qWaitFor([shown]() { return QApplication::activeWindow() == shown; }))
            qWarning("main window did not become active");
        return *window;
    }

    // Needs an open window. The page stays owned by it, and the result is null if the entry is
    // missing or of another type.
    SettingsScreen *settings_page() const
    {
        return qobject_cast<SettingsScreen *>(window->screens.value(QStringLiteral("settings")));
    }

    // A sidebar shortcut, with the main window active again (after a message box).
    void press_alt(Qt::Key key)
    {
        // Window shortcuts fire only in the active window, and a message box that was just closed
        // may have left none active.
        window->activateWindow();
        MainWindow *shown = window.get();
        if (!QTest::qWaitFor([shown]() { return QApplication::activeWindow() == shown; }))
            qWarning("main window did not become active");
        QTest::keyClick(window.get(), key, Qt::AltModifier);
    }

    // Alt+S, as the operator reaches the page.
    SettingsScreen &go_to_settings()
    {
        press_alt(Qt::Key_S);
        return *settings_page();
    }

private Q_SLOTS:
    // Qt Test calls this after every test function and every data row, also after a failed one, so
    // no window lives on into the next case.
    void cleanup() { window.reset(); }

    // A fresh store has rows for the shop name and GST only; the form shows the page's
    // defaults for the other two, and the first save stores them.
    void a_fresh_store_shows_the_defaults_and_the_first_save_stores_them()
    {
        // contains() is used because value() would give none both for a missing row and for a NULL
        // one.
        QCOMPARE(stored_rows().contains(QStringLiteral("printer_name")), false);
        QCOMPARE(stored_rows().contains(QStringLiteral("currency_symbol")), false);
        SettingsScreen screen;
        screen.show();
        QCOMPARE(field_texts(screen), (QStringList{"Tavolix", "POS-58", "5", "\u20B9"}));
        QCOMPARE(screen.shop_name->accessibleName(), QStringLiteral("Shop Name"));
        QCOMPARE(screen.gst_pct->accessibleName(), QStringLiteral("GST Percentage (%)"));
        // findChild returns the first group box it meets, so this also expects the general group
        // to come before the page's other groups.
        QCOMPARE(screen.findChild<QGroupBox *>()->title(), QStringLiteral("General Configuration"));
        QCOMPARE(save_button(&screen)->size(), QSize(150, 40));

        const SeenMessageBox seen = save(screen);
        QCOMPARE(seen.title, QStringLiteral("Success"));
        QCOMPARE(seen.icon, QMessageBox::Information);
        QCOMPARE(seen.text, QStringLiteral("Settings saved successfully!"));
        const Rows rows = stored_rows();
        QCOMPARE(rows.value(QStringLiteral("restaurant_name")), std::optional<QString>(QStringLiteral("Tavolix")));
        QCOMPARE(rows.value(QStringLiteral("printer_name")), std::optional<QString>(QStringLiteral("POS-58")));
        QCOMPARE(rows.value(QStringLiteral("gst_percentage")), std::optional<QString>(QStringLiteral("5")));
        QCOMPARE(rows.value(QStringLiteral("currency_symbol")), std::optional<QString>(QStringLiteral("\u20B9")));
        // This key is not one of the four fields, yet its row is expected after the save too.
        QCOMPARE(rows.value(QStringLiteral("invoice_prefix")), std::optional<QString>(QStringLiteral("INV-")));
        QVERIFY(nothing_holds_the_file());
    }

    void shows_what_is_stored_data()
    {
        // An optional can be a column type, and be fetched again, only because it is declared as a
        // metatype at the top.
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a value") << std::optional<QString>(QStringLiteral("Thermal-80")) << "Thermal-80";
        // This optional holds a value, an empty string, and so differs from the none in the last
        // row: stored empty text is shown as empty and does not fall back to the default.
        QTest::newRow("empty text") << std::optional<QString>(QString()) << "";
        QTest::newRow("markup characters") << std::optional<QString>(QStringLiteral("<b>EPSON</b> & co")) << "<b>EPSON</b> & co";
        QTest::newRow("no row") << std::optional<QString>() << "POS-58";
    }

    void shows_what_is_stored()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, shown);
        store_setting_row(QStringLiteral("printer_name"), stored);
        store_setting_row(QStringLiteral("currency_symbol"), stored ? stored : std::nullopt);
        SettingsScreen screen;
        screen.show();
        QCOMPARE(screen.printer_name->text(), shown);
        // Both rows got the same value, so "Thermal-80" is expected in both fields; only without a
        // row do they part, into POS-58 and the rupee sign.
        QCOMPARE(screen.currency_symbol->text(), stored ? shown : QStringLiteral("\u20B9"));
    }

    // The values are stored exactly as typed, all four together.
    void stores_the_four_fields_as_typed()
    {
        SettingsScreen screen;
        screen.show();
        // The spaces at both ends show whether the text is trimmed on its way to the store.
        type_into(screen.shop_name, QStringLiteral("  Curry & Co  "));
        type_into(screen.printer_name, QString());
        type_into(screen.gst_pct, QStringLiteral("12.5"));
        type_into(screen.currency_symbol, QStringLiteral("Rs."));
        QCOMPARE(save(screen).title, QStringLiteral("Success"));
        const Rows rows = stored_rows();
        QCOMPARE(rows.value(QStringLiteral("restaurant_name")), std::optional<QString>(QStringLiteral("  Curry & Co  ")));
        // The expected optional holds an empty string, so a cleared field has to leave a row with
        // empty text; a missing or NULL row would fail here.
        QCOMPARE(rows.value(QStringLiteral("printer_name")), std::optional<QString>(QString()));
        QCOMPARE(rows.value(QStringLiteral("gst_percentage")), std::optional<QString>(QStringLiteral("12.5")));
        QCOMPARE(rows.value(QStringLiteral("currency_symbol")), std::optional<QString>(QStringLiteral("Rs.")));
        // The symbol is read through the function that other code calls, so the save has to reach
        // that reader as well as the table.
        QCOMPARE(get_currency_symbol(), QStringLiteral("Rs."));
    }

    void gst_percentage_rule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("whole number") << "18" << true;
        QTest::newRow("decimal") << "12.5" << true;
        // Zero and one hundred are both inside the range; -1 and 100.01 below lie just outside it.
        QTest::newRow("zero") << "0" << true;
        QTest::newRow("one hundred") << "100" << true;
        QTest::newRow("letters") << "five" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("negative") << "-1" << false;
        QTest::newRow("above one hundred") << "100.01" << false;
        // A double ends near 1.8e308, so this text has the form of a number but no finite value.
        QTest::newRow("too large for a number") << "1e400" << false;
        // The whole text has to be a number; a leading 5 with something after it is not enough.
        QTest::newRow("percent sign") << "5%" << false;
    }

    // Every sale computes with this number: a text it cannot use is refused, and nothing
    // of the form is stored.
    void gst_percentage_rule()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        SettingsScreen screen;
        screen.show();
        // A valid change beside the GST text: if a refused save stored part of the form, this name
        // would show up in the rows.
        type_into(screen.shop_name, QStringLiteral("New Name"));
        type_into(screen.gst_pct, typed);
        // Taken after typing and before the press, so any difference later comes from the save.
        const Rows before = stored_rows();
        const SeenMessageBox seen = save(screen);
        if (accepted) {
            QCOMPARE(seen.title, QStringLiteral("Success"));
            // The row has to hold the typed text itself, "12.5" or "0", and not a reformatted
            // number.
            QCOMPARE(stored_rows().value(QStringLiteral("gst_percentage")), std::optional<QString>(typed));
            return;
        }
        QCOMPARE(seen.title, QStringLiteral("Invalid Input"));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.text, QStringLiteral("GST percentage must be a number from 0 to 100."));
        QCOMPARE(stored_rows(), before);
        QCOMPARE(screen.gst_pct->text(), typed); // left for the operator to mend
    }

    // A failing store: the operator sees its reason instead of the success box, nothing
    // is changed, and no session is left open.
    void a_failed_save_is_reported()
    {
        SKIP_ON_SERVER_STORE("refuses the write with an SQLite trigger");
        {
            // The block closes this session before the window and the page use the store.
            Session session = SessionLocal();
            // The trigger refuses inserts but not updates. A fresh store lacks the rows for the
            // printer and the currency symbol, so the save has to insert and fails there. ABORT
            // undoes only the failing statement and leaves the transaction open, so updates made
            // earlier in the same save are gone only if the page rolls back.
            session.execute_now(QStringLiteral("CREATE TRIGGER refuse_settings BEFORE INSERT ON settings "
                                               "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
        }
        const Rows before = stored_rows();
        open_window();
        SettingsScreen &screen = go_to_settings();
        type_into(screen.shop_name, QStringLiteral("Curry House"));
        type_into(screen.currency_symbol, QStringLiteral("$"));
        const SeenMessageBox seen = save(screen);
        QCOMPARE(seen.title, QStringLiteral("Database Error"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.text, QStringLiteral("disk I/O error"));
        QCOMPARE(stored_rows(), before); // the shop name's update went back with the rest
        QVERIFY(nothing_holds_the_file());
        // The new name and symbol must not reach the window or the symbol's reader either, since
        // neither was stored.
        QCOMPARE(window->shop_title->text(), QStringLiteral("Tavolix"));
        QCOMPARE(get_currency_symbol(), QStringLiteral("\u20B9"));
    }

    void the_sidebar_shows_the_new_name_at_once_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a name") << "Curry House";
        QTest::newRow("markup characters") << "<b>Curry</b> & Grill";
        // An empty name is shown as empty, with no default put in its place.
        QTest::newRow("empty") << "";
    }

    void the_sidebar_shows_the_new_name_at_once()
    {
        QFETCH(QString, name);
        open_window();
        SettingsScreen &screen = go_to_settings();
        QVERIFY(screen.isVisible());
        type_into(screen.shop_name, name);
        QCOMPARE(save(screen).title, QStringLiteral("Success"));
        // Checked right after the save, with no page change in between that could have refreshed
        // the label.
        QCOMPARE(window->shop_title->text(), name);
        // The seeded shop has this name too, but the window title stays when the shop name
        // changes.
        QCOMPARE(window->windowTitle(), QStringLiteral("Tavolix"));
    }

    // A new symbol shows in the next amounts, without a restart; the two column headers
    // built at start keep the symbol they were built with.
    void a_new_currency_symbol_shows_in_the_next_amounts()
    {
        // Stored before the window opens, so that the orders table has a row 0 to look at.
        store_order({QStringLiteral("INV-1"), utc_at(2026, 3, 9, 12, 0)});
        open_window();
        auto *orders = qobject_cast<OrdersScreen *>(window->screens.value(QStringLiteral("orders")));
        auto *pos = qobject_cast<POSScreen *>(window->screens.value(QStringLiteral("pos")));
        const QString orders_header = orders->table()->horizontalHeaderItem(5)->text();
        QCOMPARE(orders_header, QStringLiteral("Total (\u20B9)"));

        SettingsScreen &screen = go_to_settings();
        type_into(screen.currency_symbol, QStringLiteral("$"));
        QCOMPARE(save(screen).title, QStringLiteral("Success"));

        press_alt(Qt::Key_P);
        QVERIFY(pos->isVisible());
        QVERIFY(!pos->product_cards().isEmpty());
        ProductCard *card = pos->product_cards().first();
        // The click puts a product in the cart. Its price depends on the seeded data, so the next
        // checks look only at the leading symbol.
        QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, card->rect().center());
        QVERIFY2(pos->total_label->text().startsWith(QLatin1Char('$')), qPrintable(pos->total_label->text()));
        QVERIFY2(pos->subtotal_label->text().startsWith(QLatin1Char('$')), qPrintable(pos->subtotal_label->text()));

        press_alt(Qt::Key_O);
        QCOMPARE(orders->table()->horizontalHeaderItem(5)->text(), QStringLiteral("Total (\u20B9)"));
        // The cell under the unchanged header carries the new symbol: the rows are written again
        // later, while the header text is not.
        QCOMPARE(orders->table()->item(0, 5)->text(), QStringLiteral("$0.00"));

        auto *reports = qobject_cast<ReportsScreen *>(window->screens.value(QStringLiteral("reports")));
        press_alt(Qt::Key_R);
        QTest::mouseClick(reports->btn_generate, Qt::LeftButton);
        // The order was stored with no amounts given, so the figure is zero and the symbol is what
        // matters.
        QCOMPARE(reports->lbl_total_revenue->text(), QStringLiteral("Total Revenue: $0.00"));
    }

    // What is typed but not saved is gone after a visit to another page.
    void unsaved_edits_are_dropped_by_another_page()
    {
        open_window();
        SettingsScreen &screen = go_to_settings();
        type_into(screen.shop_name, QStringLiteral("Not saved"));
        // Not a valid percentage, so this also shows that leaving the page neither checks nor
        // stores the fields.
        type_into(screen.gst_pct, QStringLiteral("abc"));
        press_alt(Qt::Key_R);
        press_alt(Qt::Key_S);
        // The reference still points to the same page object, so its fields must have been filled
        // again. The printer and the symbol have no rows yet and return to their defaults.
        QCOMPARE(field_texts(screen), (QStringList{"Tavolix", "POS-58", "5", "\u20B9"}));
    }

    // The groups read as one form: the fields of every group start at one line, whatever
    // the length of the group's own labels.
    void every_group_starts_its_fields_at_one_line()
    {
        SettingsScreen screen;
        screen.resize(1116, 700);
        screen.show();
        // Positions are final only once the window is shown and laid out; measured earlier, the
        // edges could all be equal by accident.
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QMap<QString, int> starts; // group title to the left edge of its fields
        for (QGroupBox *group : screen.findChildren<QGroupBox *>()) {
            auto *form = qobject_cast<QFormLayout *>(group->layout());
            // Each group box on the page has to use a form layout; one with another layout fails
            // here.
            QVERIFY(form);
            for (int row = 0; row < form->rowCount(); ++row) {
                QLayoutItem *label = form->itemAt(row, QFormLayout::LabelRole);
                QLayoutItem *field = form->itemAt(row, QFormLayout::FieldRole);
                // Rows that lack a label or a field, or whose field is a nested layout, have no
                // edge to measure. mapTo turns the edge into page coordinates, so groups can be
                // compared: a field at 140 in a group at 20 counts as 160. insert() replaces, so
                // the last measured row of a group stands for it.
                if (label && field && field->widget())
                    starts.insert(group->title(), field->widget()->mapTo(&screen, QPoint(0, 0)).x());
            }
        }
        // With one group or none the comparison below would pass without proving anything. Groups
        // are counted by title, so two with the same title would count once.
        QVERIFY2(starts.size() >= 4, qPrintable(starts.keys().join(QLatin1String(", "))));
        // values() follows the sorted key order, so edges.first() belongs to firstKey(), and the
        // failure message relies on that.
        const QList<int> edges = starts.values();
        for (const QString &title : starts.keys())
            QVERIFY2(starts.value(title) == edges.first(),
                     qPrintable(QStringLiteral("the fields of \"%1\" start at %2, those of \"%3\" at %4")
                                    .arg(title).arg(starts.value(title)).arg(starts.firstKey()).arg(edges.first())));
    }

    void render_screenshot()
    {
        // Runs only on request: without the variable the case is skipped and no file is written.
        const QString dir = qEnvironmentVariable("TAVOLIX_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("set TAVOLIX_SCREENSHOT_DIR to render the settings page");
        QWidget stack;
        // A style sheet passes down to child widgets, so this parent gives the page its background
        // and text colours without a main window.
        stack.setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                                .arg(QString::fromLatin1(COLORS.main_bg), QString::fromLatin1(COLORS.text_dark)));
        auto *layout = new QVBoxLayout(&stack);
        layout->setContentsMargins(0, 0, 0, 0);
        // The page and the layout are children of stack and are deleted with it at the end of the
        // case.
        layout->addWidget(new SettingsScreen(&stack));
        stack.resize(1116, 560);
        stack.show();
        // save() returns false when the file cannot be written, for example because the directory
        // does not exist, and the case then fails.
        QVERIFY(stack.grab().save(QDir(dir).filePath(QStringLiteral("settings.png"))));
    }
};

// Creates the QApplication that widgets need before any case runs.
QTEST_MAIN(TestSettingsScreen)
#include "test_settings_screen.moc"
