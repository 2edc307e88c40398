// What assistive technology reads from the program: every button by the text it shows,
// every field by its label or placeholder, every dialog and box by its title. The main
// window is driven as the operator does (Alt shortcuts, clicks) and each page, and each
// window it opens, is walked through Qt's accessibility interfaces.

#include "support/order_fixtures.h"
#include "support/test_env.h"

#include "database/db.h"
#include "ui/main_window.h"
#include "ui/program_fonts.h"
#include "utils/constants.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Qt creates the interface on the first request and keeps ownership of it, so callers must not
// delete it.
QAccessibleInterface *accessible(QWidget *widget) { return QAccessible::queryAccessibleInterface(widget); }

// A text as it reads: single "&" marks a mnemonic, "&&" shows one "&".
QString without_mnemonics(QString text)
{
    // Doubled ampersands are parked as \x01 while the single ones are removed, then come back as
    // one: "Print Bill && Checkout" reads "Print Bill & Checkout", and "&No" reads "No".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// A field's label as it reads, without its closing colon.
QString label_reading(const QString &label)
{
    // Trimmed before and after the colon is cut: "&Name : " becomes "Name :", then "Name ", then
    // "Name".
    QString text = without_mnemonics(label).trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

// Identifies a widget in a failure message by class and object name; the quotes stay empty for a
// widget without an object name.
QString describe(QWidget *w)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

// The visible label of a field as a screen reader finds it: its buddy label (Qt's label
// relation), or the heading of the table column it sits in. A label merely placed beside
// a field is not found: nothing ties the two together.
QString visible_label_of(QWidget *field)
{
    if (QAccessibleInterface *iface = accessible(field)) {
        // Each entry pairs the related interface with the kind of relation; the first label found
        // is the one that counts.
        const auto labels = iface->relations(QAccessible::Label);
        if (!labels.isEmpty())
            return labels.first().first->text(QAccessible::Name);
    }
    // Climbs through all ancestors, because a field may sit in a container inside the cell and not
    // be the cell widget itself.
    for (QWidget *p = field->parentWidget(); p; p = p->parentWidget()) {
        if (auto *table = qobject_cast<QTableWidget *>(p)) {
            for (int row = 0; row < table->rowCount(); ++row)
                for (int column = 0; column < table->columnCount(); ++column) {
                    QWidget *cell = table->cellWidget(row, column);
                    // A column without a heading item gives an empty label, which field_problems
                    // then treats as no label.
                    if (cell && (cell == field || cell->isAncestorOf(field)))
                        return table->horizontalHeaderItem(column) ? table->horizontalHeaderItem(column)->text() : QString();
                }
            // The nearest table decides: a field that is in none of its cells gets no label, and
            // outer widgets are not searched.
            return QString();
        }
    }
    return QString();
}

bool has_label_relation(QWidget *field)
{
    // A widget without an accessible interface counts as having no relation.
    QAccessibleInterface *iface = accessible(field);
    return iface && !iface->relations(QAccessible::Label).isEmpty();
}

// The editor inside a combo box or spin box is read as part of its owner.
bool is_inner_editor(QWidget *w)
{
    // qobject_cast passes null through, so a widget without a parent gives false.
    QWidget *parent = w->parentWidget();
    return qobject_cast<QComboBox *>(parent) || qobject_cast<QAbstractSpinBox *>(parent);
}

// Runs its checks in turn and returns at the first one that fails, so a field yields at most one
// message. An empty list means that the field reads correctly.
QStringList field_problems(QWidget *field)
{
    const QString label = visible_label_of(field);
    QString placeholder;
    // The placeholder stays empty for combo boxes and spin boxes, so for them the checks below
    // demand a label.
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        placeholder = edit->placeholderText();
    // Qt names a combo box on Linux by its current entry; its own name is what the other
    // platforms read, and the label relation what a Linux screen reader reads.
    const bool combo = qobject_cast<QComboBox *>(field);
    const QString name = combo ? field->accessibleName() : accessible(field)->text(QAccessible::Name);
    if (name.trimmed().isEmpty())
        return {QStringLiteral("%1 has no accessible name (label \"%2\", placeholder \"%3\")").arg(describe(field), label, placeholder)};
    if (label.isEmpty() && placeholder.isEmpty())
        return {QStringLiteral("%1 \"%2\" is tied to no label and has no placeholder").arg(describe(field), name)};
    // A field in a table row is named by its column and, after a colon, by its row.
    const bool in_table = !label.isEmpty() && !has_label_relation(field);
    // Under the heading "Qty" both "Qty" and "Qty: Coke" pass, but "Qty2" does not, because the
    // colon is part of the prefix. Other names go on to the checks below.
    if (in_table && (name == label || name.startsWith(label + QLatin1Char(':'))))
        return {};
    // A label "&Phone:" asks for the name "Phone". Without a label the name has to equal the
    // placeholder, since an empty reading cannot match the name, which is known to be filled by
    // now.
    if (name != label_reading(label) && name != placeholder)
        return {QStringLiteral("%1 is named \"%2\", its label reads \"%3\", its placeholder \"%4\"")
                    .arg(describe(field), name, label_reading(label), placeholder)};
    if (combo && !has_label_relation(field))
        return {QStringLiteral("%1 \"%2\" is not tied to its label").arg(describe(field), name)};
    return {};
}

// Every rule broken by the visible controls under `root`.
QStringList problems_under(QWidget *root)
{
    QStringList problems;
    // Searches all levels below root, but does not check root itself.
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // Controls on a tab or page that is not showing are skipped, so a caller has to bring each
        // tab to the front and call again.
        if (!w->isVisible())
            continue;
        if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            // The corner button's class is private to Qt, so it can be recognised only by its
            // class name.
            if (qobject_cast<QTabBar *>(button->parentWidget()) || button->inherits("QTableCornerButton"))
                continue; // the tab bar's own scroll arrows, a table's select-all corner
            const QString shown = without_mnemonics(button->text());
            const QString name = accessible(button)->text(QAccessible::Name);
            // A button without text is reported even when it has an accessible name, which the
            // message then quotes.
            if (shown.isEmpty())
                problems << QStringLiteral("%1 shows no text (named \"%2\")").arg(describe(button), name);
            else if (name != shown)
                problems << QStringLiteral("%1 shows \"%2\" but is named \"%3\"").arg(describe(button), shown, name);
        } else if ((qobject_cast<QLineEdit *>(w) && !is_inner_editor(w)) || qobject_cast<QComboBox *>(w) ||
                   qobject_cast<QAbstractSpinBox *>(w)) {
            // Combo boxes and spin boxes are checked as a whole; their inner line edits were left
            // out by the condition above.
            problems << field_problems(w);
        }
    }
    return problems;
}

