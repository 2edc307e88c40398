// The sales terminal as the operator sees it: layout, catalogue, choosers, cart, totals.

#include "pos_test_helpers.h"

#include "support/test_env.h"
#include "ui/customer_dialog.h"
#include "utils/settings_manager.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace pos_test;

namespace {

// Returns the name a screen reader would get for the widget, or an empty string when Qt offers no
// accessibility interface for it. The interface belongs to Qt's accessibility cache, so it is not
// deleted here.
QString accessible_name(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Follows the widget's label relation and returns the name of the first label attached to it. No
// interface and no label both give an empty string, so a caller can treat them alike.
QString label_of(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    if (!iface)
        return QString();
    const auto labels = iface->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
}

QStringList category_captions(const POSScreen &screen)
{
    QStringList out;
    // The texts are returned raw, in bar order, so an ampersand that is doubled for display stays
    // doubled here: "Fish && Chips", not "Fish & Chips".
    for (QPushButton *b : screen.cat_buttons)
        out << b->text();
    return out;
}

// The bar button drawn in the active (gradient) look.
QString active_category(const POSScreen &screen)
{
    // The captions are joined rather than stopping at the first match. Two highlighted buttons
    // would give something like "PizzaBurger" and none would give an empty string, so a comparison
    // with one caption also proves that exactly one button is active.
    QString active;
    for (QPushButton *b : screen.cat_buttons)
        if (b->styleSheet().contains(QStringLiteral("qlineargradient")))
            active += b->text();
    return active;
}

// The colour drawn just inside a field's border, left of its text.
QColor field_colour(QWidget *field)
{
    // Three pixels in from the left edge, at half height, lies past the border and before the
    // text, so the sample is the field's background. The widget is rendered by grab(), which
    // applies its current style sheet and enabled state.
    return field->grab().toImage().pixelColor(3, field->height() / 2);
}

} // namespace

// Each test function creates its own TestDataDir and screen, so no state passes from one to the
// next. The data directory is declared before the screen, which means C++ destroys the screen
// first, while its store still exists; keep that order in new tests. A slot ending in _data
// supplies the rows for the slot of the same name.
class TestPosScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test function, so the fonts are set before any
    // screen is laid out or compared pixel by pixel.
    void initTestCase() { apply_program_fonts(); }

    void first_view_of_the_terminal();
    void grid_shows_active_products_four_to_a_row();
    void category_and_search_combine();
    void search_typed_elsewhere_stays_in_force();
    void grid_keeps_the_cards_of_products_that_read_the_same();
    void cards_in_view_are_drawn_with_their_shadow();
    void category_bar_captions_and_choice_across_shows();
    void gst_title_follows_the_setting_data();
    void gst_title_follows_the_setting();
    void stock_limits_data();
    void stock_limits();
    void totals_data();
    void totals();
    void cart_lines_follow_the_cart();
    void markup_in_names_and_symbol_shows_as_typed();
    void order_type_and_table_combo();
    void quick_add_selects_the_newest_customer();
    void every_control_has_an_accessible_name();
    void own_session_for_the_screen_lifetime();
    void failed_load_shows_database_error();
    void store_failing_under_the_line_buttons();
    void render_cart_of_three_lines();
};

void TestPosScreen::first_view_of_the_terminal()
{
    TestDataDir dir;
    dir.seed();
    POSScreen screen;
    screen.show();

    QCOMPARE(category_captions(screen),
             (QStringList{"All Items", "Pizza", "Burger", "Sandwich", "Snacks", "Pasta", "Drinks", "Desserts"}));
    QCOMPARE(active_category(screen), QStringLiteral("All Items"));
    QCOMPARE(screen.product_cards().size(), 20);
    QCOMPARE(screen.customer_combo->count(), 1);
    QCOMPARE(screen.customer_combo->currentText(), QStringLiteral("Walk-in Customer"));
    // The walk-in entry carries no customer id. Invalid item data is what tells it apart from a
    // stored customer, whatever its caption says.
    QVERIFY(!screen.customer_combo->currentData().isValid());
    QCOMPARE(screen.table_combo->count(), 10);
    QCOMPARE(screen.table_combo->currentText(), QStringLiteral("Table 1"));
    QVERIFY(screen.dine_in_btn->isChecked());
    QVERIFY(!screen.take_away_btn->isChecked() && !screen.delivery_btn->isChecked());
    QVERIFY(screen.table_combo->isEnabled());
    QCOMPARE(screen.selected_payment_method, QStringLiteral("Cash"));
    QVERIFY(screen.cash_btn->styleSheet().contains(QStringLiteral("3px solid #2C3E50")));
    // Only the width and style are searched for, without the colour, so a thick solid border of
    // any colour on an unselected method would fail.
    QVERIFY(!screen.upi_btn->styleSheet().contains(QStringLiteral("3px solid")));
    QCOMPARE(screen.discount_input->text(), QStringLiteral("0"));
    QCOMPARE(screen.gst_title_label->text(), QStringLiteral("GST (5.0%)"));
    for (QLabel *value : {screen.subtotal_label, screen.tax_label, screen.discount_label, screen.total_label})
        QCOMPARE(value->text(), QStringLiteral("\u20B90.00"));

    // "&" is doubled so that it shows instead of marking a mnemonic.
    QCOMPARE(screen.checkout_btn->text(), QStringLiteral("Print Bill && Checkout"));
    QCOMPARE(accessible_name(screen.checkout_btn), QStringLiteral("Print Bill & Checkout"));

    auto *panel = screen.findChild<QFrame *>(QStringLiteral("CartArea"));
    QVERIFY(panel);
    QCOMPARE(panel->width(), 380);
    QVERIFY(panel->graphicsEffect());

    // Selecting another method moves the border.
    QTest::mouseClick(screen.upi_btn, Qt::LeftButton);
    QCOMPARE(screen.selected_payment_method, QStringLiteral("UPI"));
    QVERIFY(screen.upi_btn->styleSheet().contains(QStringLiteral("3px solid #2C3E50")));
    QVERIFY(!screen.cash_btn->styleSheet().contains(QStringLiteral("3px solid")));
}

