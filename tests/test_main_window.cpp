// The main window: sidebar entries and their two looks, the shortcuts, the stack of
// screens, the header search and clock, the shop name and the ways out of the program.

#include "ui/program_fonts.h"
#include "support/setting_rows.h"
#include "support/test_env.h"

#include "database/db.h"
#include "services/backup_service.h"
#include "ui/backup_notice.h"
#include "ui/clock_label.h"
#include "ui/customers_screen.h"
#include "ui/inventory_screen.h"
#include "ui/kitchen_screen.h"
#include "ui/main_window.h"
#include "ui/menu_management.h"
#include "ui/orders_screen.h"
#include "ui/pos_screen.h"
#include "ui/reports_screen.h"
#include "ui/settings_screen.h"
#include "utils/clock.h"
#include "utils/constants.h"
#include "utils/settings_manager.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

#include <ctime>
#include <memory>

namespace {

// Counts the show events a screen receives: each one is a reload.
class ShowCounter : public QObject
{
public:
    // Filters the events of the watched screen from the moment of construction, so shows that
    // happened earlier are not counted.
    explicit ShowCounter(QWidget *watched) : QObject(watched) { watched->installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        // False lets the event go on to the screen, which still handles its own show event.
        return false;
    }
};

// Reads the first account with the administrator role through a session of its own. The optional
// is empty if the database holds none, so the test data must be seeded first.
std::optional<User> admin_account()
{
    Session session = SessionLocal();
    return session.query<User>().where(QStringLiteral("role"), vocab::kAdministrator).first();
}

// The image must be a grab of the whole window, because the local point is translated into window
// coordinates before the lookup.
QColor pixel_at(const QImage &image, QWidget *window, QWidget *widget, QPoint local)
{
    return image.pixelColor(widget->mapTo(window, local));
}

// The active look: the orange gradient, from #FF6B35 to #FF8C00.
bool is_orange(const QColor &c)
{
    // The green channel runs from 0x6B to 0x8C and blue from 0x35 down to 0. Both ranges are
    // widened by 5 levels to allow for rounding in the gradient, and red may fall 7 short of 0xFF.
    return c.red() >= 0xF8 && c.green() >= 0x66 && c.green() <= 0x91 && c.blue() <= 0x3A;
}

// Each channel has to be within the tolerance by itself; the differences are not added up.
bool near(const QColor &a, const QColor &b, int tolerance = 4)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

// The sidebar's own gradient (#1E293B at the top, #0F172A at the bottom) at height y.
QColor sidebar_gradient_at(int y, int height)
{
    const double t = double(y) / double(height);
    const QColor top(0x1E, 0x29, 0x3B);
    const QColor bottom(0x0F, 0x17, 0x2A);
    // Adding 0.5 before the cut to int rounds to the nearest level. Halfway down, red is 30 - 15 *
    // 0.5 = 22.5, which becomes 23.
    return QColor(int(top.red() + (bottom.red() - top.red()) * t + 0.5),
                  int(top.green() + (bottom.green() - top.green()) * t + 0.5),
                  int(top.blue() + (bottom.blue() - top.blue()) * t + 0.5));
}

// The brightest grey level inside a widget: its text where the background is darker.
int brightest(const QImage &image, QWidget *window, QWidget *widget)
{
    // QRect::bottom() and right() name the last row and column inside the rectangle, so the loops
    // below run up to and including them.
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    int best = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = qMax(best, qGray(image.pixel(x, y)));
    return best;
}

// Grabs the widget's rectangle out of the window rather than the widget alone, so whatever the
// window paints behind it is part of the picture and two grabs can be compared as a whole.
QImage grab_of(QWidget *window, QWidget *widget)
{
    return window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())).toImage();
}

// A point of the button's background, inside its margins and left of its text.
const QPoint kButtonBackground(22, 25);

} // namespace

