// The inventory page driven as the operator does: the stock table, edits collected and
// saved together, the loads that drop them, the low-stock look, and a failing save.
#include "database/db.h"
#include "pos_test_helpers.h"
#include "services/order_service.h"
#include "support/stock_fixtures.h"
#include "support/test_env.h"
#include "support/widget_test.h"
#include "ui/inventory_screen.h"
#include "utils/constants.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

namespace {

// Scans column 0 for an exact, case-sensitive match and gives the first row that has it, or -1
// when the name is not listed, as after a search that filters it out. Row numbers hold only until
// the next load, so the helpers below look the row up by name each time.
int row_of(const InventoryScreen &screen, const QString &name)
{
    for (int r = 0; r < screen.table->rowCount(); ++r)
        if (screen.table->item(r, 0) && screen.table->item(r, 0)->text() == name)
            return r;
    return -1;
}

// Column 1 holds the "Yes"/"No" box. The result is null when the product is not listed or the cell
// holds another kind of widget. A pointer taken before a save, a search or a new show should be
// fetched again afterwards, since the table is filled anew.
QComboBox *track_box(const InventoryScreen &screen, const QString &name)
{
    return qobject_cast<QComboBox *>(screen.table->cellWidget(row_of(screen, name), 1));
}

// Serves both number columns: 2 for the current stock, 3 for the minimum. Null on the same terms
// as track_box().
QDoubleSpinBox *spin(const InventoryScreen &screen, const QString &name, int column)
{
    return qobject_cast<QDoubleSpinBox *>(screen.table->cellWidget(row_of(screen, name), column));
}
QDoubleSpinBox *stock_box(const InventoryScreen &screen, const QString &name) { return spin(screen, name, 2); }
QDoubleSpinBox *min_box(const InventoryScreen &screen, const QString &name) { return spin(screen, name, 3); }

// Replaces a box's value by typing, as an operator does.
void type_value(QDoubleSpinBox *box, const QString &text)
{
    // Ctrl+A selects the old text, so the first key replaces it and the rest append. No Enter or
    // focus change follows: the tests count on the edit being recorded while the box still has the
    // focus. The box must be enabled, or the keys change nothing.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
}

// Picks "Yes" or "No" with the arrow keys.
void choose(QComboBox *box, const QString &text)
{
    // With two entries one key is enough: Down from index 0, Up from index 1. Nothing is sent when
    // the text is already chosen, so no edit is recorded then. The text must be one of the
    // entries, as the loop ends only on a match.
    box->setFocus();
    while (box->currentText() != text)
        QTest::keyClick(box, box->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
}

// Presses "Save Changes" and answers the box that follows.
SeenMessageBox press_save(InventoryScreen &screen)
{
    // The closer is set up before the click because a modal box runs its own event loop inside it,
    // and a line after the click would run only once the box was gone. By the time the click
    // returns, the title, text and icon are filled in for the caller.
    SeenMessageBox seen;
    close_next_message_box(&seen);
    QTest::mouseClick(screen.save_btn, Qt::LeftButton);
    return seen;
}

// The line edit inside the spin box, which carries the font and colour the operator sees on the
// number.
QLineEdit *text_of(QDoubleSpinBox *box) { return box->findChild<QLineEdit *>(); }

// Both marks are needed, bold and the danger colour. A low-stock box that has been greyed out
// stays bold but loses the colour, so this gives false for it.
bool shows_low_stock(QDoubleSpinBox *box)
{
    QLineEdit *edit = text_of(box);
    return edit->font().bold() && edit->palette().color(QPalette::Text) == QColor(QString::fromLatin1(COLORS.btn_danger));
}

} // namespace

// The tests put products into the store first, then build and show the screen, since the table is
// filled from the store at a load. Edits go in through key presses and gather in the screen's
// pending_changes, where a test can inspect them, and press_save() sends them out and returns the
// message box that answered. Results are then checked on both sides: the store through
// stored_product(), and the reloaded table through the lookups by name above.
class TestInventoryScreen : public WidgetTest
{
    Q_OBJECT

private Q_SLOTS:
    // Checks the fixed parts of the page, then the rows of three products, then the search. The
    // lower-case "masala chai" is there for the order: by bytes it comes after "Veg Pizza", while
    // an order that ignored case would put it between the other two.
    void page_and_rows()
    {
        store_stock_product(QStringLiteral("Veg Pizza"), true, 12, 3);
        store_stock_product(QStringLiteral("masala chai"), false, 0, 0, /*active*/ false);
        store_stock_product(QStringLiteral("Cold Coffee"), false, 4, 1);
        InventoryScreen screen;
        screen.resize(1200, 700); // as wide as the main window makes a page on a 1366 px screen or wider: the search at its full width
        screen.show();

        QStringList titles;
        for (QLabel *label : screen.findChildren<QLabel *>())
            titles << label->text();
        QVERIFY(titles.contains(QStringLiteral("Inventory Management")));
        QCOMPARE(screen.search_input->placeholderText(), QStringLiteral("Search products..."));
        QCOMPARE(screen.search_input->width(), 300);
        QCOMPARE(screen.save_btn->text(), QStringLiteral("Save Changes"));
        // With nothing pending there is nothing to save, so the button starts disabled.
        QVERIFY(!screen.save_btn->isEnabled());

        QTableWidget *table = screen.table;
        QStringList headers;
        for (int c = 0; c < table->columnCount(); ++c)
            headers << table->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"Product", "Track Inventory", "Current Stock", "Min Stock"}));
        QVERIFY(!table->verticalHeader()->isVisible());
        // A click on a header must do nothing, so the operator cannot re-sort the list.
        QVERIFY(!table->horizontalHeader()->sectionsClickable());
        QCOMPARE(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);

        // Byte order of the names, inactive products too.
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Cold Coffee"));
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("Veg Pizza"));
        QCOMPARE(table->item(2, 0)->text(), QStringLiteral("masala chai"));
        QCOMPARE(table->rowHeight(1), 45);
        // Enabled and nothing more: the name can be neither selected nor edited in place.
        QCOMPARE(table->item(1, 0)->flags(), Qt::ItemIsEnabled);

        QComboBox *track = track_box(screen, QStringLiteral("Veg Pizza"));
        QCOMPARE(track->count(), 2);
        QCOMPARE(track->itemText(0), QStringLiteral("Yes"));
        QCOMPARE(track->itemText(1), QStringLiteral("No"));
        QCOMPARE(track->currentText(), QStringLiteral("Yes"));
        QCOMPARE(track_box(screen, QStringLiteral("Cold Coffee"))->currentText(), QStringLiteral("No"));
        // The product's name is part of the accessible name, since the same control repeats in
        // every row and would otherwise be announced alike.
        QCOMPARE(track->accessibleName(), QStringLiteral("Track Inventory: Veg Pizza"));

        QDoubleSpinBox *stock = stock_box(screen, QStringLiteral("Veg Pizza"));
        QCOMPARE(stock->value(), 12.0);
        QCOMPARE(stock->minimum(), 0.0);
        QCOMPARE(stock->maximum(), 999999.0);
        QCOMPARE(stock->decimals(), 2);
        QCOMPARE(stock->singleStep(), 1.0);
        QVERIFY(stock->isEnabled());
        // An untracked product locks only its stock box; the minimum can still be set, as the next
        // line shows.
        QVERIFY(!stock_box(screen, QStringLiteral("Cold Coffee"))->isEnabled());
        QVERIFY(min_box(screen, QStringLiteral("Cold Coffee"))->isEnabled());
        QCOMPARE(min_box(screen, QStringLiteral("Veg Pizza"))->value(), 3.0);

        // Filling the table recorded nothing.
        QVERIFY(screen.pending_changes.empty());

        // The search keeps the typed text in lower case and lists what contains it.
        type_into(screen.search_input, QStringLiteral("PIZ"));
        QCOMPARE(screen.search_text, QStringLiteral("piz"));
        // "piz" is found in "Veg Pizza" despite the capital P, so the comparison ignores case on
        // both sides.
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Veg Pizza"));
    }

    // Edits to three products go out together; a value changed and changed back is an
    // edit too. The reloaded table shows what was stored.
    void saves_all_edits_together()
    {
        // Pizza starts untracked so that one product gets two edits. Lassi is left alone in the
        // first save, to show that an unedited row keeps its value, and is used for the second
        // part.
        const qint64 pizza = store_stock_product(QStringLiteral("Veg Pizza"), false, 0, 0);
        const qint64 coffee = store_stock_product(QStringLiteral("Cold Coffee"), true, 10, 2);
        const qint64 fries = store_stock_product(QStringLiteral("French Fries"), true, 30, 5);
        const qint64 lassi = store_stock_product(QStringLiteral("Lassi"), true, 8, 1);
        InventoryScreen screen;
        screen.show();

        // Tracking has to be switched on first: the stock box of an untracked product is disabled
        // and would not take the typing.
        choose(track_box(screen, QStringLiteral("Veg Pizza")), QStringLiteral("Yes"));
        QVERIFY(stock_box(screen, QStringLiteral("Veg Pizza"))->isEnabled());
        type_value(stock_box(screen, QStringLiteral("Veg Pizza")), QStringLiteral("25"));
        type_value(min_box(screen, QStringLiteral("Cold Coffee")), QStringLiteral("4.5"));
        type_value(stock_box(screen, QStringLiteral("French Fries")), QStringLiteral("0"));
        QCOMPARE(screen.save_btn->text(), QStringLiteral("Save Changes *"));
        QVERIFY(screen.save_btn->isEnabled());

        // First-touched order, only the touched fields, latest values.
        const auto &entries = screen.pending_changes.entries();
        // Four edits but three entries: the tracking and the stock of the pizza share one. Typing
        // "25" passes through 2 and "4.5" through 4, yet only the last value of a field remains.
        // The entries are held by reference, so they are read before the save empties them.
        QCOMPARE(entries.size(), std::size_t(3));
        QCOMPARE(entries[0].product_id, pizza);
        QCOMPARE(entries[0].track_inventory, std::optional<bool>(true));
        QCOMPARE(entries[0].current_stock, std::optional<double>(25.0));
        // An untouched field stays empty in the entry, which is how the save knows to leave its
        // column alone.
        QVERIFY(!entries[0].minimum_stock);
        QCOMPARE(entries[1].product_id, coffee);
        QCOMPARE(entries[1].columns(), QStringList{"minimum_stock"});
        QCOMPARE(entries[2].product_id, fries);
        // A typed zero is a value, distinct from an empty optional, and has to reach the store.
        QCOMPARE(entries[2].current_stock, std::optional<double>(0.0));

        const SeenMessageBox seen = press_save(screen);
        QVERIFY(seen.seen);
        QCOMPARE(seen.title, QStringLiteral("Success"));
        QCOMPARE(seen.text, QStringLiteral("Inventory updated successfully!"));
        QCOMPARE(seen.icon, QMessageBox::Information);

        QCOMPARE(stored_product(pizza).track_inventory, std::optional<bool>(true));
        QCOMPARE(stored_product(pizza).current_stock, std::optional<double>(25.0));
        QCOMPARE(stored_product(coffee).minimum_stock, std::optional<double>(4.5));
        // Only the minimum of the coffee was edited, so its stock stays at 10.
        QCOMPARE(stored_product(coffee).current_stock, std::optional<double>(10.0));
        QCOMPARE(stored_product(fries).current_stock, std::optional<double>(0.0));
        QCOMPARE(stored_product(lassi).current_stock, std::optional<double>(8.0));

        QVERIFY(screen.pending_changes.empty());
        QCOMPARE(screen.save_btn->text(), QStringLiteral("Save Changes"));
        QVERIFY(!screen.save_btn->isEnabled());
        // The boxes are looked up afresh, as the save has reloaded the table.
        QCOMPARE(stock_box(screen, QStringLiteral("Veg Pizza"))->value(), 25.0);
        QCOMPARE(min_box(screen, QStringLiteral("Cold Coffee"))->value(), 4.5);
        QVERIFY(shows_low_stock(stock_box(screen, QStringLiteral("French Fries")))); // 0 at or below 5, now

        // Changed and changed back: still written.
        {
            // Another session lowers the stock to 7 while the page still shows the 8 it loaded.
            // Only the named column is updated.
            Session s = SessionLocal();
            Product p = stored_product(lassi);
            p.current_stock = 7.0; // a sale meanwhile
            s.update(p, {QStringLiteral("current_stock")});
            s.commit();
        }
        // The box goes 8, 9, 8 and ends where the load left it. A save that skipped values equal
        // to the loaded ones would leave 7 in the store; the operator's 8 has to win.
        type_value(stock_box(screen, QStringLiteral("Lassi")), QStringLiteral("9"));
        type_value(stock_box(screen, QStringLiteral("Lassi")), QStringLiteral("8"));
        QCOMPARE(press_save(screen).title, QStringLiteral("Success"));
        QCOMPARE(stored_product(lassi).current_stock, std::optional<double>(8.0));
    }

    // The third of three writes is refused by the store, so the test can tell a save that is
    // undone as a whole from one that stops halfway, and then that the edits survive for a second
    // try.
    void a_failing_save_keeps_the_edits()
    {
        SKIP_ON_SERVER_STORE("refuses the write with an SQLite trigger");
        const qint64 pizza = store_stock_product(QStringLiteral("Veg Pizza"), true, 12, 3);
        const qint64 coffee = store_stock_product(QStringLiteral("Cold Coffee"), true, 10, 2);
        const qint64 fries = store_stock_product(QStringLiteral("French Fries"), true, 30, 5);
        {
            Session s = SessionLocal();
            // The trigger matches by name, so only the fries are refused, and its message is the
            // text the error box must repeat. ABORT undoes just the failing statement and leaves
            // the transaction open, so the two earlier updates go away only if the save rolls
            // back.
            s.execute_now(QStringLiteral("CREATE TRIGGER refuse_fries BEFORE UPDATE ON products WHEN NEW.name = "
                                         "'French Fries' BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
        }
        InventoryScreen screen;
        screen.show();
        // The fries are edited last on purpose: edits go out in first-touched order, so the other
        // two are already written when the refusal comes.
        type_value(stock_box(screen, QStringLiteral("Veg Pizza")), QStringLiteral("20"));
        type_value(stock_box(screen, QStringLiteral("Cold Coffee")), QStringLiteral("15"));
        type_value(min_box(screen, QStringLiteral("French Fries")), QStringLiteral("6"));

        const SeenMessageBox seen = press_save(screen);
        QCOMPARE(seen.title, QStringLiteral("Error"));
        QCOMPARE(seen.text, QStringLiteral("Failed to save changes: disk is full"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        // One transaction: the two products written before the refusal are not stored either.
        QCOMPARE(stored_product(pizza).current_stock, std::optional<double>(12.0));
        QCOMPARE(stored_product(coffee).current_stock, std::optional<double>(10.0));
        QCOMPARE(stored_product(fries).minimum_stock, std::optional<double>(5.0));
        // All three edits are still pending, the two that had been accepted as well, because the
        // rollback took those back too.
        QCOMPARE(screen.pending_changes.size(), std::size_t(3));
        QCOMPARE(screen.save_btn->text(), QStringLiteral("Save Changes *"));
        QVERIFY(screen.save_btn->isEnabled());
        // The box still shows the typed 20 while the store holds 12: a failed save does not reload
        // the table, which would wipe out the operator's input.
        QCOMPARE(stock_box(screen, QStringLiteral("Veg Pizza"))->value(), 20.0);

        // Once the store takes writes again, the kept edits save.
        {
            Session s = SessionLocal();
            s.execute_now(QStringLiteral("DROP TRIGGER refuse_fries"));
        }
        // Nothing is typed again; what is written now comes from the edits kept after the failure.
        QCOMPARE(press_save(screen).title, QStringLiteral("Success"));
        QCOMPARE(stored_product(pizza).current_stock, std::optional<double>(20.0));
        QCOMPARE(stored_product(coffee).current_stock, std::optional<double>(15.0));
        QCOMPARE(stored_product(fries).minimum_stock, std::optional<double>(6.0));
    }

    // Two ways to make the page load again. The value of "how" selects the branch in the test:
    // "search" types into the search, the other row hides and shows the page.
    void loads_drop_pending_edits_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("typing in the search") << "search";
        QTest::newRow("leaving and coming back") << "show again";
    }
    // An edit of 12 to 40 is made and left unsaved, then a load happens. The edit must vanish from
    // the pending changes, the button and the box alike; a box still showing 40 with nothing
    // pending would mislead the operator.
    void loads_drop_pending_edits()
    {
        QFETCH(QString, how);
        const qint64 pizza = store_stock_product(QStringLiteral("Veg Pizza"), true, 12, 3);
        InventoryScreen screen;
        screen.show();
        type_value(stock_box(screen, QStringLiteral("Veg Pizza")), QStringLiteral("40"));
        QCOMPARE(screen.save_btn->text(), QStringLiteral("Save Changes *"));

        if (how == QLatin1String("search")) {
            // "veg" still matches the product, so its row is there to be read after the load.
            type_into(screen.search_input, QStringLiteral("veg"));
        } else {
            // Showing the page again is what loads it, so a hidden page picks up the stored values
            // on its return.
            screen.hide();
            screen.show();
        }
        QVERIFY(screen.pending_changes.empty());
        QCOMPARE(screen.save_btn->text(), QStringLiteral("Save Changes"));
        QVERIFY(!screen.save_btn->isEnabled());
        QCOMPARE(stock_box(screen, QStringLiteral("Veg Pizza"))->value(), 12.0);
        QCOMPARE(stored_product(pizza).current_stock, std::optional<double>(12.0));
    }

    // "No" greys the box out at once and keeps its value; only tracking is written.
    void no_greys_out_the_stock_box()
    {
        const qint64 pizza = store_stock_product(QStringLiteral("Veg Pizza"), true, 12, 3);
        InventoryScreen screen;
        screen.show();
        // This pointer is good until the save, since nothing before it reloads the table. After
        // the save the box is looked up again.
        QDoubleSpinBox *stock = stock_box(screen, QStringLiteral("Veg Pizza"));
        choose(track_box(screen, QStringLiteral("Veg Pizza")), QStringLiteral("No"));
        QVERIFY(!stock->isEnabled());
        QCOMPARE(stock->value(), 12.0);
        QCOMPARE(text_of(stock)->palette().color(QPalette::Text), QColor(0xA0, 0xA0, 0xA0));
        // The entry must exist, as it is dereferenced here. That it names only track_inventory
        // shows that disabling the stock box did not record its value as an edit.
        QCOMPARE(screen.pending_changes.find(pizza)->columns(), QStringList{"track_inventory"});
        // Back to "Yes" and again to "No": the box follows each change, and the entry keeps the
        // last choice, so false is what gets stored.
        choose(track_box(screen, QStringLiteral("Veg Pizza")), QStringLiteral("Yes"));
        QVERIFY(stock->isEnabled());
        choose(track_box(screen, QStringLiteral("Veg Pizza")), QStringLiteral("No"));

        QCOMPARE(press_save(screen).title, QStringLiteral("Success"));
        QCOMPARE(stored_product(pizza).track_inventory, std::optional<bool>(false));
        QCOMPARE(stored_product(pizza).current_stock, std::optional<double>(12.0));
        QVERIFY(!stock_box(screen, QStringLiteral("Veg Pizza"))->isEnabled());
    }

    // The look needs tracking and a stock at or below the minimum. Equality counts, so 5 of 5 and
    // 0 of 0 are low, while 6 of 5 is not. Without tracking even 2 of 5 is not low.
    void low_stock_look_data()
    {
        QTest::addColumn<bool>("tracked");
        QTest::addColumn<double>("stock");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<bool>("low");
        QTest::newRow("tracked at its minimum") << true << 5.0 << 5.0 << true;
        QTest::newRow("tracked, 0 and 0") << true << 0.0 << 0.0 << true;
        QTest::newRow("tracked below") << true << 2.0 << 5.0 << true;
        QTest::newRow("tracked above") << true << 6.0 << 5.0 << false;
        QTest::newRow("untracked, 0 and 0") << false << 0.0 << 0.0 << false;
        QTest::newRow("untracked below") << false << 2.0 << 5.0 << false;
    }
    // Loads one product per row and reads the look from its stock box. The minimum box must never
    // take it, whatever the stock is.
    void low_stock_look()
    {
        QFETCH(bool, tracked);
        QFETCH(double, stock);
        QFETCH(double, minimum);
        QFETCH(bool, low);
        store_stock_product(QStringLiteral("Paneer Tikka"), tracked, stock, minimum);
        InventoryScreen screen;
        screen.show();
        QDoubleSpinBox *box = stock_box(screen, QStringLiteral("Paneer Tikka"));
        QCOMPARE(shows_low_stock(box), low);
        QVERIFY(!shows_low_stock(min_box(screen, QStringLiteral("Paneer Tikka"))));
        // The rest concerns how the look behaves under edits, which only the low rows can show.
        if (!low)
            return;
        // Decided at the load: editing does not change it; greyed out, it reads grey as
        // every greyed-out box does, still bold.
        type_value(min_box(screen, QStringLiteral("Paneer Tikka")), QStringLiteral("0"));
        // With the minimum at 0 and the stock at 100 the product is no longer low by its typed
        // values, yet the box keeps the look until the next load.
        type_value(box, QStringLiteral("100"));
        QVERIFY(shows_low_stock(box));
        choose(track_box(screen, QStringLiteral("Paneer Tikka")), QStringLiteral("No"));
        QVERIFY(!box->isEnabled());
        // Colour and weight are checked apart here, because shows_low_stock() asks for the danger
        // colour and would give false on a greyed-out box.
        QCOMPARE(text_of(box)->palette().color(QPalette::Text), QColor(0xA0, 0xA0, 0xA0));
        QVERIFY(text_of(box)->font().bold());
    }

    // Shown within the boxes' range and to two decimals, never written back unless the
    // box itself is changed.
    void stored_values_out_of_range_data()
    {
        // The minimum is 1 in all rows. A stock of -3 is shown as 0.00 and is low, 1e7 is cut to
        // 999999.00, and 2.3456 is rounded to 2.35; the last two are above 1 and so not low.
        QTest::addColumn<double>("stored_stock");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("low");
        QTest::newRow("below zero") << -3.0 << "0.00" << true;
        QTest::newRow("above the maximum") << 1e7 << "999999.00" << false;
        QTest::newRow("more than two decimals") << 2.3456 << "2.35" << false;
    }
    // What the box shows can differ from what is stored, so the test edits the other two fields,
    // saves, and checks that the stock in the store is still the original number and not the one
    // on show.
    void stored_values_out_of_range()
    {
        QFETCH(double, stored_stock);
        QFETCH(QString, shown);
        QFETCH(bool, low);
        const qint64 id = store_stock_product(QStringLiteral("Rice Bowl"), true, stored_stock, 1.0);
        InventoryScreen screen;
        screen.show();
        QDoubleSpinBox *box = stock_box(screen, QStringLiteral("Rice Bowl"));
        QCOMPARE(box->text(), shown);
        QCOMPARE(shows_low_stock(box), low);
        // Fitting the value into the box at the load changes it, for instance from -3 to 0, and
        // that must not be taken for an edit.
        QVERIFY(screen.pending_changes.empty());

        type_value(min_box(screen, QStringLiteral("Rice Bowl")), QStringLiteral("2"));
        choose(track_box(screen, QStringLiteral("Rice Bowl")), QStringLiteral("No"));
        QCOMPARE(press_save(screen).title, QStringLiteral("Success"));
        // The exact stored value, say 2.3456, has survived a save of the same product.
        QCOMPARE(stored_product(id).current_stock, std::optional<double>(stored_stock));
        QCOMPARE(stored_product(id).minimum_stock, std::optional<double>(2.0));
        QCOMPARE(stored_product(id).track_inventory, std::optional<bool>(false));
    }

    // The soup is edited first, so the save meets the deleted product before the pizza: skipping
    // it must neither stop the save nor turn it into an error.
    void a_product_deleted_meanwhile_is_skipped()
    {
        const qint64 pizza = store_stock_product(QStringLiteral("Veg Pizza"), true, 12, 3);
        const qint64 soup = store_stock_product(QStringLiteral("Tomato Soup"), true, 6, 1);
        InventoryScreen screen;
        screen.show();
        type_value(stock_box(screen, QStringLiteral("Tomato Soup")), QStringLiteral("9"));
        type_value(stock_box(screen, QStringLiteral("Veg Pizza")), QStringLiteral("14"));
        {
            // Removed through a session of its own, while the page still lists the product and
            // holds an edit for it.
            Session s = SessionLocal();
            s.remove(stored_product(soup));
            s.commit();
        }
        const SeenMessageBox seen = press_save(screen);
        QCOMPARE(seen.title, QStringLiteral("Success"));
        QCOMPARE(stored_product(pizza).current_stock, std::optional<double>(14.0));
        Session s = SessionLocal();
        // The pending edit must not bring the deleted product back.
        QVERIFY(!s.get<Product>(QVariant(static_cast<qlonglong>(soup))));
        QCOMPARE(screen.table->rowCount(), 1);
    }

    // The stock set here bounds the cart, a sale lowers it, and the page shows the rest.
    void tracked_stock_bounds_the_cart_and_sales_lower_it()
    {
        // Starts untracked, so the limit the cart runs into below can come only from what is saved
        // on the inventory page.
        const qint64 pizza = store_stock_product(QStringLiteral("Veg Pizza"), false, 0, 0);
        InventoryScreen inventory;
        inventory.show();
        choose(track_box(inventory, QStringLiteral("Veg Pizza")), QStringLiteral("Yes"));
        type_value(stock_box(inventory, QStringLiteral("Veg Pizza")), QStringLiteral("3"));
        type_value(min_box(inventory, QStringLiteral("Veg Pizza")), QStringLiteral("1"));
        QCOMPARE(press_save(inventory).title, QStringLiteral("Success"));
        // Hidden so that showing it later loads the stock left after the sale.
        inventory.hide();

        POSScreen pos;
        pos.show();
        // Three clicks use up the stock of 3. The fourth, below, is refused with a message box and
        // leaves the quantity at 3; its closer is set up before that click.
        QVERIFY(pos_test::click_card(pos, QStringLiteral("Veg Pizza"), 3));
        SeenMessageBox refused;
        close_next_message_box(&refused);
        QVERIFY(pos_test::click_card(pos, QStringLiteral("Veg Pizza")));
        QCOMPARE(refused.title, QStringLiteral("Limit Reached"));
        QCOMPARE(pos.cart.find(pizza)->qty, 3);
        QVERIFY(pos_test::line_of(pos, pizza));
        QTest::mouseClick(pos_test::line_of(pos, pizza)->minus_button(), Qt::LeftButton); // sell two of the three
        QCOMPARE(pos.cart.find(pizza)->qty, 2);
        // The cart holds two by now, and creating the order is what lowers the stored stock.
        const auto [order, error] = OrderService::create_order(1, vocab::kTakeAway, std::nullopt, std::nullopt, pos.cart, 200,
                                                               10, 0, 210, Payments::of(210, 0, 0));
        QVERIFY2(order, qPrintable(error));

        inventory.show();
        QDoubleSpinBox *stock = stock_box(inventory, QStringLiteral("Veg Pizza"));
        // 3 in stock less 2 sold leaves 1, which equals the minimum of 1 and so gets the low-stock
        // look.
        QCOMPARE(stock->value(), 1.0);
        QVERIFY(shows_low_stock(stock)); // at its minimum
        QCOMPARE(track_box(inventory, QStringLiteral("Veg Pizza"))->currentText(), QStringLiteral("Yes"));
    }

    // A long list: the operator scrolls to its end and finds every row with its stored
    // values and controls that edit and save as anywhere else.
    void long_list_rows_work_wherever_scrolled()
    {
        // ids[i] belongs to "Dish i". The number is padded to three digits, as in "Dish 007", so
        // that the order by name is the order by number. Even dishes are tracked, and the stock
        // equals the number, so each row's expected values follow from its name.
        std::vector<qint64> ids;
        for (int i = 0; i < 150; ++i)
            ids.push_back(store_stock_product(QStringLiteral("Dish %1").arg(i, 3, 10, QLatin1Char('0')), i % 2 == 0, i, 1));
        QWidget stack;
        // The stack is the parent and owns the page, so the page goes away with it at the end of
        // the test.
        auto *screen = new InventoryScreen(&stack);
        frame_as_page(stack, screen);
        stack.resize(1200, 620);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        QCOMPARE(screen->table->rowCount(), 150);
        QScrollBar *bar = screen->table->verticalScrollBar();
        // Checks the rows in view at the middle of the list and again at its end.
        for (const int value : {bar->maximum() / 2, bar->maximum()}) {
            bar->setValue(value);
            // Lets work that the scrolling has queued run before the rows are examined.
            QCoreApplication::processEvents();
            const int first = screen->table->rowAt(0);
            // rowAt() gives -1 when the point lies below the last row; the loop then goes on to
            // 149, the last of the 150.
            const int last = screen->table->rowAt(screen->table->viewport()->height() - 1);
            QVERIFY(first > 0);
            for (int row = first; row <= (last < 0 ? 149 : last); ++row) {
                const QString name = screen->table->item(row, 0)->text();
                // Cuts off the five characters of "Dish ", so "Dish 148" gives 148, which by
                // construction is also the stock.
                const int i = name.mid(5).toInt();
                QVERIFY2(track_box(*screen, name) && stock_box(*screen, name) && min_box(*screen, name), qPrintable(name));
                QCOMPARE(track_box(*screen, name)->currentText(), i % 2 == 0 ? QStringLiteral("Yes") : QStringLiteral("No"));
                QCOMPARE(stock_box(*screen, name)->value(), double(i));
                QCOMPARE(stock_box(*screen, name)->isEnabled(), i % 2 == 0);
            }
        }
        // Dish 148 is even, hence tracked and open to typing, and near the end where the list now
        // stands. Its neighbour 147 must keep its own stock, which would show an edit landing in
        // the wrong row.
        type_value(stock_box(*screen, QStringLiteral("Dish 148")), QStringLiteral("77"));
        QCOMPARE(press_save(*screen).title, QStringLiteral("Success"));
        QCOMPARE(stored_product(ids[148]).current_stock, std::optional<double>(77.0));
        QCOMPARE(stored_product(ids[147]).current_stock, std::optional<double>(147.0));
    }

    // The wheel over a row's control scrolls the list and changes nothing, unless the
    // operator gave that control the focus first (a click or Tab).
    void wheel_over_a_row_scrolls_unless_focused_data()
    {
        // The column selects the kind of control: 1 is the "Yes"/"No" box, 2 and 3 are number
        // boxes.
        QTest::addColumn<int>("column");
        QTest::newRow("Track Inventory") << 1;
        QTest::newRow("Current Stock") << 2;
        QTest::newRow("Min Stock") << 3;
    }
    // Sixty rows do not fit a window 620 high, so the list has room to scroll. The stored values
    // leave the controls room to move as well: "Yes" has "No" below it, and 5 and 1 are above
    // zero.
    void wheel_over_a_row_scrolls_unless_focused()
    {
        QFETCH(int, column);
        for (int i = 0; i < 60; ++i)
            store_stock_product(QStringLiteral("Dish %1").arg(i, 3, 10, QLatin1Char('0')), true, 5, 1);
        QWidget stack;
        auto *screen = new InventoryScreen(&stack);
        frame_as_page(stack, screen);
        stack.resize(1200, 620);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        QWidget *control = screen->table->cellWidget(row_of(*screen, QStringLiteral("Dish 001")), column);
        QVERIFY(control);
        // Reads either kind of control as text, so that one comparison serves all three columns.
        const auto value = [control] {
            if (auto *combo = qobject_cast<QComboBox *>(control))
                return combo->currentText();
            return QString::number(qobject_cast<QDoubleSpinBox *>(control)->value());
        };
        const QString before = value();
        // One notch downwards, sent straight to the control, so the real pointer's position does
        // not matter.
        const auto wheel_down = [control] {
            const QPointF inside = QPointF(control->rect().center());
            QWheelEvent event(inside, QPointF(control->mapToGlobal(inside.toPoint())), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(control, &event);
        };

        // Puts the focus outside the table, so that no row control holds it during the first half.
        screen->search_input->setFocus();
        QScrollBar *bar = screen->table->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        wheel_down();
        QVERIFY(bar->value() > 0);
        QCOMPARE(value(), before);
        // The wheel must not give the control the focus either, or a second notch would change the
        // value.
        QVERIFY(!control->hasFocus());
        QVERIFY(!screen->save_btn->isEnabled());
        QCOMPARE(screen->save_btn->text(), QStringLiteral("Save Changes"));

        // Back to the top, then the same notch with the focus on the control: now it changes the
        // value and counts as an edit.
        bar->setValue(0);
        control->setFocus();
        wheel_down();
        QVERIFY(value() != before);
        QCOMPARE(screen->save_btn->text(), QStringLiteral("Save Changes *"));
    }

    // Renders the page to inventory.png for viewing, and only when the directory is set in the
    // environment; otherwise the test is skipped. The picture is not compared with anything.
    void render_screenshot()
    {
        const QString dir = qEnvironmentVariable("TAVOLIX_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("set TAVOLIX_SCREENSHOT_DIR to render the inventory page");
        // The products cover the different looks: 3 of 5, 8 of 8 and 0 of 2 are low, two are
        // untracked with greyed-out stock boxes, and the rest are well stocked.
        store_stock_product(QStringLiteral("Margherita Pizza"), true, 24, 5);
        store_stock_product(QStringLiteral("Veg Burger"), true, 3, 5);
        store_stock_product(QStringLiteral("Paneer Tikka"), true, 8, 8);
        store_stock_product(QStringLiteral("French Fries"), true, 40, 10);
        store_stock_product(QStringLiteral("Cold Coffee"), true, 0, 2);
        store_stock_product(QStringLiteral("Masala Chai"), false, 0, 0);
        store_stock_product(QStringLiteral("Chocolate Brownie"), true, 12.5, 4);
        store_stock_product(QStringLiteral("Fresh Lime Soda"), false, 0, 0);
        store_stock_product(QStringLiteral("Garlic Bread"), true, 15, 6);

        QWidget stack;
        auto *screen = new InventoryScreen(&stack);
        frame_as_page(stack, screen);
        stack.resize(1200, 620);
        stack.show();
        // One pending edit, so that the starred button shows.
        QTest::keyClick(min_box(*screen, QStringLiteral("Garlic Bread")), Qt::Key_Down);
        QCoreApplication::sendPostedEvents(); // the header row makes room for the starred text
        // The directory has to exist, as saving a picture does not create it; a failed save fails
        // the test.
        QVERIFY(stack.grab().save(dir + QStringLiteral("/inventory.png")));
    }
};

QTEST_MAIN(TestInventoryScreen)
#include "test_inventory_screen.moc"