// Compares the raw text, mnemonic marks included, so callers pass "&No" or "Print Bill &&
// Checkout" as the program sets them. The result is null when no visible button matches; with
// several matches the first one found is taken.
QAbstractButton *visible_button(QWidget *root, const QString &text)
{
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->text() == text)
            return b;
    return nullptr;
}

// What a window showed while it was open.
struct SeenWindow
{
    bool seen = false;
    QString title;
    QString accessible_name;
    QAccessible::Role role = QAccessible::NoRole;
    // Stays empty for a file chooser, whose controls are not checked.
    QStringList problems;
};

// Reads the next modal window, then leaves it the way that changes nothing: "Cancel",
// "Close" or "No" when it has one, else its default button.
void read_and_leave_next_window(SeenWindow *seen)
{
    // This only arms the poll and returns. `seen` is filled later from the event loop, so it must
    // still exist then.
    on_next_modal([seen](QWidget *modal) {
        // Set before the window is left, so a waiting test must also wait for the window to go.
        seen->seen = true;
        seen->title = modal->windowTitle();
        seen->accessible_name = accessible(modal)->text(QAccessible::Name);
        seen->role = accessible(modal)->role();
        if (!qobject_cast<QFileDialog *>(modal)) // Qt's own chooser: only its title is the program's
            seen->problems = problems_under(modal);
        // Tried in this order, so "Cancel" wins over "Close". "No" is listed with and without its
        // mnemonic because visible_button compares raw texts.
        for (const char *way_out : {"Cancel", "Close", "&No", "No"})
            if (QAbstractButton *button = visible_button(modal, QString::fromLatin1(way_out))) {
                button->click();
                return;
            }
        // Reached by a message box with none of those buttons, such as one that only informs.
        if (auto *box = qobject_cast<QMessageBox *>(modal); box && box->defaultButton()) {
            box->defaultButton()->click();
            return;
        }
        // The last resort, so that the code which opened the window gets control back and the test
        // does not hang.
        modal->close();
    });
}

} // namespace