// Every test function, and every data row, gets its own seeded data directory from init() and
// opens its own window on it. The helpers read the window's widgets directly, so open_window() has
// to come before any of them.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Declared before the window so that the window, which works on this data, is destroyed first
    // even without cleanup().
    std::unique_ptr<TestDataDir> data;
    std::unique_ptr<MainWindow> window;

    // Builds the window for the given account and waits until it is the active one, which the
    // shortcut tests depend on. A window that does not become active only gives a warning, and the
    // test goes on. The returned reference is valid until the next open_window() or cleanup().
    MainWindow &open_window(std::optional<User> account)
    {
        window = std::make_unique<MainWindow>(std::move(account));
        window->activateWindow();
        MainWindow *shown = window.get();
        if (!QTest::qWaitFor([shown]() { return QApplication::activeWindow() == shown; }))
            qWarning("main window did not become active");
        return *window;
    }
    MainWindow &open_window() { return open_window(admin_account()); }

    // Returns null for a key that has no sidebar entry.
    QPushButton *button_of(const QString &key) const
    {
        for (const auto &[k, button] : window->nav_buttons)
            if (k == key)
                return button;
        return nullptr;
    }

    // Finds the entry by comparing each button's style sheet with the active one. The result is
    // empty when no entry has the active look, and a marker that equals no key when several do, so
    // a look that was set but not taken off the old entry fails the comparison.
    QString active_key() const
    {
        QString active;
        for (const auto &[key, button] : window->nav_buttons)
            if (button->styleSheet() == MainWindow::get_nav_btn_style(true)) {
                if (!active.isEmpty())
                    return QStringLiteral("<more than one>");
                active = key;
            }
        return active;
    }

    // Null if the "pos" entry is missing or is of another class.
    POSScreen *pos() const { return qobject_cast<POSScreen *>(window->screens.value(QStringLiteral("pos"))); }

