// Every "Confirm Delete" question answers No to Return: a record goes only on a
// deliberate Yes.

#include "database/db.h"
#include "menu_ui_helpers.h"
#include "support/order_fixtures.h"
#include "support/widget_test.h"
#include "ui/customers_screen.h"
#include "ui/menu_management.h"

#include <QMessageBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace menu_test;

// Presses Return on the question that a row's Delete button opens and checks that the record is
// still stored. The same steps run for a customer, a product and a category: add the records, show
// the page, find the button in the right row, register a handler for the coming box, click. The
// handler must be registered before the click, because the box waits for an answer and the click
// does not return until it has one.
class TestDeleteQuestions : public WidgetTest
{
    Q_OBJECT

public:
    TestDeleteQuestions() : WidgetTest(Start::Seeded) {}

private Q_SLOTS:
    void return_keeps_the_record_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("count_sql");
        QTest::addColumn<QString>("question");
        QTest::newRow("customer") << "customers" << "SELECT COUNT(*) FROM customers WHERE name = 'Asha'"
                                  << "Are you sure you want to delete customer 'Asha'?";
        QTest::newRow("product") << "products" << "SELECT COUNT(*) FROM products WHERE name = 'Margherita Pizza'"
                                 << "Are you sure you want to delete product 'Margherita Pizza'?";
        QTest::newRow("category") << "categories" << "SELECT COUNT(*) FROM categories WHERE name = 'Soups'"
                                  << "Are you sure you want to delete category 'Soups'?";
    }
    void return_keeps_the_record()
    {
        QFETCH(QString, page);
        QFETCH(QString, count_sql);
        QFETCH(QString, question);
        store_customer(QStringLiteral("Asha"), QStringLiteral("9000000001"));
        {
            Session s = SessionLocal(); // a category without products, which may go
            // Committed before the screen is built, so that the screen's own session can see the
            // category.
            s.execute(QStringLiteral("INSERT INTO categories (name, display_order) VALUES (?, ?)"), {QStringLiteral("Soups"), 7});
            s.commit();
        }
        // Opens a new session on each call, so it counts what is in the file and not what the
        // screen holds.
        const auto stored = [&] {
            Session s = SessionLocal();
            return s.select_rows(count_sql).front().value(0).toInt();
        };

        // Owns whichever screen is built, so it is also deleted when a failed check leaves the
        // test early.
        std::unique_ptr<QWidget> screen;
        QAbstractButton *delete_button = nullptr;
        if (page == QLatin1String("customers")) {
            auto *customers = new CustomersScreen;
            screen.reset(customers);
            customers->show();
            // Taken by position: the customer stored above has to be the first row.
            delete_button = row_button(customers->table, 0, QStringLiteral("Delete"));
        } else {
            auto *menu = new MenuManagementScreen;
            screen.reset(menu);
            menu->show();
            const bool categories = page == QLatin1String("categories");
            if (categories)
                menu->findChild<QTabWidget *>()->setCurrentIndex(1);
            QTableWidget *table = categories ? menu->cat_table : menu->prod_table;
            // The name is in column 0 of the category table and in column 1 of the product table.
            delete_button = row_button(table, row_named(table, categories ? 0 : 1,
                                                        categories ? QStringLiteral("Soups") : QStringLiteral("Margherita Pizza")),
                                       QStringLiteral("Delete"));
        }
        QVERIFY(delete_button);

        // Shared pointers captured by value keep the results alive for the handler, even if it ran
        // after this function had returned.
        auto seen = std::make_shared<SeenMessageBox>();
        auto default_no = std::make_shared<bool>(false);
        on_next_message_box([seen, default_no](QMessageBox *box) {
            record_box(box, seen.get());
            *default_no = box->defaultButton() == box->button(QMessageBox::No);
            // Return presses the default button, so the key shows the effect in use while the flag
            // above shows that No is the cause.
            QTest::keyClick(box, Qt::Key_Return);
        });
        click(delete_button);
        QVERIFY(seen->seen);
        QCOMPARE(seen->title, QStringLiteral("Confirm Delete"));
        QCOMPARE(seen->text, question);
        QVERIFY(*default_no);
        // The query counts by name, so 1 means kept and 0 would mean deleted.
        QCOMPARE(stored(), 1);
    }
};

QTEST_MAIN(TestDeleteQuestions)
#include "test_delete_questions.moc"