void TestPosScreen::grid_shows_active_products_four_to_a_row()
{
    TestDataDir dir;
    dir.create_tables();
    // Ten products with one inactive leave nine cards. The names also show the order: "Dish 10"
    // comes last, by creation, where a sort by text would put it right after "Dish 1".
    for (int i = 1; i <= 10; ++i)
        store_product({QStringLiteral("Dish %1").arg(i), 10.0 * i, std::nullopt, false, 0, /*active*/ i != 5});
    POSScreen screen;
    screen.resize(1280, 600);
    screen.show();

    QCOMPARE(card_names(screen), (QStringList{"Dish 1", "Dish 2", "Dish 3", "Dish 4", "Dish 6", "Dish 7", "Dish 8",
                                              "Dish 9", "Dish 10"}));
    // Nine cards: rows of 4, 4 and 1 from the top-left corner.
    QList<QPair<int, int>> cells;
    // Positions are collected in card order, so both the cell and the sequence are checked: card
    // index 4 must land at row 1, column 0, and index 8 at row 2, column 0.
    for (ProductCard *card : screen.product_cards()) {
        int row = 0, column = 0, rs = 0, cs = 0;
        screen.product_grid->getItemPosition(screen.product_grid->indexOf(card), &row, &column, &rs, &cs);
        cells << qMakePair(row, column);
    }
    const QList<QPair<int, int>> expected{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 0}};
    QCOMPARE(cells, expected);
    // The rows keep the cards' full height from the first show on (the grid scrolls).
    const QList<ProductCard *> cards = screen.product_cards();
    // Cards 0, 4 and 8 are the first of their rows, so the differences in y are one row's height
    // plus the gap. Three rows need 3 * 220 + 2 * 15 = 690 pixels, more than the window's 600, so
    // rows squeezed to fit instead of scrolling would show up here.
    QCOMPARE(cards[4]->y() - cards[0]->y(), 220 + 15);
    QCOMPARE(cards[8]->y() - cards[4]->y(), 220 + 15);

    // Inactive stays hidden even when searched for by name.
    screen.search_products(QStringLiteral("Dish 5"));
    QCOMPARE(card_names(screen), QStringList{});
}

void TestPosScreen::category_and_search_combine()
{
    TestDataDir dir;
    dir.seed();
    POSScreen screen;
    screen.show();

    auto button = [&](const QString &caption) {
        for (QPushButton *b : screen.cat_buttons)
            if (b->text() == caption)
                return b;
        // The cast gives both return statements the same type. A bare nullptr would make the
        // lambda's deduced return types differ, and it would not compile.
        return static_cast<QPushButton *>(nullptr);
    };
    QTest::mouseClick(button(QStringLiteral("Drinks")), Qt::LeftButton);
    QCOMPARE(active_category(screen), QStringLiteral("Drinks"));
    QCOMPARE(card_names(screen), (QStringList{"Cold Coffee", "Coke", "Sprite", "Iced Tea", "Chocolate Shake"}));

    // "pizza" matches only products of another category: nothing here ...
    screen.search_products(QStringLiteral("pizza"));
    QCOMPARE(card_names(screen), QStringList{});
    // ... and all of them again under "All Items".
    QTest::mouseClick(button(QStringLiteral("All Items")), Qt::LeftButton);
    QCOMPARE(card_names(screen), (QStringList{"Margherita Pizza", "Farmhouse Pizza", "Cheese Burst Pizza"}));

    // A quote or a wildcard typed into the search is data, never SQL.
    screen.search_products(QStringLiteral("' OR 1=1 --"));
    QCOMPARE(card_names(screen), QStringList{});
    // The underscore stands for any one character, as in an SQL LIKE pattern, so "c_ke" finds
    // "Coke"; letter case is ignored as well.
    screen.search_products(QStringLiteral("c_ke"));
    QCOMPARE(card_names(screen), QStringList{"Coke"});
    // An empty query lifts the search filter. "All Items" is still the chosen category, so all 20
    // seeded products return.
    screen.search_products(QString());
    QCOMPARE(screen.product_cards().size(), 20);
}

void TestPosScreen::search_typed_elsewhere_stays_in_force()
{
    TestDataDir dir;
    dir.seed();
    POSScreen screen;
    screen.show();
    screen.search_products(QStringLiteral(" Burger"));
    QCOMPARE(screen.current_search_query, QStringLiteral(" Burger")); // kept as typed, not trimmed
    QCOMPARE(card_names(screen), (QStringList{"Veg Burger", "Chicken Burger"}));
    screen.hide();
    screen.show(); // the rebuilt grid keeps the filter
    QCOMPARE(card_names(screen), (QStringList{"Veg Burger", "Chicken Burger"}));
}

