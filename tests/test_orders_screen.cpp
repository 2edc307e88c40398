// The order history page and the order details sheet, driven as the operator does.
#include "database/db.h"
#include "support/order_fixtures.h"
#include "support/test_env.h"
#include "support/widget_test.h"
#include "ui/order_details_dialog.h"
#include "ui/orders_screen.h"
#include "utils/constants.h"
#include "utils/settings_manager.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <ctime>
#include <memory>

namespace {

// Every column needs a header item, because the text is read without a null check.
QStringList headers(QTableWidget *table)
{
    QStringList out;
    for (int c = 0; c < table->columnCount(); ++c)
        out << table->horizontalHeaderItem(c)->text();
    return out;
}

// Stops at six columns because column 6 holds a cell widget with the View button, which
// `view_button` reads instead.
QStringList row_texts(QTableWidget *table, int row)
{
    QStringList out;
    for (int c = 0; c < 6; ++c)
        out << table->item(row, c)->text();
    return out;
}

// The button is looked up inside the cell's container widget. The result is null when the row has
// no widget in column 6, and callers use it without a check, so the row must exist.
QPushButton *view_button(QTableWidget *table, int row)
{
    QWidget *cell = table->cellWidget(row, 6);
    return cell ? cell->findChild<QPushButton *>() : nullptr;
}

// Searches nested children too. Tests compare the whole list, so the order in which the sheet
// creates its labels matters as well as their text.
QStringList label_texts(QWidget *widget)
{
    QStringList out;
    for (QLabel *label : widget->findChildren<QLabel *>())
        out << label->text();
    return out;
}

// What the details sheet showed, read while it was open.
struct SeenDetails
{
    bool seen = false;
    QString title;
    QSize size;
    QStringList labels;
    bool has_close = false;
    bool session_open_while_shown = false;
    // Starts as true, so a sheet that was never read cannot pass for one that closed its session.
    bool session_open_after = true;
};

// Reads the next details sheet, then ends it the way `how` says.
void read_next_details(std::shared_ptr<SeenDetails> seen, const QString &how)
{
    // Both captures are copies: the handler runs after this function has returned, when the
    // caller's `how` may be gone.
    on_next_modal([seen, how](QWidget *modal) {
        auto *dialog = qobject_cast<OrderDetailsDialog *>(modal);
        if (!dialog) {
            // Some other modal came up. It is closed so that the click that opened it can return,
            // and `seen` stays false for the test to catch.
            modal->close();
            return;
        }
        seen->seen = true;
        seen->title = dialog->windowTitle();
        seen->size = dialog->size();
        seen->labels = label_texts(dialog);
        seen->session_open_while_shown = dialog->session_open();
        QPushButton *close = nullptr;
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Close"))
                close = b;
        seen->has_close = close != nullptr;
        // "close" needs the button to exist. Without it, or with a word such as "window", control
        // falls through to `dialog->close()`, so the sheet is ended in each case and the test
        // cannot hang on it.
        if (how == QLatin1String("close") && close)
            QTest::mouseClick(close, Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->close();
        // Read straight after the sheet was ended and while the dialog object still exists, so it
        // shows that ending the sheet closes the session, without waiting for the destructor.
        seen->session_open_after = dialog->session_open();
    });
}

// Presses "View" on the given row and reports what the sheet showed.
SeenDetails view_row(OrdersScreen &screen, int row, const QString &how = QStringLiteral("close"))
{
    // Shared with the watcher, which may outlive this call when no sheet comes up.
    auto details = std::make_shared<SeenDetails>();
    // The watcher has to be in place before the click, since the sheet holds up the click until it
    // is ended. By the time the click returns, the details are filled in.
    read_next_details(details, how);
    QTest::mouseClick(view_button(screen.table(), row), Qt::LeftButton);
    return *details;
}

// Returns the first button with that text, or null when there is none.
QPushButton *refresh_button(QWidget *screen)
{
    for (QPushButton *b : screen->findChildren<QPushButton *>())
        if (b->text() == QLatin1String("Refresh"))
            return b;
    return nullptr;
}

// Whether a colour lies nearer `a` than `b`.
bool nearer(const QColor &c, const QColor &a, const QColor &b)
{
    // The distance is the sum of the red, green and blue differences. For example, (250, 130, 10)
    // is 5 + 10 + 10 = 25 away from (255, 140, 0).
    const auto distance = [&c](const QColor &o) {
        return qAbs(c.red() - o.red()) + qAbs(c.green() - o.green()) + qAbs(c.blue() - o.blue());
    };
    // A tie counts as not nearer, so a flat colour halfway between the two fails in both
    // directions.
    return distance(a) < distance(b);
}

} // namespace

// Drives a real `OrdersScreen` over a test store. Most tests store their orders first and then
// build the screen, which lists them without a separate load call; later changes show up only
// after Refresh or `load_orders()`. The sheet is modal, so a handler is set up before the click on
// View, reads the sheet and ends it, and the test checks the copied values afterwards.
class TestOrdersScreen : public WidgetTest
{
    Q_OBJECT

public:
    // The seeded start supplies the dining table "4" that some tests look up, but no orders: the
    // empty list test relies on that.
    TestOrdersScreen() : WidgetTest(Start::Seeded) {}

private Q_SLOTS:
    void lists_the_hundred_newest_first()
    {
        // Stored out of time order: the list follows date_time, not the key.
        for (int i = 0; i < 101; ++i) {
            // 101 is prime, so the products give each minute from 0 to 100 exactly once, in mixed
            // order: 0, 37, 74, 10 and so on. The last order stored is minute 64, so sorting by
            // key would put INV-064 on top instead of INV-100.
            const int minute = (i * 37) % 101;
            // The number is padded to three digits, so minute 7 becomes INV-007.
            store_order({QStringLiteral("INV-%1").arg(minute, 3, 10, QLatin1Char('0')), minutes_after_base(minute)});
        }
        OrdersScreen screen;
        screen.show();
        QTableWidget *table = screen.table();
        QCOMPARE(headers(table), (QStringList{"Invoice No", "Date", "Type", "Status", "Payment", "Total (\u20B9)", "Action"}));
        QCOMPARE(table->rowCount(), 100);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("INV-100"));
        QCOMPARE(table->item(99, 0)->text(), QStringLiteral("INV-001"));
        // With 101 orders and room for 100, the one left out must be the oldest, at minute 0.
        QVERIFY(table->findItems(QStringLiteral("INV-000"), Qt::MatchExactly).isEmpty());
        QCOMPARE(table->rowHeight(0), 50);
        QCOMPARE(view_button(table, 99)->accessibleDescription(), QStringLiteral("View INV-001"));
        // The accessible name stays the plain button text. The invoice number, which tells the
        // rows apart, is in the description only.
        QCOMPARE(QAccessible::queryAccessibleInterface(view_button(table, 99))->text(QAccessible::Name), QStringLiteral("View"));
        QVERIFY(!(table->item(0, 1)->flags() & (Qt::ItemIsEditable | Qt::ItemIsSelectable)));
    }

