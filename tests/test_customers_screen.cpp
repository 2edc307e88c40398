// The customers page driven as the operator does: the list and its search, add and edit
// through the customer dialog, delete after a confirmation, and the key a new customer
// gets after the newest one was deleted.
#include "database/db.h"
#include "pos_test_helpers.h"
#include "support/order_fixtures.h"
#include "support/test_env.h"
#include "support/widget_test.h"
#include "ui/customer_dialog.h"
#include "ui/customers_screen.h"
#include "ui/pos_screen.h"
#include "utils/constants.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Reads the first column from top to bottom, so comparing the result checks the order of the rows
// as well as who is listed. An index in this list is also the table's row number, which
// row_button() relies on.
QStringList names(const CustomersScreen &screen)
{
    QStringList out;
    for (int r = 0; r < screen.table->rowCount(); ++r)
        out << screen.table->item(r, 0)->text();
    return out;
}

// Stops after the five text columns: column 5 holds a cell widget with the buttons, which
// row_button() looks into instead.
QStringList row_texts(const CustomersScreen &screen, int row)
{
    QStringList out;
    for (int c = 0; c < 5; ++c)
        out << screen.table->item(row, c)->text();
    return out;
}

// Finds the row by its exact name, case included, and takes the first match, so names should be
// unique within a test. Gives null when the name, the cell or the button is not there; indexOf()
// reports a missing name as -1.
QPushButton *row_button(const CustomersScreen &screen, const QString &name, const QString &text)
{
    const int row = names(screen).indexOf(name);
    QWidget *cell = row < 0 ? nullptr : screen.table->cellWidget(row, 5);
    if (!cell)
        return nullptr;
    for (QPushButton *b : cell->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Filled in by the handler of answer_dialog() while the dialog is open and read by the test
// afterwards. `seen` stays false if no customer dialog came up, which tells a click that opened
// nothing from one that was answered.
struct SeenDialog
{
    bool seen = false;
    QString title;
    // Name, mobile, email and address, in that order, as they stood before anything was typed.
    QStringList fields;
};

// Answers the next customer dialog: notes what it showed, types `name` and `mobile`
// (when given) and presses "Save", or "Cancel" when `save` is false.
std::shared_ptr<SeenDialog> answer_dialog(const std::optional<QString> &name, const std::optional<QString> &mobile,
                                          bool save = true)
{
    auto seen = std::make_shared<SeenDialog>();
    // Must be armed before the click that opens the dialog, because that click does not return
    // until the dialog is closed. The handler runs after this function has returned, so it
    // captures copies of the arguments and shares ownership of the result.
    on_next_modal([=](QWidget *modal) {
        auto *dialog = qobject_cast<CustomerDialog *>(modal);
        // Another kind of window is closed rather than left waiting for an answer that would never
        // come; `seen` then stays false.
        if (!dialog) {
            modal->close();
            return;
        }
        seen->seen = true;
        seen->title = dialog->windowTitle();
        // Taken before the typing below, so that an edit shows the values the dialog was filled
        // with and not the new ones.
        seen->fields = QStringList{dialog->name_input->text(), dialog->mobile_input->text(), dialog->email_input->text(),
                                   dialog->address_input->text()};
        // No value leaves the field as the dialog opened it, which is how an edit keeps the old
        // mobile.
        if (name)
            type_into(dialog->name_input, *name);
        if (mobile)
            type_into(dialog->mobile_input, *mobile);
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == (save ? QStringLiteral("Save") : QStringLiteral("Cancel"))) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
    });
    return seen;
}

// Answers the next message box with the button of that text, or closes it when none.
std::shared_ptr<SeenMessageBox> answer_box(const QString &button_text)
{
    auto seen = std::make_shared<SeenMessageBox>();
    on_next_message_box([=](QMessageBox *box) {
        // Recorded before a button is pressed, while the box is still open.
        record_box(box, seen.get());
        // Button texts may carry a "&" that marks the shortcut key, so "&Yes" has to match "Yes".
        for (QAbstractButton *b : box->buttons())
            if (box->standardButton(b) != QMessageBox::NoButton && b->text().remove(QLatin1Char('&')) == button_text) {
                b->click();
                return;
            }
        // Reached when no button bears the text; the box still has to go, or the click that opened
        // it would never return.
        box->close();
    });
    return seen;
}

// Reads through a session of its own, so it reports what is in the store and not what the page
// displays. Ordered by key: front() is the oldest customer left and back() the one with the
// highest key.
std::vector<Customer> stored_customers()
{
    Session s = SessionLocal();
    return s.query<Customer>().order_by(QStringLiteral("id")).all();
}

} // namespace

