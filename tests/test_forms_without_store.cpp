// A form opened while the store cannot be opened reports "Database Error" with the
// store's message; the program, the page and the till's cart stay.

#include "database/db.h"
#include "menu_ui_helpers.h"
#include "pos_test_helpers.h"
#include "support/order_fixtures.h"
#include "support/widget_test.h"
#include "ui/customers_screen.h"
#include "ui/menu_management.h"
#include "ui/pos_screen.h"

#include <QtTest>

#include <memory>

// Presses a button that opens a form while the database path leads nowhere, and checks that an
// error box appears, the page stays visible and the cart keeps its line. The path is then restored
// and the same button must open its form. The order matters: the page is built and its button
// found while the store still works, so that the form is the first thing to meet the failure.
class TestFormsWithoutStore : public WidgetTest
{
    Q_OBJECT

public:
    TestFormsWithoutStore() : WidgetTest(Start::Seeded) {}

private Q_SLOTS:
    void form_reports_and_the_page_stays_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("button");
        QTest::newRow("customers: + Add Customer") << "customers" << "+ Add Customer";
        QTest::newRow("customers: Edit") << "customers" << "Edit";
        QTest::newRow("till: quick add") << "pos" << "+";
        QTest::newRow("menu: + Add Product") << "menu" << "+ Add Product";
        QTest::newRow("menu: Edit product") << "menu" << "Edit";
    }
    void form_reports_and_the_page_stays()
    {
        QFETCH(QString, page);
        QFETCH(QString, button);
        // Gives the customers page a row, without which there would be no Edit button to press.
        store_customer(QStringLiteral("Asha"), QStringLiteral("9000000001"));

        std::unique_ptr<QWidget> screen;
        // Stays null on the other pages, so the cart is checked only for the till.
        POSScreen *pos = nullptr;
        QAbstractButton *pressed = nullptr;
        if (page == QLatin1String("customers")) {
            auto *customers = new CustomersScreen;
            screen.reset(customers);
            customers->show();
            pressed = button == QLatin1String("Edit") ? menu_test::row_button(customers->table, 0, button)
                                                      : menu_test::button_named(customers, button);
        } else if (page == QLatin1String("menu")) {
            auto *menu = new MenuManagementScreen;
            screen.reset(menu);
            menu->show();
            pressed = button == QLatin1String("Edit") ? menu_test::row_button(menu->prod_table, 0, button)
                                                      : menu_test::button_named(menu, button);
        } else {
            pos = new POSScreen;
            screen.reset(pos);
            pos->show();
            // Puts something in the cart that a badly handled error could lose.
            QVERIFY(pos_test::click_card(*pos, QStringLiteral("Coke"), 2));
            pressed = pos->add_customer_btn;
        }
        QVERIFY(pressed);

        // SQLite would create a missing file but not a missing folder, so this path is sure to
        // fail when the file is opened.
        engine().setup(QStringLiteral("/nonexistent-dir/pos.db")); // the store's folder is gone
        SeenMessageBox seen;
        // Registered before the click, because the box holds up mouseClick() until it is closed.
        close_next_message_box(&seen);
        QTest::mouseClick(pressed, Qt::LeftButton);
        QVERIFY(seen.seen);
        QCOMPARE(seen.title, QStringLiteral("Database Error"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QVERIFY2(seen.text.contains(QStringLiteral("unable to open database file")), qPrintable(seen.text));
        QVERIFY(screen->isVisible());
        // No dialog may be left open behind the error box, such as a half-built form.
        QVERIFY(!QApplication::activeModalWidget());
        if (pos)
            QCOMPARE(pos_test::line_summary(*pos), QStringList{"15:2"});

        // With the store back, the same button opens its form.
        engine().setup(data().db_path());
        auto opened = std::make_shared<bool>(false);
        on_next_modal([opened](QWidget *modal) {
            *opened = qobject_cast<QDialog *>(modal) && !qobject_cast<QMessageBox *>(modal);
            // Closing the form lets the click below return.
            modal->close();
        });
        QTest::mouseClick(pressed, Qt::LeftButton);
        QVERIFY(*opened);
    }
};

QTEST_MAIN(TestFormsWithoutStore)
#include "test_forms_without_store.moc"