void TestPosScreen::category_bar_captions_and_choice_across_shows()
{
    TestDataDir dir;
    dir.create_tables();
    // This product has no category, so the bar has nothing to build a button from and shows "All
    // Items" alone.
    store_product({QStringLiteral("Loose Dish")});
    {
        POSScreen empty;
        empty.show();
        QCOMPARE(category_captions(empty), QStringList{"All Items"});
    }

    // Fish & Chips is stored first but with display order 2, and Soups second with 1. The bar
    // therefore shows them in the reverse of their creation order, which tells the two orderings
    // apart.
    const qint64 fish = store_category(QStringLiteral("Fish & Chips"), 2);
    const qint64 soups = store_category(QStringLiteral("Soups"), 1);
    store_product({QStringLiteral("Cod"), 200, fish});
    store_product({QStringLiteral("Tomato Soup"), 90, soups});
    POSScreen screen;
    screen.show();
    // Ordered by display order; the ampersand shows as itself.
    QCOMPARE(category_captions(screen), (QStringList{"All Items", "Soups", "Fish && Chips"}));
    // The accessible name has the single ampersand, because a screen reader should speak the name
    // and not the doubling needed for the button's text.
    QCOMPARE(accessible_name(screen.cat_buttons[2]), QStringLiteral("Fish & Chips"));

    QTest::mouseClick(screen.cat_buttons[2], Qt::LeftButton);
    QCOMPARE(card_names(screen), QStringList{"Cod"});

    // Another show rebuilds bar and grid, keeps the chosen category and marks its button.
    screen.hide();
    screen.show();
    // Showing the screen rebuilds the buttons, so the choice has to be held as a category id and
    // not as a button. For the same reason cat_buttons is read afresh after each show.
    QCOMPARE(*screen.current_category_id, fish);
    QCOMPARE(active_category(screen), QStringLiteral("Fish && Chips"));
    QCOMPARE(card_names(screen), QStringList{"Cod"});

    // A chosen category deleted meanwhile falls back to all products.
    {
        // The deletion goes through a separate session and is committed, so the screen can learn
        // of it only when it reads the store on its next show.
        Session s = SessionLocal();
        s.remove(*s.get<Category>(fish));
        s.commit();
    }
    screen.hide();
    screen.show();
    QVERIFY(!screen.current_category_id);
    QCOMPARE(active_category(screen), QStringLiteral("All Items"));
    // Cod is still listed although its category is gone: deleting a category does not take its
    // products off sale. The cards stand in order of creation.
    QCOMPARE(card_names(screen), (QStringList{"Loose Dish", "Cod", "Tomato Soup"}));
}

void TestPosScreen::gst_title_follows_the_setting_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("title");
    // The tax column is the rate applied to one product of 200: 12.5 percent gives 25.00 and 18
    // percent gives 36.00. Text that is not a number and a missing row both fall back to 5
    // percent, giving 10.00.
    QTest::addColumn<QString>("tax"); // of a 200 subtotal
    QTest::newRow("12.5") << "12.5" << "GST (12.5%)" << "\u20B925.00";
    QTest::newRow("18") << "18" << "GST (18.0%)" << "\u20B936.00";
    QTest::newRow("abc") << "abc" << "GST (5.0%)" << "\u20B910.00";
    // A null QString, not an empty one, marks the row to be deleted; the test tells the two apart
    // with isNull().
    QTest::newRow("missing row") << QString() << "GST (5.0%)" << "\u20B910.00";
}

void TestPosScreen::gst_title_follows_the_setting()
{
    QFETCH(QString, stored);
    QFETCH(QString, title);
    QFETCH(QString, tax);
    TestDataDir dir;
    dir.create_tables();
    // The stored rate is 5 before the screen is built, so the title and the 10.00 of tax seen
    // first are known starting values for the change that follows.
    set_setting(QStringLiteral("gst_percentage"), QStringLiteral("5"));
    store_product({QStringLiteral("Platter"), 200});
    POSScreen screen;
    screen.show();
    QVERIFY(click_card(screen, QStringLiteral("Platter")));
    QCOMPARE(screen.tax_label->text(), QStringLiteral("\u20B910.00"));

    // A new value applies from the next show on.
    {
        Session s = SessionLocal();
        if (stored.isNull())
            s.remove(Setting{QStringLiteral("gst_percentage"), std::nullopt});
        else
            settings::upsert(s, QStringLiteral("gst_percentage"), stored);
        s.commit();
    }
    // The commit alone changes nothing on a visible screen. The title still shows the old rate
    // until the hide and show below.
    QCOMPARE(screen.gst_title_label->text(), QStringLiteral("GST (5.0%)"));
    screen.hide();
    screen.show();
    QCOMPARE(screen.gst_title_label->text(), title);
    // The cart survives the hide and show, and its tax is worked out again at the new rate on the
    // same subtotal of 200.
    QCOMPARE(screen.tax_label->text(), tax);
}

void TestPosScreen::stock_limits_data()
{
    QTest::addColumn<double>("stock");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("expected_qty"); // 0: no line
    QTest::addColumn<QString>("message");
    QTest::newRow("stock 3, fourth click") << 3.0 << 4 << 3 << "Only 3 items available in stock.";
    QTest::newRow("stock 0, first click") << 0.0 << 1 << 0 << "Only 0 items available in stock.";
    // Two items fit into a stock of 2.5, but a third would make 3, which is more than 2.5. The
    // message drops the fraction and speaks of 2 items.
    QTest::newRow("stock 2.5, third click") << 2.5 << 3 << 2 << "Only 2 items available in stock.";
}

