// "Export CSV" and "Import CSV" on the menu page: the file choosers, the boxes that
// follow, the file written and the products table read again after an import.
#include "menu_ui_helpers.h"
#include "pos_test_helpers.h"

#include "database/db.h"
#include "services/product_csv.h"
#include "support/memory_limit.h"
#include "support/widget_test.h"
#include "ui/main_window.h"
#include "ui/menu_management.h"

#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace menu_test;

namespace {

constexpr int kNameColumn = 1;
constexpr int kPriceColumn = 3;

// QVERIFY and QCOMPARE leave just this helper when they fail: the calling test is marked as failed
// but runs on.
void write_bytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Read in a session of its own, so the result shows what is stored and not what a screen holds. In
// id order, the order the exported file is compared in.
std::vector<Product> all_products()
{
    Session s = SessionLocal();
    return s.query<Product>().order_by(QStringLiteral("id")).all();
}

} // namespace

// The tests count on a freshly seeded store of 20 products: one imports a 21st and another drops
// the table, yet a later one expects 20 rows again.
class TestMenuCsv : public WidgetTest
{
    Q_OBJECT

public:
    TestMenuCsv() : WidgetTest(Start::Seeded) {}

private:
    QTemporaryDir work_; // the operator's working directory, where the choosers start
    QString previous_dir_;

    QString work_file(const QString &name) const { return QDir(work_.path()).filePath(name); }