// The data rows below carry functions that act on the test object. QTest stores column values as
// declared metatypes, and this type names the class, so the class is declared ahead of its
// definition.
class TestAccessibility;
Q_DECLARE_METATYPE(std::function<void(TestAccessibility *)>)

class TestAccessibility : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDataDir> data;
    // Declared after the data directory and therefore destroyed before it, in the same order that
    // cleanup() uses.
    std::unique_ptr<MainWindow> window;

    // A failed QVERIFY in a helper like this one records the failure and leaves only the helper;
    // the calling test function goes on with its next line.
    void open_window()
    {
        Session session = SessionLocal();
        // Holds its own copy of the user, which is still usable after the session is closed.
        std::optional<User> admin = session.query<User>().where(QStringLiteral("role"), vocab::kAdministrator).first();
        session.close();
        window = std::make_unique<MainWindow>(admin);
        // The size of a counter screen: the offscreen screen is smaller than the window's
        // minimum, and would squeeze the tables to nothing.
        window->showNormal();
        window->resize(1366, 768);
        window->activateWindow();
        MainWindow *shown = window.get();
        // Shortcuts and keyboard focus go to the active window, and activation arrives through the
        // event loop, so it is waited for here.
        QVERIFY(QTest::qWaitFor([shown]() { return QApplication::activeWindow() == shown; }));
    }

    // Shows a page by its sidebar shortcut.
    QWidget *go_to(const QString &key)
    {
        // `key` must be the key of a sidebar entry; the position found is used as an index below.
        const int index = [&] {
            for (int i = 0; i < window->nav_items.size(); ++i)
                if (window->nav_items[i].second == key)
                    return i;
            return -1;
        }();
        // Takes the text after the last plus sign and drops its final character: an entry ending
        // in "(Alt+O)" gives "O)" and then "O".
        const QString shortcut = window->nav_items[index].first.section(QStringLiteral("+"), -1).chopped(1);
        QTest::keyClick(window.get(), shortcut.at(0).toLatin1(), Qt::AltModifier);
        // Returns whichever page is on top after the key press; it does not check that this is the
        // page asked for.
        return window->stacked_widget->currentWidget();
    }

    // Accepts null, so the result of visible_button can be passed straight in and a missing button
    // fails the test instead of crashing it. When the click opens a modal window, the call returns
    // after that window is left.
    void click(QAbstractButton *button)
    {
        QVERIFY2(button, "button not found");
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Puts the first product into the cart, which the rows with a cart line and the payment window
    // need.
    void click_first_card()
    {
        QWidget *pos = go_to(QStringLiteral("pos"));
        QWidget *card = pos->findChild<QWidget *>(QStringLiteral("Card"));
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton);
    }

    // A button of the table's first row, in its last (action) column.
    void click_row_button(const QString &table_name, const QString &text)
    {
        // A table that is not found arrives as null in the overload below, which fails the test.
        click_row_button(window->findChild<QTableWidget *>(table_name), text);
    }

    void click_row_button(QTableWidget *table, const QString &text)
    {
        // The row count is checked as well, because the code below reads row 0.
        QVERIFY(table && table->rowCount() > 0);
        // Scrolled into view first, as the operator does: a press on a half-hidden cell
        // scrolls the table under the pointer.
        table->scrollTo(table->model()->index(0, table->columnCount() - 1));
        QWidget *cell = table->cellWidget(0, table->columnCount() - 1);
        QVERIFY(cell);
        // The search is limited to this cell, so a button with the same text in another row cannot
        // be hit.
        click(visible_button(cell, text));
    }

    void show_categories_tab()
    {
        QWidget *menu = go_to(QStringLiteral("menu"));
        auto *bar = menu->findChild<QTabBar *>();
        QVERIFY(bar);
        // Tabs count from 0, so this clicks the second one.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    }

private Q_SLOTS:
    void initTestCase() { apply_program_fonts(); }

    void init()
    {
        data = std::make_unique<TestDataDir>();
        // Seeded before the orders are stored, because the dine-in order looks up the table named
        // "1".
        data->seed();
        // One open order of each kind, for the kitchen cards and the history rows.
        OrderSpec take_away{QStringLiteral("INV-1"), minutes_after_base(0), vocab::kTakeAway};
        take_away.lines = {{QStringLiteral("Coke"), 2, 100.0}};
        take_away.subtotal = take_away.grand_total = 100.0;
        store_order(take_away);
        OrderSpec dine_in{QStringLiteral("INV-2"), minutes_after_base(5), vocab::kDineIn};
        // The take-away order above leaves its table unset; this one is tied to a table.
        dine_in.table_id = table_id_of(QStringLiteral("1"));
        dine_in.lines = {{QStringLiteral("Sprite"), 1, 50.0}};
        dine_in.subtotal = dine_in.grand_total = 50.0;
        store_order(dine_in);
        // A lone "&" is the character Qt takes for a mnemonic mark, so this name puts such a text
        // on the pages that are read.
        store_customer(QStringLiteral("Asha & Co"), QStringLiteral("9000000001"));
    }

    void cleanup()
    {
        // The window goes first, while the database it works on still exists.
        window.reset();
        data.reset();
    }

    void sidebar_and_header_read_as_they_look()
    {
        open_window();
        QStringList problems;
        for (QWidget *part : {window->findChild<QWidget *>(QStringLiteral("sidebar")),
                              window->findChild<QWidget *>(QStringLiteral("header"))}) {
            // Fails when the sidebar or the header cannot be found, instead of passing with
            // nothing checked.
            QVERIFY(part);
            problems << problems_under(part);
        }
        // Problems are collected first and reported together, so one run lists all that were
        // found.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QCOMPARE(accessible(window.get())->text(QAccessible::Name), QStringLiteral("Tavolix"));
        // The search field is named by its placeholder, the second of the two sources that
        // field_problems accepts.
        QCOMPARE(accessible(window->search_input)->text(QAccessible::Name), QStringLiteral("Search food items..."));
    }

    void page_controls_read_as_they_look_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("with_cart_line");
        QTest::newRow("point of sale, empty cart") << QStringLiteral("pos") << false;
        QTest::newRow("point of sale, one cart line") << QStringLiteral("pos") << true;
        // Each key serves as both the row name and the sidebar key that go_to looks up.
        for (const char *key : {"orders", "kitchen", "menu", "inventory", "reports", "customers", "settings"})
            QTest::newRow(key) << QString::fromLatin1(key) << false;
    }

    void page_controls_read_as_they_look()
    {
        QFETCH(QString, key);
        QFETCH(bool, with_cart_line);
        open_window();
        QWidget *page = go_to(key);
        // Confirms that the shortcut led to the intended page, since go_to returns whatever is on
        // top.
        QCOMPARE(page, window->screens.value(key));
        if (with_cart_line)
            click_first_card();
        QStringList problems = problems_under(page);
        // Both tabs of the menu page.
        if (auto *tabs = page->findChild<QTabBar *>()) {
            // The first pass saw the controls of the showing tab; this brings up the second tab
            // for another pass.
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
            problems << problems_under(page);
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void windows_carry_their_titles_data()
    {
        using Open = std::function<void(TestAccessibility *)>;
        // Each row holds the steps that open a window, the title expected on it, and whether it
        // should be read as a message box or as a dialog.
        QTest::addColumn<Open>("open");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("message_box");

        // The cart is empty in a newly opened window, so checkout answers with a message box and
        // not with the payment window.
        QTest::newRow("checkout of an empty cart")
            << Open([](TestAccessibility *t) { t->click(visible_button(t->go_to("pos"), "Print Bill && Checkout")); })
            << QStringLiteral("Empty Cart") << true;
        QTest::newRow("customer quick add")
            << Open([](TestAccessibility *t) { t->click(visible_button(t->go_to("pos"), "+")); }) << QStringLiteral("Add Customer") << false;
        QTest::newRow("payment")
            << Open([](TestAccessibility *t) {
                   t->click_first_card();
                   // The button text is written with "&&" as the program sets it, while the title
                   // below has a single "&", because window titles have no mnemonics.
                   t->click(visible_button(t->go_to("pos"), "Print Bill && Checkout"));
               })
            << QStringLiteral("Payment & Checkout") << false;
        QTest::newRow("order details")
            << Open([](TestAccessibility *t) {
                   t->click_row_button(t->go_to("orders")->findChild<QTableWidget *>(), "View");
               })
            << QStringLiteral("Order Details") << false;
        QTest::newRow("new product")
            << Open([](TestAccessibility *t) { t->click(visible_button(t->go_to("menu"), "+ Add Product")); })
            << QStringLiteral("Add Product") << false;
        QTest::newRow("product edit")
            << Open([](TestAccessibility *t) {
                   // The menu page has to be showing first, because visible_button ignores buttons
                   // on a hidden page.
                   t->go_to("menu");
                   t->click_row_button("prod_table", "Edit");
               })
            << QStringLiteral("Edit Product") << false;
        // read_and_leave_next_window answers "No", so the product is not deleted.
        QTest::newRow("product delete, answered No")
            << Open([](TestAccessibility *t) {
                   t->go_to("menu");
                   t->click_row_button("prod_table", "Delete");
               })
            << QStringLiteral("Confirm Delete") << true;
        // The first category listed holds products, so the window that opens is the refusal and
        // not a confirmation.
        QTest::newRow("delete of a category that holds products")
            << Open([](TestAccessibility *t) {
                   t->show_categories_tab();
                   t->click_row_button("cat_table", "Delete");
               })
            << QStringLiteral("Error") << true;
        // For a file chooser the title, name and role are compared, but the controls inside are
        // not.
        QTest::newRow("product export chooser")
            << Open([](TestAccessibility *t) { t->click(visible_button(t->go_to("menu"), "Export CSV")); })
            << QStringLiteral("Export Products") << false;
        QTest::newRow("product import chooser")
            << Open([](TestAccessibility *t) { t->click(visible_button(t->go_to("menu"), "Import CSV")); })
            << QStringLiteral("Import Products") << false;
        QTest::newRow("new category")
            << Open([](TestAccessibility *t) {
                   t->show_categories_tab();
                   // The menu page is already on top, so this go_to only fetches it; the row
                   // relies on the categories tab staying selected.
                   t->click(visible_button(t->go_to("menu"), "+ Add Category"));
               })
            << QStringLiteral("Add Category") << false;
        QTest::newRow("category edit")
            << Open([](TestAccessibility *t) {
                   t->show_categories_tab();
                   t->click_row_button("cat_table", "Edit");
               })
            << QStringLiteral("Edit Category") << false;
        QTest::newRow("new customer")
            << Open([](TestAccessibility *t) { t->click(visible_button(t->go_to("customers"), "+ Add Customer")); })
            << QStringLiteral("Add Customer") << false;
        QTest::newRow("customer edit")
            << Open([](TestAccessibility *t) {
                   t->click_row_button(t->go_to("customers")->findChild<QTableWidget *>(), "Edit");
               })
            << QStringLiteral("Edit Customer") << false;
        QTest::newRow("customer delete, answered No")
            << Open([](TestAccessibility *t) {
                   t->click_row_button(t->go_to("customers")->findChild<QTableWidget *>(), "Delete");
               })
            << QStringLiteral("Confirm Delete") << true;
        // The prompt is left with "Cancel", so no shift is opened.
        QTest::newRow("open shift, cancelled")
            << Open([](TestAccessibility *t) { t->click(visible_button(t->go_to("reports"), "Open Shift")); })
            << QStringLiteral("Open Shift") << false;
        QTest::newRow("open shift from the till, cancelled")
            << Open([](TestAccessibility *t) { t->click(visible_button(t->go_to("pos"), "Open Shift")); })
            << QStringLiteral("Open Shift") << false;
        QTest::newRow("closed shifts")
            << Open([](TestAccessibility *t) { t->click(visible_button(t->go_to("reports"), "Shifts")); })
            << QStringLiteral("Shifts") << false;
        QTest::newRow("kitchen recall")
            << Open([](TestAccessibility *t) { t->click(visible_button(t->go_to("kitchen"), "Recall")); })
            << QStringLiteral("Recall") << false;
    }

    void windows_carry_their_titles()
    {
        QFETCH(std::function<void(TestAccessibility *)>, open);
        QFETCH(QString, title);
        QFETCH(bool, message_box);
        open_window();
        SeenWindow seen;
        // Armed before the window is opened, because the opening click does not return until the
        // modal window has been left.
        read_and_leave_next_window(&seen);
        open(this);
        QVERIFY(QTest::qWaitFor([&seen] { return seen.seen; }));
        // `seen` turns true while the window is still open, so its end is waited for separately.
        QVERIFY(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
        QCOMPARE(seen.title, title);
        QCOMPARE(seen.accessible_name, title);
        // Qt gives a QMessageBox the role AlertMessage and other dialogs the role Dialog, which
        // tells a screen reader to announce the box at once.
        QCOMPARE(seen.role, message_box ? QAccessible::AlertMessage : QAccessible::Dialog);
        QVERIFY2(seen.problems.isEmpty(), qPrintable(seen.problems.join(QLatin1Char('\n'))));
    }

    // Tab walks the controls of the table rows one by one, every row's in turn.
    void tab_reaches_every_row_control_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("texts");
        // One "View" for each of the two orders stored by init().
        QTest::newRow("order history") << QStringLiteral("orders") << QStringList{"View", "View"};
        // Covers two product rows with two buttons each; the table may hold more rows than that.
        QTest::newRow("menu products") << QStringLiteral("menu") << QStringList{"Edit", "Delete", "Edit", "Delete"};
        QTest::newRow("customers") << QStringLiteral("customers") << QStringList{"Edit", "Delete"};
    }

    void tab_reaches_every_row_control()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, texts);
        open_window();
        QTableWidget *table = nullptr;
        // A page can hold several tables, as the menu page does for products and categories; the
        // visible one is wanted.
        for (QTableWidget *shown : go_to(key)->findChildren<QTableWidget *>())
            if (shown->isVisible())
                table = shown;
        QVERIFY(table && table->rowCount() > 0);
        QList<QWidget *> expected; // the row controls in row order
        // Whole rows are added until enough buttons are collected: for the four menu texts, row 0
        // brings two and row 1 brings two, then the loop stops.
        for (int row = 0; row < table->rowCount() && expected.size() < texts.size(); ++row)
            for (QAbstractButton *b : table->cellWidget(row, table->columnCount() - 1)->findChildren<QAbstractButton *>())
                expected << b;
        // Catches a row with an unexpected number of buttons: three per row would give six where
        // four are expected.
        QCOMPARE(expected.size(), texts.size());
        // Focus is set by hand only here; from the second control on it has to arrive through the
        // Tab key.
        expected.first()->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < texts.size(); ++i) {
            QWidget *focused = QApplication::focusWidget();
            QCOMPARE(focused, expected[i]);
            QCOMPARE(qobject_cast<QAbstractButton *>(focused)->text(), texts[i]);
            // Sent to the control that has the focus now, so the next round checks where Tab led.
            // Where the last Tab leads is not checked.
            QTest::keyClick(focused, Qt::Key_Tab);
        }
    }

    // A window opened from a window: the password prompt of "Cancel Order", left with
    // "Cancel", so that the order stays as it is.
    void password_prompt_carries_its_title()
    {
        open_window();
        SeenWindow prompt;
        bool sheet_seen = false;
        // This outer poll takes the order sheet; the prompt that opens on top of it gets a second
        // poll, armed inside this action.
        on_next_modal([&](QWidget *sheet) {
            sheet_seen = true;
            // Armed right before the click. The event loop must not run between the two, or the
            // new poll would find the sheet instead of the prompt.
            read_and_leave_next_window(&prompt);
            if (QAbstractButton *cancel_order = visible_button(sheet, QStringLiteral("Cancel Order")))
                cancel_order->click(); // returns once the prompt is left
            // The sheet is still open after the prompt is cancelled, and the click on "View" below
            // returns only once it is closed.
            if (QAbstractButton *close = visible_button(sheet, QStringLiteral("Close")))
                close->click();
        });
        click_row_button(go_to(QStringLiteral("orders"))->findChild<QTableWidget *>(), QStringLiteral("View"));
        // Requires both windows: a sheet without a "Cancel Order" button would leave the prompt
        // unseen and fail here.
        QVERIFY(QTest::qWaitFor([&] { return sheet_seen && prompt.seen; }));
        QCOMPARE(prompt.title, QStringLiteral("Administrator Password"));
        QCOMPARE(prompt.accessible_name, QStringLiteral("Administrator Password"));
        QCOMPARE(prompt.role, QAccessible::Dialog);
        QVERIFY2(prompt.problems.isEmpty(), qPrintable(prompt.problems.join(QLatin1Char('\n'))));
        QVERIFY(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    }
};

// Creates the QApplication and runs the private slots as tests. The class is defined in this
// source file, so its meta-object code is included right after.
QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