void TestPosScreen::stock_limits()
{
    QFETCH(double, stock);
    QFETCH(int, clicks);
    QFETCH(int, expected_qty);
    QFETCH(QString, message);

    TestDataDir dir;
    dir.create_tables();
    const qint64 id = store_product({QStringLiteral("Tracked"), 40, std::nullopt, true, stock});
    // The stock is 0 on purpose: with tracking off the figure must not be looked at, so the five
    // clicks at the end of the test all count.
    const qint64 free_id = store_product({QStringLiteral("Untracked"), 10, std::nullopt, false, 0});
    POSScreen screen;
    screen.show();

    // All clicks but the last must pass without a message. With a stock of 0 there is just the one
    // click, so this makes none.
    QVERIFY(click_card(screen, QStringLiteral("Tracked"), clicks - 1));
    SeenMessageBox seen;
    // The closer has to be in place before the click, because the message box opens during it and
    // the results are read as soon as it returns.
    close_next_message_box(&seen);
    QVERIFY(click_card(screen, QStringLiteral("Tracked")));
    QVERIFY(seen.seen);
    QCOMPARE(seen.title, QStringLiteral("Limit Reached"));
    QCOMPARE(seen.text, message);
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.style_sheet, looks::alert_box());

    CartItemWidget *line = line_of(screen, id);
    // A missing line counts as 0, so a first click that is refused goes through the same check as
    // a later one. The widget and the cart entry are compared separately because each holds its
    // own quantity.
    QCOMPARE(line ? line->qty : 0, expected_qty);
    QCOMPARE(screen.cart.find(id) ? screen.cart.find(id)->qty : 0, expected_qty);
    if (line) {
        // The line's own "+" refuses the same way and leaves the cart alone.
        SeenMessageBox from_line;
        close_next_message_box(&from_line);
        QTest::mouseClick(line->plus_button(), Qt::LeftButton);
        QVERIFY(from_line.seen);
        QCOMPARE(from_line.text, message);
        QCOMPARE(screen.cart.find(id)->qty, expected_qty);
    }

    // An untracked product has no limit.
    QVERIFY(click_card(screen, QStringLiteral("Untracked"), 5));
    QCOMPARE(screen.cart.find(free_id)->qty, 5);
    QCOMPARE(line_of(screen, free_id)->qty, 5);
}

void TestPosScreen::totals_data()
{
    QTest::addColumn<QString>("discount");
    // Two burgers at 50 and one portion of fries at 100 give 200. The discount comes off before
    // tax: 10 percent leaves 180, GST of 5 percent on that is 9, and the total is 189.
    QTest::addColumn<QStringList>("labels"); // subtotal, discount, GST, total

    QTest::newRow("10 percent of 200") << "10" << QStringList{"\u20B9200.00", "\u20B920.00", "\u20B99.00", "\u20B9189.00"};
    // An empty field and text that is not a number both count as a discount of 0, while blanks
    // around a number are ignored.
    QTest::newRow("empty discount") << "" << QStringList{"\u20B9200.00", "\u20B90.00", "\u20B910.00", "\u20B9210.00"};
    QTest::newRow("abc discount") << "abc" << QStringList{"\u20B9200.00", "\u20B90.00", "\u20B910.00", "\u20B9210.00"};
    QTest::newRow("blanks around") << " 10 " << QStringList{"\u20B9200.00", "\u20B920.00", "\u20B99.00", "\u20B9189.00"};
    // The panel shows what an out-of-range percent gives; checkout refuses it.
    QTest::newRow("150 percent") << "150" << QStringList{"\u20B9200.00", "\u20B9300.00", "\u20B9-5.00", "\u20B9-105.00"};
}

void TestPosScreen::totals()
{
    QFETCH(QString, discount);
    QFETCH(QStringList, labels);

    TestDataDir dir;
    dir.create_tables();
    set_setting(QStringLiteral("gst_percentage"), QStringLiteral("5"));
    const qint64 burger = store_product({QStringLiteral("Burger"), 50});
    const qint64 fries = store_product({QStringLiteral("Fries"), 100});
    POSScreen screen;
    screen.show();

    QVERIFY(click_card(screen, QStringLiteral("Burger"), 2));
    QVERIFY(click_card(screen, QStringLiteral("Fries")));
    type_discount(screen, discount);
    const QStringList shown{screen.subtotal_label->text(), screen.discount_label->text(), screen.tax_label->text(),
                            screen.total_label->text()};
    // Comparing the four texts as one list checks that they agree with each other after a single
    // edit of the discount.
    QCOMPARE(shown, labels);

    // Removing the lines brings every value back to zero (for a percent of 0 or more).
    QTest::mouseClick(line_of(screen, fries)->remove_button(), Qt::LeftButton);
    QTest::mouseClick(line_of(screen, burger)->remove_button(), Qt::LeftButton);
    QVERIFY(screen.cart.empty());
    if (!discount.contains(QStringLiteral("150")))
        for (QLabel *value : {screen.subtotal_label, screen.tax_label, screen.discount_label, screen.total_label})
            QCOMPARE(value->text(), QStringLiteral("\u20B90.00"));
}