private Q_SLOTS:
    // Runs once before all tests, so every window is laid out with the program's fonts.
    void initTestCase() { apply_program_fonts(); }

    void init()
    {
        data = std::make_unique<TestDataDir>();
        data->seed();
    }

    void cleanup()
    {
        // The window goes before the data directory it still uses.
        window.reset();
        data.reset();
    }

    void builds_the_window_with_every_screen_in_navigation_order()
    {
        MainWindow &w = open_window();
        QCOMPARE(w.windowTitle(), QStringLiteral("Tavolix"));
        // 1024 x 768, as far as the screen has room for it (this test's small offscreen
        // screen has less; counter screens are tried in test_counter_screens).
        const QSize room = w.screen()->availableGeometry().size() - (w.frameGeometry().size() - w.size());
        // boundedTo() takes the smaller value in each direction: with room for 1000 x 900 the
        // expected minimum is 1000 x 768. The frame was taken off because minimumSize() does not
        // include it.
        QCOMPARE(w.minimumSize(), QSize(1024, 768).boundedTo(room));
        QVERIFY(w.windowState() & Qt::WindowMaximized);

        const QStringList texts{"POS (Alt+P)",       "Orders (Alt+O)",  "Kitchen Display (Alt+K)", "Menu Items (Alt+M)",
                                "Inventory (Alt+I)", "Reports (Alt+R)", "Customers (Alt+C)",       "Settings (Alt+S)"};
        const QStringList keys{"pos", "orders", "kitchen", "menu", "inventory", "reports", "customers", "settings"};
        QCOMPARE(w.nav_items.size(), 8);
        QCOMPARE(w.nav_buttons.size(), 8);
        QCOMPARE(w.stacked_widget->count(), 8);
        // One index runs through the items, the buttons and the stack, so a screen added in a
        // different order from its sidebar entry fails here.
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(w.nav_items[i].first, texts[i]);
            QCOMPARE(w.nav_items[i].second, keys[i]);
            QCOMPARE(w.nav_buttons[i].first, keys[i]);
            QCOMPARE(w.nav_buttons[i].second->text(), texts[i]);
            QCOMPARE(w.nav_buttons[i].second->height(), 50);
            QCOMPARE(w.stacked_widget->widget(i), w.screens.value(keys[i]));
        }
        // The loop above only shows that stack and map agree with each other; these casts show
        // that each key leads to the right class of screen.
        QVERIFY(qobject_cast<POSScreen *>(w.stacked_widget->widget(0)));
        QVERIFY(qobject_cast<OrdersScreen *>(w.stacked_widget->widget(1)));
        QVERIFY(qobject_cast<KitchenScreen *>(w.stacked_widget->widget(2)));
        QVERIFY(qobject_cast<MenuManagementScreen *>(w.stacked_widget->widget(3)));
        QVERIFY(qobject_cast<InventoryScreen *>(w.stacked_widget->widget(4)));
        QVERIFY(qobject_cast<ReportsScreen *>(w.stacked_widget->widget(5)));
        QVERIFY(qobject_cast<CustomersScreen *>(w.stacked_widget->widget(6)));
        QVERIFY(qobject_cast<SettingsScreen *>(w.stacked_widget->widget(7)));

        QCOMPARE(w.search_input->placeholderText(), QStringLiteral("Search food items..."));
        QCOMPARE(w.search_input->width(), 400);
        auto *exit_button = w.findChild<QPushButton *>(QStringLiteral("exit_button"));
        QVERIFY(exit_button);
        QCOMPARE(exit_button->text(), QStringLiteral("Exit App"));
        // The account name and its role stand on two lines of a single label.
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("account_label"))->text(), QStringLiteral("admin\nAdministrator"));
        QCOMPARE(w.shop_title->text(), QStringLiteral("Tavolix"));
    }

    void starts_on_the_point_of_sale_entry()
    {
        MainWindow &w = open_window();
        QCOMPARE(w.stacked_widget->currentWidget(), w.screens.value(QStringLiteral("pos")));
        QVERIFY(w.screens.value(QStringLiteral("pos"))->isVisible());

        // All colours below are read from this one grab, so they belong to the same state of the
        // window.
        const QImage shot = w.grab().toImage();
        QPushButton *pos_button = button_of(QStringLiteral("pos"));
        const QColor active = pixel_at(shot, &w, pos_button, kButtonBackground);
        QVERIFY2(is_orange(active), qPrintable(active.name()));

        auto *sidebar = w.findChild<QWidget *>(QStringLiteral("sidebar"));
        QVERIFY(sidebar);
        // The second and the last entry lie at different heights, so a flat colour in place of the
        // gradient would be noticed.
        for (const QString &key : {QStringLiteral("orders"), QStringLiteral("settings")}) {
            QPushButton *button = button_of(key);
            const QColor inactive = pixel_at(shot, &w, button, kButtonBackground);
            // Mapped to the sidebar and not to the window, because the gradient is measured over
            // the sidebar's own height.
            const int y = button->mapTo(sidebar, kButtonBackground).y();
            const QColor expected = sidebar_gradient_at(y, sidebar->height());
            QVERIFY2(near(inactive, expected), qPrintable(key + ": " + inactive.name() + " vs " + expected.name()));
        }
    }

    void shortcut_shows_its_page_and_moves_the_active_look_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("nav_key");
        QTest::newRow("Alt+P") << int(Qt::Key_P) << "pos";
        QTest::newRow("Alt+O") << int(Qt::Key_O) << "orders";
        QTest::newRow("Alt+K") << int(Qt::Key_K) << "kitchen";
        QTest::newRow("Alt+M") << int(Qt::Key_M) << "menu";
        QTest::newRow("Alt+I") << int(Qt::Key_I) << "inventory";
        QTest::newRow("Alt+R") << int(Qt::Key_R) << "reports";
        QTest::newRow("Alt+C") << int(Qt::Key_C) << "customers";
        QTest::newRow("Alt+S") << int(Qt::Key_S) << "settings";
    }

    void shortcut_shows_its_page_and_moves_the_active_look()
    {
        QFETCH(int, key);
        QFETCH(QString, nav_key);
        MainWindow &w = open_window();
        // Start from another page than the target, so that the shortcut has to move it.
        const QString start = nav_key == QStringLiteral("orders") ? QStringLiteral("customers") : QStringLiteral("orders");
        // Called directly with the entry's own button, the way a test can change page without
        // using the shortcut under test.
        w.on_nav_clicked(start, button_of(start));
        QCOMPARE(active_key(), start);

        QTest::keyClick(&w, Qt::Key(key), Qt::AltModifier);
        QCOMPARE(w.stacked_widget->currentWidget(), w.screens.value(nav_key));
        QCOMPARE(active_key(), nav_key);
        const QImage shot = w.grab().toImage();
        // The style sheet comparison in active_key() shows which look was assigned; the pixels
        // show that it was really painted, and that the old entry lost it.
        QVERIFY(is_orange(pixel_at(shot, &w, button_of(nav_key), kButtonBackground)));
        QVERIFY(!is_orange(pixel_at(shot, &w, button_of(start), kButtonBackground)));
    }

    void shortcuts_work_only_while_the_main_window_is_active()
    {
        MainWindow &w = open_window();
        QDialog dialog(&w);
        QWidget *shown_during_dialog = nullptr;
        bool dialog_was_active = false;
        // Has to be set up before exec(), which does not return until the dialog is closed. The
        // callback only records what it sees: a failing QVERIFY in it would return before reject()
        // and leave the dialog open.
        on_next_modal([&](QWidget *modal) {
            modal->activateWindow();
            // Recorded so that the check after exec() can tell a blocked shortcut from keys sent
            // to a dialog that never became active.
            dialog_was_active = QTest::qWaitFor([modal]() { return QApplication::activeWindow() == modal; });
            QTest::keyClick(modal, Qt::Key_S, Qt::AltModifier);
            QTest::keyClick(modal, Qt::Key_O, Qt::AltModifier);
            shown_during_dialog = w.stacked_widget->currentWidget();
            // Ends the nested event loop, so that exec() returns and the checks can run.
            static_cast<QDialog *>(modal)->reject();
        });
        dialog.exec();
        QVERIFY(dialog_was_active);
        // The window opens on the point of sale, so this page still showing means that neither
        // Alt+S nor Alt+O got through.
        QCOMPARE(shown_during_dialog, w.screens.value(QStringLiteral("pos")));
        QCOMPARE(active_key(), QStringLiteral("pos"));

        // Nor while another window of the program is the active one.
        QWidget other;
        // It has no parent, so this is a separate top-level window and, unlike the dialog, not a
        // modal one.
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &other);
        QTest::keyClick(&other, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(w.stacked_widget->currentWidget(), w.screens.value(QStringLiteral("pos")));
        other.hide();

        // Back on the main window, the shortcuts work again.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(w.stacked_widget->currentWidget(), w.screens.value(QStringLiteral("settings")));
    }

    // Under the mouse an inactive entry lays white at 10 % over the sidebar and turns its
    // text white; the active entry does not change; "Exit App" turns #34495E with white
    // text. Each look lasts only while the mouse is over it.
    void sidebar_looks_under_the_mouse()
    {
        MainWindow &w = open_window();
        QPushButton *orders = button_of(QStringLiteral("orders"));
        QPushButton *active = button_of(QStringLiteral("pos"));
        auto *exit_button = w.findChild<QPushButton *>(QStringLiteral("exit_button"));
        const QPoint exit_background(5, 25);
        QWidget *away = w.stacked_widget;
        // The pointer is parked over the page area first; otherwise the plain looks taken below
        // might already be those under the mouse.
        QTest::mouseMove(away, QPoint(400, 400));

        const QImage before = w.grab().toImage();
        const QColor orders_plain = pixel_at(before, &w, orders, kButtonBackground);
        const QColor exit_plain = pixel_at(before, &w, exit_button, exit_background);
        // The text colour's grey level caps what an entry may show while the mouse is away; the 4
        // levels above it allow for rounding. Text turned white would exceed it.
        const int sidebar_text = qGray(QColor(QString::fromLatin1(COLORS.sidebar_text)).rgb());
        QVERIFY(brightest(before, &w, orders) <= sidebar_text + 4);
        QVERIFY(brightest(before, &w, exit_button) <= sidebar_text + 4);
        // Taken while the mouse is away, for the pixel by pixel comparison once the mouse is over
        // the active entry.
        const QImage active_before = grab_of(&w, active);

        QTest::mouseMove(orders, kButtonBackground);
        QTRY_VERIFY(orders->underMouse());
        QImage shot = w.grab().toImage();
        // White at 10 % moves each channel a tenth of the way to 255, rounded: 55 becomes 55 + 20
        // = 75.
        const auto lighter = [](int c) { return int(c + (255 - c) * 0.1 + 0.5); };
        const QColor expected(lighter(orders_plain.red()), lighter(orders_plain.green()), lighter(orders_plain.blue()));
        const QColor under = pixel_at(shot, &w, orders, kButtonBackground);
        QVERIFY2(near(under, expected, 3), qPrintable(under.name() + " vs " + expected.name()));
        // White text is accepted from 0xF0, since smoothed thin strokes need not reach full 0xFF.
        QVERIFY(brightest(shot, &w, orders) >= 0xF0);

        QTest::mouseMove(active, kButtonBackground);
        QTRY_VERIFY(active->underMouse());
        // The whole button is compared, text included, so any change under the mouse counts.
        QCOMPARE(grab_of(&w, active), active_before);
        // The mouse has left "Orders" by now, and its background must be back to exactly the
        // earlier colour.
        QCOMPARE(pixel_at(w.grab().toImage(), &w, orders, kButtonBackground), orders_plain);

        QTest::mouseMove(exit_button, exit_background);
        QTRY_VERIFY(exit_button->underMouse());
        shot = w.grab().toImage();
        QCOMPARE(pixel_at(shot, &w, exit_button, exit_background), QColor(0x34, 0x49, 0x5E));
        QVERIFY(brightest(shot, &w, exit_button) >= 0xF0);

        QTest::mouseMove(away, QPoint(400, 400));
        // Waits until the button has noticed that the mouse is gone; a grab taken sooner could
        // still show the hover look.
        QTRY_VERIFY(!exit_button->underMouse());
        QCOMPARE(pixel_at(w.grab().toImage(), &w, exit_button, exit_background), exit_plain);
    }

    void choosing_the_shown_entry_again_reloads_nothing()
    {
        MainWindow &w = open_window();
        // The counters are attached after the window is open, so its first show of the point of
        // sale is not counted and both start at 0.
        ShowCounter pos_shows(w.screens.value(QStringLiteral("pos")));
        ShowCounter orders_shows(w.screens.value(QStringLiteral("orders")));

        QTest::mouseClick(button_of(QStringLiteral("pos")), Qt::LeftButton);
        QCOMPARE(pos_shows.shows, 0);
        QCOMPARE(active_key(), QStringLiteral("pos"));

        QTest::mouseClick(button_of(QStringLiteral("orders")), Qt::LeftButton);
        QCOMPARE(orders_shows.shows, 1);
        QTest::mouseClick(button_of(QStringLiteral("orders")), Qt::LeftButton);
        // The shortcut must hold to the same rule as the click: after one click that changes the
        // page, a second click and Alt+O leave the count at 1.
        QTest::keyClick(&w, Qt::Key_O, Qt::AltModifier);
        QCOMPARE(orders_shows.shows, 1);
        QCOMPARE(w.stacked_widget->currentWidget(), w.screens.value(QStringLiteral("orders")));

        // Coming back to a page does show it again (and so reloads it).
        QTest::mouseClick(button_of(QStringLiteral("pos")), Qt::LeftButton);
        QCOMPARE(pos_shows.shows, 1);
    }

    void search_reaches_the_point_of_sale_screen_only_while_it_is_shown()
    {
        MainWindow &w = open_window();
        // The keys are typed one at a time, and the query has to match the whole text after the
        // last of them.
        QTest::keyClicks(w.search_input, QStringLiteral("pi"));
        QCOMPARE(pos()->current_search_query, QStringLiteral("pi"));

        w.on_nav_clicked(QStringLiteral("orders"), button_of(QStringLiteral("orders")));
        QTest::keyClicks(w.search_input, QStringLiteral("zz"));
        // The field is shared by all pages and keeps its text, so "pi" and "zz" make "pizz" while
        // the point of sale still holds "pi".
        QCOMPARE(w.search_input->text(), QStringLiteral("pizz"));
        QCOMPARE(pos()->current_search_query, QStringLiteral("pi"));

        // Switching back does not hand over the text typed meanwhile; the next change does.
        w.on_nav_clicked(QStringLiteral("pos"), button_of(QStringLiteral("pos")));
        QCOMPARE(pos()->current_search_query, QStringLiteral("pi"));
        // The change hands over the complete text of the field, not just the new letter, so the
        // query jumps from "pi" to "pizza".
        QTest::keyClicks(w.search_input, QStringLiteral("a"));
        QCOMPARE(pos()->current_search_query, QStringLiteral("pizza"));
        // Clearing is a change like any other and empties the query too.
        w.search_input->clear();
        QCOMPARE(pos()->current_search_query, QString());
    }

    void update_shop_name_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a name") << QStringLiteral("Spice Garden Family Restaurant");
        QTest::newRow("empty") << QString();
    }

    void update_shop_name()
    {
        QFETCH(QString, name);
        MainWindow &w = open_window();
        w.update_shop_name(name);
        // An empty name is shown as empty and not replaced by a default. The window title does not
        // follow the shop name.
        QCOMPARE(w.shop_title->text(), name);
        QCOMPARE(w.windowTitle(), QStringLiteral("Tavolix"));
    }

    void shop_name_comes_from_the_settings_data()
    {
        shop_name_rows();
    }

    void shop_name_comes_from_the_settings()
    {
        QFETCH(bool, row_present);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        // Stored before the window is opened, because the title is expected to be right as soon as
        // the window exists, with no call to update_shop_name().
        store_shop_name_row(row_present, value);
        MainWindow &w = open_window();
        QCOMPARE(w.shop_title->text(), shown);
        // Stored names are shown as written, never read as markup.
        QCOMPARE(w.shop_title->textFormat(), Qt::PlainText);
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("account_label"))->textFormat(), Qt::PlainText);
    }

    void without_an_account_the_account_label_is_empty()
    {
        MainWindow &w = open_window(std::nullopt);
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("account_label"))->text(), QString());
    }

    void widgets_without_a_background_show_the_main_background()
    {
        MainWindow &w = open_window();
        auto *page = new QWidget(w.stacked_widget);
        // The text is only spaces, so no letter can cover the pixel that is sampled inside the
        // label.
        auto *label = new QLabel(QStringLiteral("   "), page);
        label->setGeometry(10, 10, 200, 40);
        w.stacked_widget->addWidget(page);
        w.stacked_widget->setCurrentWidget(page);
        const QImage shot = w.grab().toImage();
        const QColor main_bg(QString::fromLatin1(COLORS.main_bg));
        // The first point lies on the page outside the label, the second inside the label in its
        // own coordinates, so both widgets are checked.
        QCOMPARE(pixel_at(shot, &w, page, QPoint(300, 300)), main_bg);
        QCOMPARE(pixel_at(shot, &w, label, QPoint(100, 20)), main_bg);
    }

    void header_clock_shows_local_time_and_follows_the_minute()
    {
        qputenv("TZ", "Asia/Kolkata"); // +05:30, so a UTC display would show another hour
        tzset();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // 14:15:59.9 UTC is 19:45:59.9 in India, a tenth of a second before the minute changes;
        // that is why the timer may have at most 100 ms left.
        Timestamp now = Timestamp::from_civil({2026, 12, 20, 14, 15, 59, 900000});
        // The function holds a reference to now, so a later assignment to now moves the program's
        // clock without a new override.
        ScopedClockOverride clock([&now]() { return now; });

        MainWindow &w = open_window();
        QCOMPARE(w.clock_label->text(), QStringLiteral("20 Dec 2026  07:45 PM"));
        QVERIFY(w.clock_label->timer()->isActive());
        QVERIFY(w.clock_label->timer()->remainingTime() <= 100);

        // Nothing tells the label about the new time: the timer already running has to fire and
        // read the clock again.
        now = Timestamp::from_civil({2026, 12, 20, 18, 30, 0, 5000}); // midnight local
        QTRY_COMPARE(w.clock_label->text(), QStringLiteral("21 Dec 2026  12:00 AM"));
        QVERIFY(w.clock_label->timer()->isActive());
        // At 5 ms past the minute the new wait is about 59995 ms; the lower bound leaves nearly a
        // second for a slow test run.
        QVERIFY(w.clock_label->timer()->remainingTime() > 59000);
        QVERIFY(w.clock_label->timer()->remainingTime() <= 60000);

        QLocale::setDefault(QLocale::c());
        qunsetenv("TZ");
        tzset();
    }

    // The ways out of the program: each ends the event loop with exit code 0.
    void exit_app_ends_the_event_loop_with_code_0()
    {
        MainWindow &w = open_window();
        auto *exit_button = w.findChild<QPushButton *>(QStringLiteral("exit_button"));
        // Queued instead of clicked right away, because a request to quit has no effect until
        // exec() is running.
        QTimer::singleShot(0, exit_button, [exit_button]() { QTest::mouseClick(exit_button, Qt::LeftButton); });
        // Kept in a named variable so that it lives until the test function ends, and so through
        // exec().
        const auto guard = stuck_loop_guard();
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(w.isVisible()); // ended without asking or closing first
    }

    void closing_the_window_ends_the_event_loop_with_code_0()
    {
        MainWindow &w = open_window();
        // The close is queued as well, so that it happens inside the running event loop.
        QTimer::singleShot(0, &w, [&w]() { w.close(); });
        const auto guard = stuck_loop_guard();
        QCOMPARE(QApplication::exec(), 0);
    }

    // A failed daily copy shows on the notice line, as plain text, until it is dismissed
    // or a later copy succeeds; on a new date the running window takes another copy.
    void failed_daily_copy_shows_until_a_copy_succeeds()
    {
        SKIP_ON_SERVER_STORE("the daily file copy is the local store's; a server backs itself up");
        qputenv("TZ", "UTC");
        tzset();
        Timestamp now = Timestamp::from_civil({2026, 12, 20, 12, 0, 0, 0});
        ScopedClockOverride clock([&now]() { return now; });
        const QString folder = BackupService::backups_dir();
        {
            QFile blocker(folder); // a file where the folder should be: every copy fails
            // Opening for writing creates the file, and the end of the block closes it before any
            // copy is tried. If a folder of that name existed already, opening would fail and stop
            // the test here.
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        MainWindow &w = open_window();
        BackupNotice *notice = w.backup_notice;
        QVERIFY(notice && !notice->isVisible());
        w.start_daily_backup();
        // The outcome arrives while the event loop runs, not when start_daily_backup() returns, so
        // the test waits for the notice.
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 30000);
        QCOMPARE(notice->message()->text(), QStringLiteral("The daily backup failed: %1: Not a directory").arg(folder));
        QCOMPARE(notice->message()->textFormat(), Qt::PlainText);
        QCOMPARE(notice->dismiss_button()->accessibleName(), QStringLiteral("Dismiss"));
        QVERIFY(w.backup_timer->isActive());
        // The window looks once a minute whether a copy is due.
        QCOMPARE(w.backup_timer->interval(), 60000);
        if (qEnvironmentVariableIsSet("TAVOLIX_SHOTS"))
            w.grab().save(QDir(qEnvironmentVariable("TAVOLIX_SHOTS")).filePath(QStringLiteral("backup-notice.png")));

        QTest::mouseClick(notice->dismiss_button(), Qt::LeftButton);
        QVERIFY(!notice->isVisible());

        // Two hours on, the same date: tried again, fails again, shown again.
        now = Timestamp::from_civil({2026, 12, 20, 14, 0, 0, 0});
        // Shortens the interval from a minute to 10 ms. The timer keeps repeating, so from here on
        // moving the clock is enough to bring about the next attempt.
        w.backup_timer->start(10);
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 30000);

        // The folder is mended; the next date's copy succeeds and the notice goes.
        QVERIFY(QFile::remove(folder));
        now = Timestamp::from_civil({2026, 12, 21, 0, 5, 0, 0});
        QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), 30000);
        // The file is named after the date on the overridden clock, which in the UTC zone set
        // above is the 21st.
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/pos-2026-12-21.db.zst")));
        // A second change of date shows that a success does not end the daily copies.
        now = Timestamp::from_civil({2026, 12, 22, 9, 0, 0, 0});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder + QStringLiteral("/pos-2026-12-22.db.zst")), 30000);
        QVERIFY(!notice->isVisible());
        // No further copy is to begin while the clock override and the data directory are being
        // taken down.
        w.backup_timer->stop();
        qunsetenv("TZ");
        tzset();
    }
};

// Widgets need a full QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