    // Presses the toolbar button, picks `path` in its chooser (cancels on an empty path)
    // and answers the box that follows, if any.
    SeenMessageBox press(MenuManagementScreen &screen, const QString &button, const QString &path,
                         SeenFileDialog *chooser)
    {
        constexpr int kBoxWait = 500;
        SeenMessageBox box;
        // Both answers are arranged before the click, because the click does not return while a
        // modal dialog is open. The second is handed to the first as its follow-up, so the box is
        // awaited after the chooser.
        answer_next_file_dialog(path, chooser, [&box]() { close_next_message_box(&box, kBoxWait); });
        click(button_named(&screen, button));
        // The pending answer holds a reference to the local box. Without a box, 700 ms outlast its
        // 500 ms, so it does not write to a variable that is gone.
        if (!box.seen)
            QTest::qWait(kBoxWait + 200); // until the answer to a box that never came gives up
        return box;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The file chooser keeps its last folder in Qt's settings: never the user's own.
        qputenv("XDG_CONFIG_HOME", QDir(work_.path()).filePath(QStringLiteral(".config")).toUtf8());
        previous_dir_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work_.path()));
    }
    void cleanupTestCase() { QDir::setCurrent(previous_dir_); }

    void export_writes_every_product()
    {
        MenuManagementScreen screen;
        screen.show();
        SeenFileDialog chooser;
        // A name other than the proposed products.csv, so the test shows that the chosen path is
        // the one written.
        const QString target = work_file(QStringLiteral("menu.csv"));
        const SeenMessageBox box = press(screen, QStringLiteral("Export CSV"), target, &chooser);

        QCOMPARE(chooser.title, QStringLiteral("Export Products"));
        QCOMPARE(chooser.filter, QStringLiteral("CSV Files (*.csv)"));
        QCOMPARE(chooser.mode, QFileDialog::AcceptSave);
        QCOMPARE(chooser.directory, QDir(work_.path()).absolutePath());
        QCOMPARE(chooser.proposed, QStringList{work_file(QStringLiteral("products.csv"))});

        QVERIFY(box.seen);
        QCOMPARE(box.title, QStringLiteral("Success"));
        QCOMPARE(box.text, QStringLiteral("Products exported successfully."));
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(file_bytes(target), ProductCsvService::export_text(all_products()));
        // Equality alone would also hold for two empty texts; the header rules that out.
        QVERIFY(file_bytes(target).startsWith("Name,SKU,Barcode,"));
    }

    void edited_export_imports_back()
    {
        MenuManagementScreen screen;
        screen.show();
        const QString exported = work_file(QStringLiteral("products.csv"));
        SeenFileDialog export_chooser;
        press(screen, QStringLiteral("Export CSV"), exported, &export_chooser);

        // The shop raises a price and adds a product in its spreadsheet.
        QByteArray edited = file_bytes(exported);
        // replace() does nothing when the text is not found, so a changed export format stops the
        // test here and not later at a wrong price. The three empty fields are those between name
        // and price.
        QVERIFY(edited.contains("Margherita Pizza,,,,180.0,"));
        edited.replace("Margherita Pizza,,,,180.0,", "Margherita Pizza,,,,199.5,");
        // The comma in "Ginger, cardamom" stands inside quotes, so the row has 12 fields and not
        // 13. It is appended as a row of its own, which needs the export to end with a line break.
        edited += "Masala Chai,CH-1,,\"Ginger, cardamom\",35,12,5,,1,0,0,0\r\n";
        const QString edited_path = work_file(QStringLiteral("edited.csv"));
        write_bytes(edited_path, edited);

        SeenFileDialog chooser;
        const SeenMessageBox box = press(screen, QStringLiteral("Import CSV"), edited_path, &chooser);
        QCOMPARE(chooser.title, QStringLiteral("Import Products"));
        QCOMPARE(chooser.filter, QStringLiteral("CSV Files (*.csv)"));
        QCOMPARE(chooser.mode, QFileDialog::AcceptOpen);
        QCOMPARE(chooser.directory, QDir(work_.path()).absolutePath());

        QCOMPARE(box.title, QStringLiteral("Success"));
        // The count covers rows read, not rows changed: 20 exported ones, of which one was edited,
        // and the one added.
        QCOMPARE(box.text, QStringLiteral("Imported 21 products successfully."));
        QCOMPARE(box.icon, QMessageBox::Information);
        // The table was read again.
        QCOMPARE(screen.prod_table->rowCount(), 21);
        const int pizza = row_named(screen.prod_table, kNameColumn, QStringLiteral("Margherita Pizza"));
        QVERIFY(pizza >= 0);
        QCOMPARE(screen.prod_table->item(pizza, kPriceColumn)->text(), QStringLiteral("\u20B9199.50"));
        QVERIFY(row_named(screen.prod_table, kNameColumn, QStringLiteral("Masala Chai")) >= 0);
    }

    void refused_file_changes_nothing_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("text");

        QTest::newRow("letters as a price")
            << QByteArray("Name,Selling Price\r\nCoke,60\r\nSprite,<b>abc</b>\r\n")
            << QStringLiteral("Failed to import: line 3, \"Selling Price\": '<b>abc</b>' is not a number");
        // The quote that opens the field is closed after 12, so " Pizza" is text behind a finished
        // field. The lines end in LF alone, which the line count has to handle too.
        QTest::newRow("stray quotes")
            << QByteArray("Name,Selling Price\n\"12\" Pizza,180\nTea,25\nCoffee \"Large\",30\nJuice,40\n")
            << QStringLiteral("Failed to import: line 2: field 1 has text after its closing double quote; a double quote "
                              "inside a quoted field must be written twice");
        QTest::newRow("quoted field left open")
            << QByteArray("Name,Description\r\nCoke,\"cold\r\nSprite,lemon\r\n")
            << QStringLiteral("Failed to import: line 2: a quoted field is not closed before the end of the file");
    }

    void refused_file_changes_nothing()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, text);

        MenuManagementScreen screen;
        screen.show();
        const QStringList names_before = column_texts(screen.prod_table, kNameColumn);
        const QStringList prices_before = column_texts(screen.prod_table, kPriceColumn);
        const QString path = work_file(QStringLiteral("refused.csv"));
        write_bytes(path, file);

        SeenFileDialog chooser;
        const SeenMessageBox box = press(screen, QStringLiteral("Import CSV"), path, &chooser);
        QCOMPARE(box.title, QStringLiteral("Error"));
        QCOMPARE(box.text, text);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.text_format, Qt::PlainText); // the file's text is never markup
        QCOMPARE(column_texts(screen.prod_table, kNameColumn), names_before);
        QCOMPARE(column_texts(screen.prod_table, kPriceColumn), prices_before);
        // The columns compared so far are what the screen already held; reading the table again
        // shows that the store kept its prices as well.
        screen.load_products();
        QCOMPARE(column_texts(screen.prod_table, kPriceColumn), prices_before);
    }

    // A file with a record too large for the memory left, imported with a sale under
    // way: the import's own box tells it, and the program and the cart go on. Run in a
    // child process whose address space is limited.
    void a_huge_file_keeps_the_program_and_the_cart()
    {
        constexpr qint64 kMargin = 64 << 20;
        constexpr int kBlocks = 200; // of 1 MB: three times the margin
        // The test runs twice. In the parent process it writes the file, starts itself again in a
        // child with the path in the environment, and passes if the child does; the part below is
        // run by the child.
        if (!memory_limit::in_child()) {
            const QString path = work_file(QStringLiteral("huge.csv"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Name,Selling Price,Description\r\nTea,25,\r\nCoffee,30,\"");
            const QByteArray block(1 << 20, 'x');
            for (int i = 0; i < kBlocks; ++i)
                QCOMPARE(f.write(block), block.size());
            f.write("\"\r\n");
            f.close();
            const memory_limit::ChildRun run = memory_limit::run_in_child({{"TAVOLIX_HUGE_FILE", path.toUtf8()}});
            QFile::remove(path);
            QVERIFY2(run.passed, qPrintable(run.output));
            return;
        }
        // Outside the block, so the session is closed before the window is built.
        std::optional<User> admin;
        {
            Session s = SessionLocal();
            admin = s.query<User>().where(QStringLiteral("role"), vocab::kAdministrator).first();
        }
        MainWindow window(admin);
        window.show();
        const auto page_button = [&window](const QString &key) {
            for (const auto &[k, button] : window.nav_buttons)
                if (k == key)
                    return button;
            // The cast gives both returns the same type, as a lambda without a stated return type
            // needs.
            return static_cast<QPushButton *>(nullptr);
        };
        auto *pos = qobject_cast<POSScreen *>(window.screens.value(QStringLiteral("pos")));
        auto *menu = qobject_cast<MenuManagementScreen *>(window.screens.value(QStringLiteral("menu")));
        QVERIFY(pos && menu);
        QVERIFY(pos_test::click_card(*pos, QStringLiteral("Margherita Pizza"), 2));
        const QStringList cart = pos_test::line_summary(*pos);
        QCOMPARE(cart.size(), 1);
        click(page_button(QStringLiteral("menu")));
        QCOMPARE(window.stacked_widget->currentWidget(), static_cast<QWidget *>(menu));
        const QStringList prices_before = column_texts(menu->prod_table, kPriceColumn);

        // After the window is built and the cart filled, so that their memory does not come out of
        // the margin of 64 MB.
        memory_limit::apply(kMargin);
        SeenFileDialog chooser;
        const SeenMessageBox box = press(*menu, QStringLiteral("Import CSV"), qEnvironmentVariable("TAVOLIX_HUGE_FILE"), &chooser);
        QCOMPARE(box.title, QStringLiteral("Error"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.text, QStringLiteral("Failed to import: line 3: not enough memory to read the record that starts on "
                                          "this line"));
        menu->load_products();
        QCOMPARE(column_texts(menu->prod_table, kPriceColumn), prices_before);
        click(page_button(QStringLiteral("pos")));
        QCOMPARE(window.stacked_widget->currentWidget(), static_cast<QWidget *>(pos));
        QCOMPARE(pos_test::line_summary(*pos), cart);
    }

    void export_failure_is_reported()
    {
        MenuManagementScreen screen;
        screen.show();
        {
            Session s = SessionLocal();
            // After the screen has read its rows, so it is the export that meets the missing
            // table.
            s.execute_now(QStringLiteral("DROP TABLE products"));
        }
        SeenFileDialog chooser;
        const QString target = work_file(QStringLiteral("never.csv"));
        const SeenMessageBox box = press(screen, QStringLiteral("Export CSV"), target, &chooser);
        QCOMPARE(box.title, QStringLiteral("Error"));
        QCOMPARE(box.text, QStringLiteral("Failed to export: no such table: products"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY(!QFile::exists(target));
    }

    void choosers_start_in_the_working_directory()
    {
        // Whatever folder a chooser was last left in.
        QTemporaryDir elsewhere;
        write_bytes(QDir(elsewhere.path()).filePath(QStringLiteral("other.csv")), "Name\r\n");
        MenuManagementScreen screen;
        screen.show();
        SeenFileDialog first;
        // Picking a file elsewhere makes that folder the last one used; the two presses below must
        // not start there.
        press(screen, QStringLiteral("Import CSV"), QDir(elsewhere.path()).filePath(QStringLiteral("other.csv")), &first);
        for (const QString &button : {QStringLiteral("Import CSV"), QStringLiteral("Export CSV")}) {
            SeenFileDialog chooser;
            press(screen, button, QString(), &chooser);
            QCOMPARE(chooser.directory, QDir(work_.path()).absolutePath());
        }
    }

    void cancelled_choosers_do_nothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("export") << QStringLiteral("Export CSV");
        QTest::newRow("import") << QStringLiteral("Import CSV");
    }

    void cancelled_choosers_do_nothing()
    {
        QFETCH(QString, button);
        MenuManagementScreen screen;
        screen.show();
        // Files from earlier tests may still be here, so the list is compared with an earlier one
        // and not with an empty one.
        const QStringList entries_before = QDir(work_.path()).entryList(QDir::Files);
        SeenFileDialog chooser;
        const SeenMessageBox box = press(screen, button, QString(), &chooser);
        QVERIFY(chooser.seen);
        // press() has by now waited longer than a box is given to appear.
        QVERIFY(!box.seen);
        QCOMPARE(QDir(work_.path()).entryList(QDir::Files), entries_before);
        QCOMPARE(screen.prod_table->rowCount(), 20);
    }
};

QTEST_MAIN(TestMenuCsv)
#include "test_menu_csv.moc"