void TestPosScreen::cart_lines_follow_the_cart()
{
    TestDataDir dir;
    dir.seed();
    POSScreen screen;
    screen.show();

    // Two clicks on one card make one line of 2; lines stand in the order of creation.
    QVERIFY(click_card(screen, QStringLiteral("Veg Burger"), 2)); // id 4, 120
    QVERIFY(click_card(screen, QStringLiteral("Coke")));          // id 15, 50
    // Each entry reads product id, colon, quantity. The subtotal below is 2 * 120 + 50 = 290.
    QCOMPARE(line_summary(screen), (QStringList{"4:2", "15:1"}));
    QCOMPARE(screen.subtotal_label->text(), QStringLiteral("\u20B9290.00"));

    CartItemWidget *coke = line_of(screen, 15);
    QTest::mouseClick(coke->plus_button(), Qt::LeftButton);
    QCOMPARE(screen.cart.find(15)->qty, 2);
    QCOMPARE(screen.subtotal_label->text(), QStringLiteral("\u20B9340.00"));
    QTest::mouseClick(coke->minus_button(), Qt::LeftButton);
    // The minus button stops at 1 and does not remove the line; that takes the line's own remove
    // button.
    QTest::mouseClick(coke->minus_button(), Qt::LeftButton); // at 1: nothing
    QCOMPARE(screen.cart.find(15)->qty, 1);
    QCOMPARE(line_summary(screen), (QStringList{"4:2", "15:1"}));

    // Removed and added again: a new line at the end.
    QTest::mouseClick(line_of(screen, 4)->remove_button(), Qt::LeftButton);
    QCOMPARE(line_summary(screen), QStringList{"15:1"});
    QVERIFY(click_card(screen, QStringLiteral("Veg Burger")));
    QCOMPARE(line_summary(screen), (QStringList{"15:1", "4:1"}));
    // The cart starts with id 15 although 4 is smaller, so it is ordered by insertion and not by
    // product id. The lines on the panel must keep the same order as the cart.
    QCOMPARE(screen.cart.begin()->first, qint64(15));

    // "Clear" empties the cart without asking; the discount stays for the next cart.
    type_discount(screen, QStringLiteral("10"));
    QTest::mouseClick(screen.clear_btn, Qt::LeftButton);
    QVERIFY(screen.cart.empty());
    QCOMPARE(screen.cart_lines().size(), 0);
    QCOMPARE(screen.total_label->text(), QStringLiteral("\u20B90.00"));
    QCOMPARE(screen.discount_input->text(), QStringLiteral("10"));
    // The discount typed before "Clear" applies at once to the new cart: 10 percent of 100 is
    // 10.00.
    QVERIFY(click_card(screen, QStringLiteral("French Fries"))); // 100
    QCOMPARE(screen.discount_label->text(), QStringLiteral("\u20B910.00"));
    // Deletions postponed with deleteLater() normally wait for the event loop. They are carried
    // out here while the screen and its store are still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A search keystroke or a category click places the cards again; only a product that
// reads differently from the store gets a new card, and one no longer for sale goes.
void TestPosScreen::grid_keeps_the_cards_of_products_that_read_the_same()
{
    TestDataDir dir;
    dir.seed();
    POSScreen screen;
    screen.show();
    // A QPointer turns null when its object is destroyed, which lets the test tell a card that is
    // merely hidden from one that is gone. A plain pointer could not show that.
    const QPointer<ProductCard> coke = card_named(screen, QStringLiteral("Coke"));
    const QPointer<ProductCard> burger = card_named(screen, QStringLiteral("Veg Burger"));
    const QPointer<ProductCard> sprite = card_named(screen, QStringLiteral("Sprite"));
    QVERIFY(coke && burger && sprite);

    screen.search_products(QStringLiteral("burger"));
    QCOMPARE(card_names(screen), (QStringList{"Veg Burger", "Chicken Burger"}));
    // The pointers are compared, not the names: the card on show must be the very same object as
    // before the search.
    QCOMPARE(card_named(screen, QStringLiteral("Veg Burger")), burger.data());
    QVERIFY(coke && !coke->isVisible());
    screen.search_products(QString());
    QCOMPARE(screen.product_cards().size(), 20);
    QCOMPARE(card_named(screen, QStringLiteral("Coke")), coke.data());
    QVERIFY(coke->isVisible());

    {
        Session other = SessionLocal(); // the menu screen, say
        // The price is changed behind the screen's back, with no signal to it. The screen can
        // notice only by comparing what it reads on the next click with what the card shows.
        other.execute(QStringLiteral("UPDATE products SET selling_price = 55 WHERE name = 'Coke'"));
        other.execute(QStringLiteral("UPDATE products SET is_active = ? WHERE name = 'Sprite'"), {false});
        other.commit();
    }
    QTest::mouseClick(button_with_text(&screen, QStringLiteral("Drinks")), Qt::LeftButton);
    QCOMPARE(card_names(screen), (QStringList{"Cold Coffee", "Coke", "Iced Tea", "Chocolate Shake"}));
    ProductCard *new_coke = card_named(screen, QStringLiteral("Coke"));
    QVERIFY(new_coke != coke.data());
    QCOMPARE(new_coke->findChild<QLabel *>(QStringLiteral("price"))->text(), QStringLiteral("\u20B955.00"));
    QTest::mouseClick(button_with_text(&screen, QStringLiteral("All Items")), Qt::LeftButton);
    QCOMPARE(screen.product_cards().size(), 19);
    // This card was hidden while Drinks was chosen and its product did not change, so it comes
    // back as the same object. Twenty seeded products less the withdrawn Sprite make the 19 above.
    QCOMPARE(card_named(screen, QStringLiteral("Veg Burger")), burger.data());
    QVERIFY(!card_named(screen, QStringLiteral("Sprite")));
    // Old cards are destroyed some time after they are replaced, so the check runs the event loop
    // and tries again until both pointers are null.
    QTRY_VERIFY(!coke && !sprite); // the replaced and the withdrawn cards are destroyed

    QVERIFY(click_card(screen, QStringLiteral("Coke")));
    // The cart takes the product with its new price of 55, so the amount charged agrees with the
    // new card and not with the one it replaced.
    QCOMPARE(screen.cart.begin()->second.product.selling_price.value_or(0.0), 55.0);
}

// A product name and a currency symbol made of markup are drawn as typed on the card,
// the cart line and the totals: nothing on the screen reads them as markup.
void TestPosScreen::markup_in_names_and_symbol_shows_as_typed()
{
    TestDataDir dir;
    dir.create_tables();
    // The symbol is set before the screen is built, so every amount is drawn with it from the
    // start. With no GST rate stored the default of 5 percent applies, and 150 becomes 157.50.
    use_markup_currency();
    const qint64 id = store_product({kMarkupName, 150.0});
    POSScreen screen;
    screen.resize(1280, 800);
    screen.show();
    QVERIFY(click_card(screen, kMarkupName));
    QCOMPARE(line_summary(screen), QStringList{QStringLiteral("%1:1").arg(id)});
    QCOMPARE(screen.total_label->text(), kMarkupSymbol + "157.50");
    // A label's text() returns the same string whether it is drawn as markup or as plain text, so
    // the comparisons above cannot tell the two apart. The drawn pixels have to be searched as
    // well.
    QVERIFY(!drawn_in(&screen, Qt::red));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The grid paints its cards' drop shadows itself; whatever is scrolled into view is drawn
// exactly as it would be with a shadow effect on every card.
void TestPosScreen::cards_in_view_are_drawn_with_their_shadow()
{
    TestDataDir dir;
    dir.seed();
    {
        Session s = SessionLocal();
        // Eighty products on top of the 20 seeded make 100 cards, or 25 rows of four, far more
        // than the window can show. That gives the scroll positions below different cards at the
        // edges of the view.
        for (int i = 1; i <= 80; ++i) {
            Product p;
            p.name = QStringLiteral("Dish %1").arg(i);
            p.selling_price = 100.0 + i;
            p.is_active = true;
            s.add(p);
        }
        s.commit();
    }
    POSScreen screen;
    screen.resize(1280, 800);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QScrollArea *area = nullptr;
    for (QScrollArea *a : screen.findChildren<QScrollArea *>())
        if (a->accessibleName() == QStringLiteral("Products"))
            area = a;
    QVERIFY(area);
    QScrollBar *bar = area->verticalScrollBar();
    // The scroll range is known only once the layout has settled, so this waits for it. The
    // positions in the loop are taken from the maximum once, before the first pass.
    QTRY_VERIFY(bar->maximum() > 2000);

    for (const int value : {0, bar->maximum() / 3, bar->maximum() / 2 + 37, bar->maximum()}) {
        bar->setValue(value);
        QCoreApplication::processEvents();
        // The first image has the shadows painted by the grid. The same view is then grabbed with
        // a shadow on every card, and the two must match pixel for pixel.
        const QImage shown = area->viewport()->grab().toImage();
        for (ProductCard *card : screen.product_cards())
            card->set_shadowed(true);
        QCoreApplication::processEvents();
        QCOMPARE(area->viewport()->grab().toImage(), shown);
        for (ProductCard *card : screen.product_cards())
            card->set_shadowed(false); // back to the shadows the grid paints
        screen.search_products(QStringLiteral("Dish")); // placed again
        screen.search_products(QString());
        // Filtering changes the height of the grid and can move the scroll bar, so the position is
        // set again after the cards are placed anew.
        bar->setValue(value);
        QCoreApplication::processEvents();
    }
}

void TestPosScreen::order_type_and_table_combo()
{
    TestDataDir dir;
    dir.seed();
    POSScreen screen;
    screen.show();
    // Index 2 is Table 3, not the default entry, so the later checks can show that the choice is
    // kept while the combo is disabled.
    screen.table_combo->setCurrentIndex(2);

    QTest::mouseClick(screen.take_away_btn, Qt::LeftButton);
    QCOMPARE(screen.get_order_type(), QStringLiteral("Take Away"));
    QVERIFY(!screen.dine_in_btn->isChecked() && screen.take_away_btn->isChecked());
    QVERIFY(!screen.table_combo->isEnabled());
    QCOMPARE(screen.table_combo->currentText(), QStringLiteral("Table 3"));
    // ...and it looks disabled: greyed instead of the white field.
    const QColor white(Qt::white);
    // Only dine-in orders use a table. The enabled flag alone would pass even if the style sheet
    // painted the disabled field white, hence the look at a real pixel.
    QVERIFY(field_colour(screen.table_combo) != white);

    QTest::mouseClick(screen.delivery_btn, Qt::LeftButton);
    QTest::mouseClick(screen.delivery_btn, Qt::LeftButton); // a second click keeps it checked
    QVERIFY(screen.delivery_btn->isChecked() && !screen.take_away_btn->isChecked());
    QCOMPARE(screen.get_order_type(), QStringLiteral("Delivery"));

    QTest::mouseClick(screen.dine_in_btn, Qt::LeftButton);
    QCOMPARE(screen.get_order_type(), QStringLiteral("Dine In"));
    QVERIFY(screen.table_combo->isEnabled());
    QCOMPARE(screen.table_combo->currentText(), QStringLiteral("Table 3"));
    QCOMPARE(field_colour(screen.table_combo), white);

    // Table entries carry the table ids, in id order; no tables, no entries.
    QCOMPARE(screen.table_combo->itemData(2).toLongLong(), qint64(3));
    {
        Session s = SessionLocal();
        s.execute(QStringLiteral("DELETE FROM restaurant_tables"));
        s.commit();
    }
    // The list is refilled by a direct call, without another show. It must be emptied first, or
    // the ten old tables would remain.
    screen.load_tables();
    QCOMPARE(screen.table_combo->count(), 0);
}

void TestPosScreen::quick_add_selects_the_newest_customer()
{
    TestDataDir dir;
    dir.seed();
    {
        Session s = SessionLocal();
        // The lower-case name is stored first, so neither creation order nor a sort that ignores
        // case decides between them by accident: "B" comes before "z" byte by byte. Each mobile
        // number ends in the first letter of its name.
        for (const char *name : {"zara", "Bela"}) {
            Customer c;
            c.name = QString::fromLatin1(name);
            c.mobile = QStringLiteral("9000%1").arg(name[0]);
            s.add(c);
        }
        s.commit();
    }
    POSScreen screen;
    screen.show();
    // Byte-wise name order: capitals first.
    QCOMPARE(screen.customer_combo->itemText(1), QStringLiteral("Bela (9000B)"));
    QCOMPARE(screen.customer_combo->itemText(2), QStringLiteral("zara (9000z)"));

    // Added on another screen: not offered until the next quick add.
    {
        Session s = SessionLocal();
        Customer c;
        c.name = QStringLiteral("Elsewhere");
        s.add(c);
        s.commit();
    }
    screen.hide();
    screen.show();
    // The count is the walk-in entry plus Bela and zara. Unlike the category bar and the products,
    // the customer list is not read again on show.
    QCOMPARE(screen.customer_combo->count(), 3);

    // Cancelled: nothing changes.
    screen.customer_combo->setCurrentIndex(1);
    // The handler must be set before the click, because the dialog opens during it and the click
    // returns only once the dialog is closed.
    on_next_modal([](QWidget *modal) { modal->close(); });
    QTest::mouseClick(screen.add_customer_btn, Qt::LeftButton);
    QCOMPARE(screen.customer_combo->count(), 3);
    QCOMPARE(screen.customer_combo->currentIndex(), 1);

    // Saved: the list is refilled and the new customer (highest id) is the current entry.
    QString title;
    // Capturing the title by reference works because the handler runs while the click below is
    // still in progress. A failing QVERIFY in here leaves the lambda only, not the test function.
    on_next_modal([&title](QWidget *modal) {
        auto *dialog = qobject_cast<CustomerDialog *>(modal);
        QVERIFY(dialog);
        title = dialog->windowTitle();
        QTest::keyClicks(dialog->name_input, QStringLiteral("Asha"));
        QTest::keyClicks(dialog->mobile_input, QStringLiteral("98765"));
        QTest::mouseClick(button_with_text(dialog, QStringLiteral("Save")), Qt::LeftButton);
    });
    QTest::mouseClick(screen.add_customer_btn, Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("Add Customer"));
    // Five entries: the walk-in, Bela, zara, Elsewhere and Asha. The refill after a save also
    // brings in the customer added by the other session.
    QCOMPARE(screen.customer_combo->count(), 5);
    QCOMPARE(screen.customer_combo->currentText(), QStringLiteral("Asha (98765)"));
    QVERIFY(screen.customer_combo->findText(QStringLiteral("Elsewhere")) > 0); // no mobile: the name alone

    on_next_modal([](QWidget *modal) {
        auto *dialog = qobject_cast<CustomerDialog *>(modal);
        QVERIFY(dialog);
        QTest::keyClicks(dialog->name_input, QStringLiteral("Walk Up"));
        QTest::mouseClick(button_with_text(dialog, QStringLiteral("Save")), Qt::LeftButton);
    });
    QTest::mouseClick(screen.add_customer_btn, Qt::LeftButton);
    // The new customer is found by id, not by place in the list: "Walk Up" sorts before "zara" and
    // so is not the last entry.
    QCOMPARE(screen.customer_combo->currentText(), QStringLiteral("Walk Up"));
}

void TestPosScreen::every_control_has_an_accessible_name()
{
    TestDataDir dir;
    dir.seed();
    POSScreen screen;
    screen.show();
    // Two lines in the cart bring the lines and their own buttons into the check, since an empty
    // cart has none.
    QVERIFY(click_card(screen, QStringLiteral("Veg Burger")));
    QVERIFY(click_card(screen, QStringLiteral("Coke")));

    // Nameless controls are gathered first and reported together with class and object name, so
    // one run lists them all.
    QStringList unnamed;
    const QList<QWidget *> controls = screen.findChildren<QWidget *>();
    for (QWidget *w : controls) {
        const bool operated = qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w) ||
                              qobject_cast<QLineEdit *>(w) || qobject_cast<ProductCard *>(w) ||
                              qobject_cast<CartItemWidget *>(w);
        // Hidden controls are skipped. A control passes with a name of its own or with a label
        // attached, since either lets a screen reader announce it.
        if (operated && w->isVisible() && accessible_name(w).trimmed().isEmpty() && label_of(w).isEmpty())
            unnamed << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));

    QCOMPARE(accessible_name(card_named(screen, QStringLiteral("Coke"))), QStringLiteral("Coke"));
    QCOMPARE(accessible_name(line_of(screen, 15)), QStringLiteral("Coke"));
    // On AT-SPI a combo box is named by its label relation (its name is its text).
    QCOMPARE(label_of(screen.customer_combo), QStringLiteral("Customer"));
    QCOMPARE(label_of(screen.table_combo), QStringLiteral("Table No."));
    QCOMPARE(accessible_name(screen.discount_input), QStringLiteral("Discount %"));
    QCOMPARE(accessible_name(screen.clear_btn), QStringLiteral("Clear"));
    QCOMPARE(accessible_name(screen.take_away_btn), QStringLiteral("Take Away"));
    QCOMPARE(accessible_name(screen.card_btn), QStringLiteral("Card"));
}