// Each test stores its customers, shows a page, arms an answer where a click will open a window,
// clicks, and then compares both the table and the store. The expected lists name only customers
// the test itself added, so every test, and every data row, has to start with an empty store.
class TestCustomersScreen : public WidgetTest
{
    Q_OBJECT

private Q_SLOTS:
    void page_and_rows()
    {
        store_customer(QStringLiteral("adam"), QStringLiteral("9812345678"), QStringLiteral("adam@example.in"),
                   QStringLiteral("4 Lake Road"), 12);
        // Missing values and the empty strings of the next customer are both stored, since either
        // may be found in an optional column; a missing one must come out as an empty cell.
        store_customer(QStringLiteral("Zoe"), std::nullopt, std::nullopt, std::nullopt, 0);
        // The name must come back with its tags as plain characters. It also fixes the order: "<"
        // is 0x3C, "Z" is 0x5A and "a" is 0x61.
        store_customer(QStringLiteral("<i>Meera</i>"), QStringLiteral("7000000001"), QString(), QString(), 0);
        CustomersScreen screen;
        screen.resize(1200, 700); // as wide as the main window makes a page on a 1366 px screen or wider: the search at its full width
        screen.show();

        QStringList labels;
        for (QLabel *label : screen.findChildren<QLabel *>())
            labels << label->text();
        QVERIFY(labels.contains(QStringLiteral("Customers")));
        QCOMPARE(screen.search_input->placeholderText(), QStringLiteral("Search by name or mobile..."));
        QCOMPARE(screen.search_input->width(), 300);
        QCOMPARE(screen.add_btn->text(), QStringLiteral("+ Add Customer"));
        QCOMPARE(screen.add_btn->size(), QSize(140, 45));
        QCOMPARE(screen.add_btn->cursor().shape(), Qt::PointingHandCursor);

        QTableWidget *table = screen.table;
        QStringList headers;
        for (int c = 0; c < table->columnCount(); ++c)
            headers << table->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"Name", "Mobile", "Email", "Address", "Loyalty Points", "Action"}));
        QVERIFY(!table->verticalHeader()->isVisible());
        // Clicking a header must not do anything, so the rows stay in the order they were loaded.
        QVERIFY(!table->horizontalHeader()->sectionsClickable());

        // Byte order: upper-case initials first, "<" before both.
        QCOMPARE(names(screen), (QStringList{"<i>Meera</i>", "Zoe", "adam"}));
        QCOMPARE(row_texts(screen, 2), (QStringList{"adam", "9812345678", "adam@example.in", "4 Lake Road", "12"}));
        QCOMPARE(row_texts(screen, 1), (QStringList{"Zoe", "", "", "", "0"}));
        QCOMPARE(table->rowHeight(0), 50);
        // Enabled and nothing more: a cell can be neither selected nor edited in place.
        QCOMPARE(table->item(0, 0)->flags(), Qt::ItemIsEnabled);
        QPushButton *edit = row_button(screen, QStringLiteral("Zoe"), QStringLiteral("Edit"));
        QPushButton *remove = row_button(screen, QStringLiteral("Zoe"), QStringLiteral("Delete"));
        QVERIFY(edit && remove);
        QVERIFY(edit->x() < remove->x());
        QCOMPARE(remove->cursor().shape(), Qt::PointingHandCursor);
        // Every row has a button reading "Delete", so the description has to name the customer it
        // belongs to.
        QCOMPARE(remove->accessibleDescription(), QStringLiteral("Delete customer Zoe"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("ALI by name, any case") << "ALI" << QStringList{"Alice", "Khalil"};
        // Khalil matches by the mobile "+91 98400 11111" and Room 98, who has no mobile, by name.
        // A missing mobile must not keep a customer from being found by name.
        QTest::newRow("98 by mobile or name") << "98" << QStringList{"Khalil", "Room 98"};
        // With the space trimmed this would list Alice and Khalil, as "ALI" does.
        QTest::newRow("a leading space is kept") << " ali" << QStringList{};
        QTest::newRow("a quote is only text") << "'" << QStringList{"D'Souza"};
        QTest::newRow("cleared lists everyone") << "" << QStringList{"Alice", "D'Souza", "Khalil", "Room 98", "bina"};
    }
    void search()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        store_customer(QStringLiteral("Alice"), QStringLiteral("6000000000"));
        store_customer(QStringLiteral("Khalil"), QStringLiteral("+91 98400 11111"));
        store_customer(QStringLiteral("bina"), QStringLiteral("7000000000"));
        store_customer(QStringLiteral("Room 98"), std::nullopt);
        store_customer(QStringLiteral("D'Souza"), std::nullopt);
        CustomersScreen screen;
        screen.show();
        // Typing something else first makes the next entry a real change. Without it the row that
        // clears the search would set an empty field to empty, no change would be signalled, and
        // the test would pass without searching.
        type_into(screen.search_input, QStringLiteral("x"));
        type_into(screen.search_input, typed);
        QCOMPARE(screen.search_text, typed.toLower());
        QCOMPARE(names(screen), listed);

        // The filter still applies when the page is shown again.
        store_customer(QStringLiteral("Alina"), std::nullopt);
        screen.hide();
        screen.show();
        QCOMPARE(screen.search_input->text(), typed);
        // Alina was stored after the page was loaded, so she appears only if showing it reloads
        // the rows, and only where the filter lets her through: "ali" is in her name, "98" is not.
        QCOMPARE(names(screen).contains(QStringLiteral("Alina")), typed.isEmpty() || typed == QLatin1String("ALI"));
    }

    void add_and_edit_through_the_dialog()
    {
        // The key is kept to find the same record after its name has changed.
        const qint64 ravi = store_customer(QStringLiteral("Ravi"), QStringLiteral("9000000001"), QStringLiteral("ravi@x.in"),
                                       QStringLiteral("MG Road"), 0);
        CustomersScreen screen;
        screen.show();

        // The spaces around the name are there to be trimmed: the list must show "Asha Rao".
        auto added = answer_dialog(QStringLiteral(" Asha Rao "), QStringLiteral("9876543210"));
        QTest::mouseClick(screen.add_btn, Qt::LeftButton);
        QVERIFY(added->seen);
        QCOMPARE(added->title, QStringLiteral("Add Customer"));
        QCOMPARE(names(screen), (QStringList{"Asha Rao", "Ravi"}));
        QCOMPARE(row_texts(screen, 0), (QStringList{"Asha Rao", "9876543210", "", "", "0"}));

        // Only the name is retyped.
        auto edited = answer_dialog(QStringLiteral("Ravi Kumar"), std::nullopt);
        QTest::mouseClick(row_button(screen, QStringLiteral("Ravi"), QStringLiteral("Edit")), Qt::LeftButton);
        QCOMPARE(edited->title, QStringLiteral("Edit Customer"));
        QCOMPARE(edited->fields, (QStringList{"Ravi", "9000000001", "ravi@x.in", "MG Road"}));
        QCOMPARE(names(screen), (QStringList{"Asha Rao", "Ravi Kumar"}));
        // Looking the customer up by the old key proves that the edit changed the existing record
        // instead of adding another.
        Session s = SessionLocal();
        QCOMPARE(s.get<Customer>(QVariant(static_cast<qlonglong>(ravi)))->name, std::optional<QString>("Ravi Kumar"));
    }

    // Cancel stores nothing and does not reload: a customer stored meanwhile stays unseen.
    void cancel_in_the_dialog_does_not_reload_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("add") << "+ Add Customer";
        QTest::newRow("edit") << "Edit";
    }
    void cancel_in_the_dialog_does_not_reload()
    {
        QFETCH(QString, button);
        store_customer(QStringLiteral("Ravi"), std::nullopt);
        CustomersScreen screen;
        screen.show();
        // Stored behind the page's back, so a reload would give itself away by listing this name.
        store_customer(QStringLiteral("Later"), std::nullopt);
        auto seen = answer_dialog(QStringLiteral("Changed"), std::nullopt, /*save*/ false);
        QTest::mouseClick(button == QLatin1String("Edit") ? row_button(screen, QStringLiteral("Ravi"), button) : screen.add_btn,
                          Qt::LeftButton);
        QVERIFY(seen->seen);
        QCOMPARE(names(screen), QStringList{"Ravi"});
        // Ravi and Later: a third record would mean that the cancelled add was stored. The next
        // check covers the cancelled edit, as Ravi has the lower key.
        QCOMPARE(stored_customers().size(), std::size_t(2));
        QCOMPARE(stored_customers().front().name, std::optional<QString>("Ravi"));
    }

    void delete_asks_first_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("Yes deletes") << "Yes" << true;
        QTest::newRow("No keeps") << "No" << false;
        QTest::newRow("closing the box keeps") << "" << false;
    }
    void delete_asks_first()
    {
        QFETCH(QString, answer);
        QFETCH(bool, deleted);
        // The tags in the name must reach the question unchanged.
        const qint64 alice = store_customer(QStringLiteral("Alice <b>A</b>"), QStringLiteral("6000000000"));
        OrderSpec spec{QStringLiteral("INV-1"), minutes_after_base(0)};
        // Gives the customer an order, so that deleting has something it must leave alone.
        spec.customer_id = alice;
        const Order order = store_order(spec);
        store_customer(QStringLiteral("Bob"), std::nullopt);
        CustomersScreen screen;
        screen.show();

        auto seen = answer_box(answer);
        QTest::mouseClick(row_button(screen, QStringLiteral("Alice <b>A</b>"), QStringLiteral("Delete")), Qt::LeftButton);
        QVERIFY(seen->seen);
        QCOMPARE(seen->title, QStringLiteral("Confirm Delete"));
        QCOMPARE(seen->text, QStringLiteral("Are you sure you want to delete customer 'Alice <b>A</b>'?"));
        QCOMPARE(seen->icon, QMessageBox::Question);
        QCOMPARE(names(screen), deleted ? QStringList{"Bob"} : (QStringList{"Alice <b>A</b>", "Bob"}));
        QCOMPARE(stored_customers().size(), std::size_t(deleted ? 1 : 2));
        // The order is kept as it was, naming the key.
        QCOMPARE(stored_order(order.id)->customer_id, std::optional<qint64>(alice));
    }

    void deleting_a_customer_already_gone_does_nothing()
    {
        const qint64 gone = store_customer(QStringLiteral("Gone"), std::nullopt);
        store_customer(QStringLiteral("Stays"), std::nullopt);
        CustomersScreen screen;
        screen.show();
        // Removes the record while the page still lists it, leaving a row whose "Delete" button
        // points at nothing.
        delete_customer(gone);
        // A box would block the click; this closes one should it come, and is disarmed
        // afterwards so that it never touches a later test's box.
        auto armed = std::make_shared<bool>(true);
        // Shared with the handler, which may still be registered when this test has ended and its
        // locals are gone.
        auto box_seen = std::make_shared<bool>(false);
        on_next_modal(
            [armed, box_seen](QWidget *modal) {
                if (!*armed)
                    return;
                *box_seen = true;
                modal->close();
            },
            0);
        QTest::mouseClick(row_button(screen, QStringLiteral("Gone"), QStringLiteral("Delete")), Qt::LeftButton);
        *armed = false;
        QVERIFY(!*box_seen);
        QCOMPARE(names(screen), (QStringList{"Gone", "Stays"})); // not reloaded either
        // Only Stays is left, so the click did not delete someone else instead.
        QCOMPARE(stored_customers().size(), std::size_t(1));
    }

    // The newest customer, who has an order, is deleted; whoever is added next must not
    // inherit that order, from this page or from the point-of-sale quick add.
    void a_new_customer_never_inherits_old_orders_data()
    {
        QTest::addColumn<bool>("from_pos");
        QTest::newRow("customers page") << false;
        QTest::newRow("point-of-sale quick add") << true;
    }
    void a_new_customer_never_inherits_old_orders()
    {
        QFETCH(bool, from_pos);
        // Someone older has to remain. With Asha as 1 and Vikram as 2, deleting Vikram leaves 1 as
        // the highest stored key, and counting on from there would hand out 2 again, the key his
        // order names. The new customer has to get a higher one.
        store_customer(QStringLiteral("Asha"), std::nullopt);
        const qint64 newest = store_customer(QStringLiteral("Vikram"), QStringLiteral("9811111111"));
        OrderSpec spec{QStringLiteral("INV-7"), minutes_after_base(0)};
        spec.customer_id = newest;
        const Order order = store_order(spec);

        CustomersScreen screen;
        screen.show();
        auto confirm = answer_box(QStringLiteral("Yes"));
        QTest::mouseClick(row_button(screen, QStringLiteral("Vikram"), QStringLiteral("Delete")), Qt::LeftButton);
        QVERIFY(confirm->seen);

        // Armed once for both branches, since the page and the quick add open the same kind of
        // dialog.
        auto added = answer_dialog(QStringLiteral("Neha"), QStringLiteral("9822222222"));
        if (from_pos) {
            POSScreen pos;
            pos.show();
            QTest::mouseClick(pos.add_customer_btn, Qt::LeftButton);
            QVERIFY(added->seen);
            QCOMPARE(pos.customer_combo->currentText(), QStringLiteral("Neha (9822222222)")); // the newcomer is chosen
        } else {
            QTest::mouseClick(screen.add_btn, Qt::LeftButton);
            QVERIFY(added->seen);
        }
        const std::vector<Customer> customers = stored_customers();
        // Asha and the newcomer.
        QCOMPARE(customers.size(), std::size_t(2));
        QCOMPARE(customers.back().name, std::optional<QString>("Neha"));
        QVERIFY(customers.back().id > newest);

        Session s = SessionLocal();
        const std::optional<Order> kept = s.get<Order>(QVariant(static_cast<qlonglong>(order.id)));
        // The order must still name the deleted key; clearing it would also stop the newcomer from
        // inheriting the order, but would alter the record.
        QCOMPARE(kept->customer_id, std::optional<qint64>(newest));
        QVERIFY(!relations::customer(s, *kept)); // shown without a customer
    }

    // Not a check of behaviour: it saves a picture of the page, and is skipped unless the variable
    // names a folder.
    void render_screenshot()
    {
        const QString dir = qEnvironmentVariable("TAVOLIX_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("set TAVOLIX_SCREENSHOT_DIR to render the customers page");
        store_customer(QStringLiteral("Asha Verma"), QStringLiteral("9876543210"), QStringLiteral("asha.verma@example.in"),
                   QStringLiteral("12 MG Road, Bengaluru"), 0);
        store_customer(QStringLiteral("Rahul Mehta"), QStringLiteral("9820012345"), QStringLiteral("rahul@example.com"),
                   QStringLiteral("Flat 4B, Linking Road"), 0);
        store_customer(QStringLiteral("Fatima Khan"), QStringLiteral("9123456780"), QString(), QStringLiteral("Park Street"), 0);
        // A customer with a name only, and further down one with a lower-case initial, so the
        // picture shows empty cells and a name sorted after the capitals.
        store_customer(QStringLiteral("Karthik S"), std::nullopt, std::nullopt, std::nullopt, 0);
        store_customer(QStringLiteral("Priya Nair"), QStringLiteral("9745001122"), QStringLiteral("priya.nair@example.in"),
                   QStringLiteral("Marine Drive, Kochi"), 0);
        store_customer(QStringLiteral("deepak"), QStringLiteral("9000011111"), QString(), QString(), 0);

        QWidget stack;
        // Owned by `stack`, which deletes it on leaving the function.
        auto *screen = new CustomersScreen(&stack);
        frame_as_page(stack, screen);
        stack.resize(1200, 520);
        stack.show();
        // save() returns false if the picture cannot be written, for instance when the folder does
        // not exist, and the test then fails.
        QVERIFY(stack.grab().save(dir + QStringLiteral("/customers.png")));
    }
};

// Widgets need the full application object this macro creates. The moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestCustomersScreen)
#include "test_customers_screen.moc"