    // After new sales a reload builds their rows on top and keeps the rows below, which
    // read the same; an order changed elsewhere shows what is stored now.
    void reload_after_new_sales_keeps_the_rows_below()
    {
        for (int i = 0; i < 100; ++i)
            store_order({QStringLiteral("INV-%1").arg(i, 3, 10, QLatin1Char('0')), minutes_after_base(i)});
        OrdersScreen screen;
        screen.show();
        QTableWidget *table = screen.table();
        // A QPointer turns null when its widget is deleted, so these two show which cells survive
        // the reload and which are destroyed.
        const QPointer<QWidget> newest_cell = table->cellWidget(0, 6);
        const QPointer<QWidget> oldest_cell = table->cellWidget(99, 6);

        // Two newer orders push the list down by two: INV-099 moves from row 0 to row 2, INV-002
        // ends up in row 99, and INV-001 and INV-000 drop out.
        store_order({QStringLiteral("INV-100"), minutes_after_base(100)});
        store_order({QStringLiteral("INV-101"), minutes_after_base(101)});
        QTest::mouseClick(refresh_button(&screen), Qt::LeftButton);
        QCOMPARE(table->rowCount(), 100);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("INV-101"));
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("INV-100"));
        QCOMPARE(table->item(2, 0)->text(), QStringLiteral("INV-099"));
        // The same widget object has to turn up two rows lower. An equal but rebuilt cell would
        // fail here.
        QCOMPARE(table->cellWidget(2, 6), newest_cell.data());
        QCOMPARE(table->item(99, 0)->text(), QStringLiteral("INV-002"));
        QCOMPARE(view_button(table, 0)->accessibleDescription(), QStringLiteral("View INV-101"));
        QCOMPARE(view_button(table, 2)->accessibleDescription(), QStringLiteral("View INV-099"));
        QCOMPARE(table->rowHeight(0), 50);
        // Polls while events run, because the widget may be deleted a little later than the
        // reload.
        QTRY_VERIFY(!oldest_cell); // dropped off the end

        {
            // The inner scope ends this session before the screen reloads, so the screen has to
            // get the new status from the store.
            Session other = SessionLocal(); // the kitchen moved INV-098 on
            other.execute(QStringLiteral("UPDATE orders SET status = 'Ready' WHERE invoice_no = 'INV-098'"));
            other.commit();
        }
        screen.load_orders();
        // INV-101 is in row 0, so INV-098 is in row 101 - 98 = 3.
        const int row = 101 - 98;
        QCOMPARE(table->item(row, 0)->text(), QStringLiteral("INV-098"));
        QCOMPARE(table->item(row, 3)->text(), vocab::kReady);
        QCOMPARE(view_button(table, row)->accessibleDescription(), QStringLiteral("View INV-098"));
        QCoreApplication::processEvents(); // the view places its row widgets
        // Opening the sheet from a row that has moved checks that its button still leads to its
        // own order.
        const SeenDetails details = view_row(screen, row);
        QVERIFY(details.seen);
        QVERIFY2(details.labels.contains(QStringLiteral("Invoice: INV-098")), qPrintable(details.labels.join(" | ")));
    }

    void empty_store_shows_only_headers()
    {
        OrdersScreen screen;
        screen.show();
        QCOMPARE(screen.table()->rowCount(), 0);
        QCOMPARE(screen.table()->columnCount(), 7);
    }

    void row_reads_the_stored_order_data()
    {
        // One whole amount and one below 1, to check that two decimals and the leading zero are
        // shown.
        QTest::addColumn<double>("grand_total");
        QTest::addColumn<QString>("total");
        QTest::newRow("250") << 250.0 << QStringLiteral("\u20B9250.00");
        QTest::newRow("0.5") << 0.5 << QStringLiteral("\u20B90.50");
    }
    void row_reads_the_stored_order()
    {
        QFETCH(double, grand_total);
        QFETCH(QString, total);
        // The spec sets neither status nor payment, so the expected "New" and "Paid" come from the
        // fixture.
        OrderSpec spec{QStringLiteral("INV-42"), utc_at(2026, 9, 5, 14, 5), vocab::kDelivery};
        spec.grand_total = grand_total;
        store_order(spec);
        OrdersScreen screen;
        screen.show();
        QCOMPARE(row_texts(screen.table(), 0),
                 (QStringList{"INV-42", "05 Sep 2026, 02:05 PM", "Delivery", "New", "Paid", total}));
    }

    // 14:05 UTC reads 02:05 PM in the list and the details, in another zone and locale.
    void stored_utc_time_is_shown_unconverted()
    {
        const QByteArray old_zone = qgetenv("TZ");
        qputenv("TZ", "Asia/Kolkata");
        // The C library takes up a changed TZ only when `tzset()` is called, here and again after
        // the old value is put back.
        tzset();
        // Text formatted with the default locale would now have French month names, so an English
        // "Mar" shows that the screen does not depend on it. A conversion to the zone set above
        // would show 07:35 PM, five and a half hours later.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        store_order({QStringLiteral("INV-7"), utc_at(2026, 3, 1, 14, 5)});

        OrdersScreen screen;
        screen.show();
        const QString listed = screen.table()->item(0, 1)->text();
        const SeenDetails details = view_row(screen, 0);

        // The locale and zone are reset before the checks, because a failing QCOMPARE returns at
        // once and would leave them changed for the tests that follow.
        QLocale::setDefault(QLocale::c());
        qputenv("TZ", old_zone);
        tzset();
        QCOMPARE(listed, QStringLiteral("01 Mar 2026, 02:05 PM"));
        QVERIFY(details.seen);
        QVERIFY(details.labels.join(QLatin1Char('\n')).contains(QStringLiteral("Date: 01 Mar 2026, 02:05 PM")));
    }

    void header_keeps_its_symbol_while_cells_follow_the_setting()
    {
        OrderSpec spec{QStringLiteral("INV-1"), minutes_after_base(0)};
        spec.grand_total = 250.0;
        store_order(spec);
        OrdersScreen screen;
        screen.show();
        QCOMPARE(screen.table()->item(0, 5)->text(), QStringLiteral("\u20B9250.00"));
        {
            Session session = SessionLocal();
            settings::upsert(session, QStringLiteral("currency_symbol"), QStringLiteral("$"));
            session.commit();
        }
        // The symbol is cached, so the cache has to be cleared after the commit and before Refresh
        // for the cells to show the new one.
        clear_currency_cache();
        QTest::mouseClick(refresh_button(&screen), Qt::LeftButton);
        QCOMPARE(screen.table()->item(0, 5)->text(), QStringLiteral("$250.00"));
        // The header text is fixed: it keeps the rupee sign while the cells below it show dollars.
        QCOMPARE(screen.table()->horizontalHeaderItem(5)->text(), QStringLiteral("Total (\u20B9)"));
    }

    void view_shows_the_stored_details()
    {
        OrderSpec spec{QStringLiteral("INV-9"), utc_at(2026, 9, 5, 19, 45), vocab::kDineIn};
        // A table is set so that the later check for the missing word "Table" means something. The
        // "well done" note on the first line serves the same purpose.
        spec.table_id = table_id_of(QStringLiteral("4"));
        spec.customer_id = store_customer(QStringLiteral("Asha"), QStringLiteral("9876543210"));
        // The grand total follows from 300 - 30 + 13.5 = 283.5. The two lines add up to 270, not
        // 300, so a sheet that worked out the subtotal from its lines would fail.
        spec.subtotal = 300.0;
        spec.discount_amount = 30.0;
        spec.tax_amount = 13.5;
        spec.grand_total = 283.5;
        spec.lines = {{QStringLiteral("Farmhouse Pizza"), 1, 220.0, QStringLiteral("well done")},
                      {QStringLiteral("Sprite"), 1, 50.0}};
        store_order(spec);
        OrdersScreen screen;
        screen.show();

        const SeenDetails details = view_row(screen, 0);
        QVERIFY(details.seen);
        QCOMPARE(details.title, QStringLiteral("Order Details"));
        QCOMPARE(details.size, QSize(450, 600));
        // The whole list is compared, so an extra, missing or reordered label fails. The date
        // block and the totals block are single labels with line breaks inside.
        QCOMPARE(details.labels,
                 (QStringList{"Invoice: INV-9",
                              "Date: 05 Sep 2026, 07:45 PM\nCustomer: Asha (9876543210)\nType: Dine In\nStatus: Preparing",
                              "1 x Farmhouse Pizza", "\u20B9220.00", "1 x Sprite", "\u20B950.00",
                              "Subtotal: \u20B9300.00\nDiscount: \u20B930.00\nTax: \u20B913.50",
                              "Grand Total: \u20B9283.50"}));
        // No table number, payment rows or notes on the sheet.
        QVERIFY(!details.labels.join(QLatin1Char(' ')).contains(QStringLiteral("Table")));
        QVERIFY(!details.labels.join(QLatin1Char(' ')).contains(QStringLiteral("well done")));
        QCOMPARE(screen.table()->rowCount(), 1);
    }

    void details_session_lives_as_long_as_the_sheet_data()
    {
        // The value picks the branch in `read_next_details`. "window" matches neither named case
        // and so ends the sheet with `close()`.
        QTest::addColumn<QString>("how");
        QTest::newRow("Close") << QStringLiteral("close");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("window close") << QStringLiteral("window");
    }
    void details_session_lives_as_long_as_the_sheet()
    {
        QFETCH(QString, how);
        store_order({QStringLiteral("INV-1"), minutes_after_base(0)});
        OrdersScreen screen;
        screen.show();
        const SeenDetails details = view_row(screen, 0, how);
        QVERIFY(details.seen);
        QVERIFY(details.session_open_while_shown);
        QVERIFY(!details.session_open_after);
        // The sheet must also be gone as a modal window, or it would go on blocking the list.
        QVERIFY(!QApplication::activeModalWidget());
    }

    void deleted_customer_has_no_customer_line()
    {
        OrderSpec spec{QStringLiteral("INV-3"), utc_at(2026, 9, 5, 8, 0)};
        spec.customer_id = store_customer(QStringLiteral("Gone"), QStringLiteral("9000000002"));
        store_order(spec);
        // The customer is deleted after the order is stored and before the screen is built, so the
        // sheet meets an order whose customer no longer exists.
        delete_customer(*spec.customer_id);
        OrdersScreen screen;
        screen.show();
        const SeenDetails details = view_row(screen, 0);
        QVERIFY(details.seen);
        // `value(1)` gives an empty string when there are too few labels, so a short list fails
        // the comparison instead of stopping the program.
        QCOMPARE(details.labels.value(1), QStringLiteral("Date: 05 Sep 2026, 08:00 AM\nType: Take Away\nStatus: New"));
    }

    // The order went away after the list was loaded: the sheet says so and nothing else.
    void details_of_a_missing_key()
    {
        // The returned order is kept because `session.remove` needs it to delete the row behind
        // the screen's back.
        const Order order = store_order({QStringLiteral("INV-1"), minutes_after_base(0)});
        OrdersScreen screen;
        screen.show();
        {
            Session session = SessionLocal();
            session.remove(order);
            session.commit();
        }
        // Ends with Escape because this sheet has no Close button, as checked below.
        const SeenDetails details = view_row(screen, 0, QStringLiteral("escape"));
        QVERIFY(details.seen);
        QCOMPARE(details.labels, QStringList{QStringLiteral("Order not found.")});
        QVERIFY(!details.has_close);
        QVERIFY(!details.session_open_after);

        // Built directly with a key that was never stored and never shown, so the message must
        // already be there after construction.
        OrderDetailsDialog direct(nullptr, 12345);
        QVERIFY(!direct.order());
        QCOMPARE(label_texts(&direct), QStringList{QStringLiteral("Order not found.")});
    }

    void store_failure_is_reported_not_thrown()
    {
        store_order({QStringLiteral("INV-1"), minutes_after_base(0)});
        OrdersScreen screen;
        screen.show();
        {
            Session session = SessionLocal();
            // The list is already loaded, so dropping only this table leaves the row and its
            // button in place and makes the sheet's read of the order lines fail.
            session.execute_now(QStringLiteral("DROP TABLE order_items"));
        }
        SeenMessageBox box;
        // Set up before the click, as the message box is modal and would otherwise hold up the
        // test.
        close_next_message_box(&box);
        QTest::mouseClick(view_button(screen.table(), 0), Qt::LeftButton);
        QVERIFY(box.seen);
        QCOMPARE(box.title, QStringLiteral("Database Error"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY2(box.text.contains(QStringLiteral("no such table: order_items")), qPrintable(box.text));

        {
            Session session = SessionLocal();
            // Now the list's own query fails too, which takes the error path of `load_orders()`
            // instead of that of the sheet.
            session.execute_now(QStringLiteral("DROP TABLE orders"));
        }
        SeenMessageBox reload_box;
        close_next_message_box(&reload_box);
        screen.load_orders();
        QVERIFY(reload_box.seen);
        QCOMPARE(reload_box.title, QStringLiteral("Database Error"));
        QCOMPARE(screen.table()->rowCount(), 1); // the rows shown stay as they were
    }

    // A gradient button runs from its tone's first colour at the top left to its second at
    // the bottom right, and the other way round only while the mouse is over it.
    void gradient_reverses_only_under_the_mouse_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("Refresh") << QStringLiteral("Refresh") << QString::fromLatin1(COLORS.btn_primary) << QStringLiteral("#FF8C00");
        QTest::newRow("View") << QStringLiteral("View") << QString::fromLatin1(COLORS.btn_upi) << QStringLiteral("#2980B9");
    }
    void gradient_reverses_only_under_the_mouse()
    {
        QFETCH(QString, button);
        QFETCH(QString, from);
        QFETCH(QString, to);
        store_order({QStringLiteral("INV-1"), minutes_after_base(0)});
        OrdersScreen screen;
        screen.resize(1200, 500);
        screen.show();
        // The hover checks need a window that is really on screen, so wait for it before moving
        // the mouse.
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QPushButton *target = nullptr;
        for (QPushButton *b : screen.findChildren<QPushButton *>())
            if (b->text() == button)
                target = b;
        QVERIFY(target);
        // Parks the mouse near the screen's corner, so that the first picture is taken without
        // hover.
        QTest::mouseMove(&screen, QPoint(5, 5));
        const QPoint top_left(7, 6);
        // Mirrors the first point: in a button 100 wide, x is 92, which is 7 short of the last
        // column 99, just as the first point is 7 from column 0.
        const QPoint bottom_right(target->width() - 8, target->height() - 7);
        // Takes a new picture of the button on each call, so the same two points can be compared
        // before, during and after the hover.
        const auto colours = [&]() {
            const QImage shot = target->grab().toImage();
            return std::make_pair(shot.pixelColor(top_left), shot.pixelColor(bottom_right));
        };

        auto [first, last] = colours();
        // Both ends are checked, so a button in one flat colour cannot pass. Nearness is enough
        // because the sampled points lie inside the corners, where the blend has already begun.
        QVERIFY2(nearer(first, QColor(from), QColor(to)) && nearer(last, QColor(to), QColor(from)),
                 qPrintable(first.name() + " " + last.name()));

        QTest::mouseMove(target, target->rect().center());
        // The enter event arrives through the event loop, so wait for the hover state before
        // taking the next picture.
        QTRY_VERIFY(target->underMouse());
        std::tie(first, last) = colours();
        QVERIFY2(nearer(first, QColor(to), QColor(from)) && nearer(last, QColor(from), QColor(to)),
                 qPrintable(first.name() + " " + last.name()));

        // Leaving the button must bring the first direction back, which shows that the reversal
        // does not stick.
        QTest::mouseMove(&screen, QPoint(5, 5));
        QTRY_VERIFY(!target->underMouse());
        std::tie(first, last) = colours();
        QVERIFY(nearer(first, QColor(from), QColor(to)) && nearer(last, QColor(to), QColor(from)));
    }

    void render_screenshots()
    {
        const QString dir = qEnvironmentVariable("TAVOLIX_SCREENSHOT_DIR");
        // An unset variable reads as empty too, so an ordinary run skips this and writes no
        // pictures.
        if (dir.isEmpty())
            QSKIP("set TAVOLIX_SCREENSHOT_DIR to render the order history and details");
        const qint64 asha = store_customer(QStringLiteral("Asha Verma"), QStringLiteral("9876543210"));
        OrderSpec first{QStringLiteral("INV-1757080800"), utc_at(2026, 9, 5, 14, 0), vocab::kDineIn};
        first.table_id = table_id_of(QStringLiteral("4"));
        first.customer_id = asha;
        // The sample amounts agree with each other: the lines give 360 + 120 + 100 = 580, and 580
        // - 58 + 26.1 = 548.1.
        first.subtotal = 580.0;
        first.discount_amount = 58.0;
        first.tax_amount = 26.1;
        first.grand_total = 548.1;
        first.lines = {{QStringLiteral("Margherita Pizza"), 2, 360.0},
                       {QStringLiteral("Cold Coffee"), 1, 120.0},
                       {QStringLiteral("French Fries"), 1, 100.0}};
        OrderSpec second{QStringLiteral("INV-1757081100"), utc_at(2026, 9, 5, 14, 5), vocab::kTakeAway};
        second.subtotal = 240.0;
        second.tax_amount = 12.0;
        second.grand_total = 252.0;
        second.status = vocab::kReady;
        OrderSpec third{QStringLiteral("INV-1757082000"), utc_at(2026, 9, 5, 14, 20), vocab::kDelivery};
        third.subtotal = 160.0;
        third.tax_amount = 8.0;
        third.grand_total = 168.0;
        for (const OrderSpec &spec : {first, second, third})
            store_order(spec);

        // Inside the main window the stack gives every page its background and text colour.
        QWidget stack;
        stack.setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                                .arg(QString::fromLatin1(COLORS.main_bg), QString::fromLatin1(COLORS.text_dark)));
        auto *screen_layout = new QVBoxLayout(&stack);
        screen_layout->setContentsMargins(0, 0, 0, 0);
        // Created with `new` but owned by its parent `stack`, which deletes it at the end of the
        // test.
        auto *screen_ptr = new OrdersScreen(&stack);
        screen_layout->addWidget(screen_ptr);
        OrdersScreen &screen = *screen_ptr;
        stack.resize(1500, 520);
        stack.show();
        QVERIFY(stack.grab().save(dir + QStringLiteral("/order_history.png")));
        bool saved = false;
        // Capturing by reference works because the click below returns only after the sheet has
        // closed, while `saved` and `dir` are still in scope.
        on_next_modal([&](QWidget *modal) {
            QTest::qWait(50); // let the sheet settle its layout before the picture
            saved = modal->grab().save(dir + QStringLiteral("/order_details.png"));
            modal->close();
        });
        // Newest first puts the 14:00 order in row 2, below those of 14:20 and 14:05. It is the
        // one with a customer, a discount and three lines, so it fills the sheet best.
        QTest::mouseClick(view_button(screen.table(), 2), Qt::LeftButton);
        QVERIFY(saved);
    }
};

// Supplies `main`, which creates the application object and runs the private slots as tests. The
// moc include after it is needed because the Q_OBJECT class is defined in a source file, not a
// header.
QTEST_MAIN(TestOrdersScreen)
#include "test_orders_screen.moc"