void TestPosScreen::own_session_for_the_screen_lifetime()
{
    TestDataDir dir;
    dir.seed();
    POSScreen screen;
    QVERIFY(screen.db.is_open());
    screen.show();
    // The open session holds no lock: another session writes meanwhile.
    set_setting(QStringLiteral("gst_percentage"), QStringLiteral("12"));
    QVERIFY(screen.db.is_open());
    // Closing the screen ends its session. The 12 percent written before the close is then read
    // through the new session when the screen is shown again.
    screen.close();
    QVERIFY(!screen.db.is_open());
    // Shown again after a close, it reads through a new session of its own.
    screen.show();
    QVERIFY(screen.db.is_open());
    QCOMPARE(screen.gst_title_label->text(), QStringLiteral("GST (12.0%)"));
}

void TestPosScreen::failed_load_shows_database_error()
{
    TestDataDir dir;
    dir.seed();
    {
        Session s = SessionLocal();
        // The table is gone without a commit() on the session, unlike the changes made through
        // execute() elsewhere, which are followed by one.
        s.execute_now(QStringLiteral("DROP TABLE customers"));
    }
    // While building: the customer load fails alone, the others go through.
    SeenMessageBox building;
    // This is set before the screen is constructed, because the customers are loaded in the
    // constructor and the message appears there.
    close_next_message_box(&building);
    POSScreen screen;
    QVERIFY(building.seen);
    QCOMPARE(building.title, QStringLiteral("Database Error"));
    QVERIFY2(building.text.contains(QStringLiteral("customers")), qPrintable(building.text));
    screen.show();
    QCOMPARE(screen.product_cards().size(), 20);
    QCOMPARE(screen.table_combo->count(), 10);

    {
        Session s = SessionLocal();
        s.execute_now(QStringLiteral("DROP TABLE products"));
    }
    SeenMessageBox seen;
    close_next_message_box(&seen);
    screen.hide();
    screen.show();
    QVERIFY(seen.seen);
    QCOMPARE(seen.title, QStringLiteral("Database Error"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QVERIFY2(seen.text.contains(QStringLiteral("products")), qPrintable(seen.text));
    // The bar was rebuilt before the failing product read; the screen keeps working.
    QCOMPARE(screen.cat_buttons.size(), 8);

    SeenMessageBox again;
    close_next_message_box(&again);
    // Each failing read is reported anew: the earlier message does not silence the one from this
    // search.
    screen.search_products(QStringLiteral("x"));
    QCOMPARE(again.title, QStringLiteral("Database Error"));
}

// The currency symbol is read again after the settings screen cleared its cache; when the
// store then fails, "+" and "-" still change the cart, and the failure is told once; a
// new product does not enter the cart.
void TestPosScreen::store_failing_under_the_line_buttons()
{
    TestDataDir dir;
    dir.seed();
    POSScreen screen;
    screen.show();
    QVERIFY(click_card(screen, QStringLiteral("Coke"))); // id 15
    CartItemWidget *line = line_of(screen, 15);
    // With the cache cleared, the next amount drawn has to fetch the symbol from the settings
    // table, which is dropped below. That places the failure in the middle of handling a button.
    clear_currency_cache();
    {
        Session s = SessionLocal();
        s.execute_now(QStringLiteral("DROP TABLE settings"));
    }

    // Plus has to come first: it takes the quantity from 1 to 2, and minus brings it back to 1.
    // The other way round, minus would do nothing at a quantity of 1.
    for (const bool plus : {true, false}) {
        QList<SeenMessageBox> seen;
        // The handler sets itself up again after each box, so a second message for the same click
        // would be recorded too. It is a std::function because a lambda held in an auto variable
        // cannot name itself in its own initializer.
        std::function<void()> watch = [&] {
            on_next_modal([&](QWidget *modal) {
                auto *box = qobject_cast<QMessageBox *>(modal);
                seen.append({true, box->windowTitle(), box->text(), box->icon(), box->styleSheet()});
                box->close();
                watch();
            }, 300);
        };
        watch();
        QTest::mouseClick(plus ? line->plus_button() : line->minus_button(), Qt::LeftButton);
        // The wait gives a second box time to appear before the count is checked; without it,
        // "told once" would be decided too early.
        QTest::qWait(350);
        const int qty = plus ? 2 : 1;
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().title, QStringLiteral("Database Error"));
        QCOMPARE(seen.first().icon, QMessageBox::Critical);
        QVERIFY2(seen.first().text.contains(QStringLiteral("settings")), qPrintable(seen.first().text));
        QCOMPARE(line->qty_label()->text(), QString::number(qty));
        QCOMPARE(screen.cart.find(15)->qty, qty);
    }

    // A product whose line cannot be drawn stays out of the cart: no entry without a line.
    SeenMessageBox seen;
    close_next_message_box(&seen);
    // The click itself succeeds, so the helper returns true; the refusal shows only in the message
    // and in the unchanged cart.
    QVERIFY(click_card(screen, QStringLiteral("Sprite"))); // id 16
    QCOMPARE(seen.title, QStringLiteral("Database Error"));
    QVERIFY(!screen.cart.contains(16));
    QCOMPARE(line_summary(screen), QStringList{"15:1"});
}

void TestPosScreen::render_cart_of_three_lines()
{
    TestDataDir dir;
    dir.seed();
    QWidget window;
    // The rule is tied to the object name, so the background applies to the outer window alone and
    // is not passed on to the screen inside it.
    window.setStyleSheet(QStringLiteral("QWidget#Shell { background-color: %1; }").arg(QString::fromLatin1(COLORS.main_bg)));
    window.setObjectName(QStringLiteral("Shell"));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window becomes the parent and deletes the screen, so there is no delete here.
    auto *screen = new POSScreen(&window);
    layout->addWidget(screen);
    window.resize(1280, 800);
    window.show();

    QVERIFY(click_card(*screen, QStringLiteral("Margherita Pizza"), 2));
    QVERIFY(click_card(*screen, QStringLiteral("Cold Coffee")));
    QVERIFY(click_card(*screen, QStringLiteral("Chocolate Ice Cream"), 3));
    type_discount(*screen, QStringLiteral("10"));
    QCOMPARE(screen->cart_lines().size(), 3);
    QTest::qWait(50);

    const QImage image = window.grab().toImage();
    QVERIFY(!image.isNull());
    // The picture goes to the directory named by the environment variable, or to the system's
    // temporary directory when it is not set. Only rendering and saving are checked; how the
    // picture looks is left to whoever opens it.
    const QString out_dir = qEnvironmentVariable("TAVOLIX_SCREENSHOT_DIR", QDir::tempPath());
    QVERIFY(image.save(QDir(out_dir).filePath(QStringLiteral("pos_screen.png"))));
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPosScreen)
#include "test_pos_screen.moc"
