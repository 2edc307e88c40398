// The menu page driven as the operator does: its tabs and tables, adding, editing and
// deleting products and categories, and the way to the point-of-sale grid.
#include "menu_test_helpers.h"
#include "menu_ui_helpers.h"

#include "services/menu_service.h"
#include "services/product_image.h"
#include "support/widget_test.h"
#include "ui/category_dialog.h"
#include "ui/main_window.h"
#include "ui/menu_management.h"
#include "ui/payment_dialog.h"
#include "ui/pos_screen.h"
#include "ui/product_dialog.h"
#include "ui/widgets/product_card.h"
#include "utils/constants.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace menu_test;

namespace {

// Yields null when column 0 of the row holds no QLabel. Callers dereference the result at once, so
// ask for rows that exist and whose picture cell is already built.
QLabel *row_picture(QTableWidget *table, int row) { return qobject_cast<QLabel *>(table->cellWidget(row, 0)); }

// Fills the product form and saves it; `picture` empty keeps the picture as it is.
void fill_product_form(ProductDialog *dialog, const QString &name, const QString &price, const QString &category,
                       const QString &picture, std::optional<bool> active = std::nullopt)
{
    type_into(dialog->name_input, name);
    type_into(dialog->price_input, price);
    // An empty category leaves the combo as the form set it, which an edit relies on. A name the
    // combo lacks gives index -1 from findText and so clears the choice.
    if (!category.isEmpty())
        dialog->cat_combo->setCurrentIndex(dialog->cat_combo->findText(category));
    // A click toggles the box, so it is sent just when the wanted state differs; nullopt leaves
    // the box alone. The click lands 8 pixels from the left edge because a check box reacts on its
    // indicator and label, while the centre of a stretched box may be empty space.
    if (active && dialog->active_cb->isChecked() != *active)
        QTest::mouseClick(dialog->active_cb, Qt::LeftButton, Qt::NoModifier, QPoint(8, dialog->active_cb->height() / 2));
    if (!picture.isEmpty()) {
        // The answer to the file dialog has to be arranged before the click that opens it.
        choose_in_next_file_dialog(picture);
        QTest::mouseClick(button_named(dialog, QStringLiteral("Upload Image")), Qt::LeftButton);
    }
    QTest::mouseClick(button_named(dialog, QStringLiteral("Save")), Qt::LeftButton);
}

// Takes the same path as the product form: fill, then Save. When the name is refused the form
// stays open, so a handler can call this again on the same dialog, as
// duplicate_category_name_through_the_page does.
void fill_category_form(CategoryDialog *dialog, const QString &name, int order)
{
    type_into(dialog->name_input, name);
    // The value goes straight into the spin box, with no typing, so the result does not depend on
    // which text was there before or on keyboard focus.
    dialog->order_input->setValue(order);
    QTest::mouseClick(button_named(dialog, QStringLiteral("Save")), Qt::LeftButton);
}

// A picture that looks like a dish: a coloured round on a plate of another colour.
QString write_dish(const QString &path, const QColor &plate, const QColor &dish, int width = 160, int height = 120)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(plate);
    {
        // The inner block ends the painter before the image is saved, so all drawing is finished
        // by then.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(dish);
        painter.setPen(Qt::NoPen);
        // The margins are 20% at the sides and 15% above and below. At the default 160 by 120 the
        // round starts at (32, 18) and is 96 wide and 84 high.
        painter.drawEllipse(QRectF(width * 0.2, height * 0.15, width * 0.6, height * 0.7));
    }
    // QImage::save creates no directories, so the folder is made first. The file format follows
    // from the suffix, here .jpg or .png.
    QDir().mkpath(QFileInfo(path).absolutePath());
    image.save(path);
    return path;
}

} // namespace

// Each test slot puts its records in the store first and then builds a page, because the page
// fills its tables when it is shown. Forms and message boxes are handled by one pattern: arm a
// handler or an answer, click the button that opens the window, then check what the handler
// recorded. Without the check of the returned flag, a form that never opened would go unnoticed.
class TestMenuScreen : public WidgetTest
{
    Q_OBJECT

    QTemporaryDir pictures_;
    // Gives a path for pictures the operator picks in the upload dialog. They lie in a temporary
    // folder of the test object, apart from ProductImage::folder(), where tests write pictures
    // that a stored product already refers to.
    QString picture(const QString &name) const { return QDir(pictures_.path()).filePath(name); }

    // Inside the main window the stack gives every page its background and text colour.
    struct Page
    {
        // Owns the screen and the layout as its children, so the whole page goes away with this
        // struct. Nothing may delete `screen` separately.
        QWidget stack;
        MenuManagementScreen *screen = nullptr;
        Page()
        {
            stack.setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                                    .arg(QString::fromLatin1(COLORS.main_bg), QString::fromLatin1(COLORS.text_dark)));
            auto *layout = new QVBoxLayout(&stack);
            layout->setContentsMargins(0, 0, 0, 0);
            screen = new MenuManagementScreen(&stack);
            layout->addWidget(screen);
            // A fixed size keeps the geometry checks and the number of rows in view independent of
            // the defaults.
            stack.resize(1200, 640);
            // Showing the page loads its tables, so records added after a Page is built appear
            // after the next hide and show.
            stack.show();
        }
    };

    // Serves for buttons whose text occurs once on the page. "Edit" and "Delete" repeat in the
    // table rows and are found through row_button with a table and a row.
    static QAbstractButton *toolbar(MenuManagementScreen *screen, const QString &text) { return button_named(screen, text); }

private Q_SLOTS:
    // Checks the fixed parts of the page without any records: tab order, headings, table behaviour
    // and the size and place of the toolbar buttons. Several checks read real geometry, so they
    // need the shown and sized Page.
    void page_layout()
    {
        Page page;
        MenuManagementScreen *screen = page.screen;
        QCOMPARE(screen->tabs->count(), 2);
        QCOMPARE(screen->tabs->tabText(0), QStringLiteral("Products"));
        QCOMPARE(screen->tabs->tabText(1), QStringLiteral("Categories"));
        QCOMPARE(screen->tabs->currentIndex(), 0);
        QVERIFY(!screen->findChildren<QLabel *>().isEmpty());
        // findChildren walks the children in order of creation, so this holds as long as the
        // heading is the first label the page creates.
        QCOMPARE(screen->findChildren<QLabel *>().first()->text(), QStringLiteral("Menu Management"));
        // The extra parentheses around the list keep its commas from being read as separate macro
        // arguments. The column order matters beyond this test: other tests address the picture as
        // column 0, the category as 2, the status as 4 and the buttons as 5.
        QCOMPARE(headers(screen->prod_table),
                 (QStringList{"Image", "Name", "Category", QStringLiteral("Price (\u20B9)"), "Status", "Action"}));
        QCOMPARE(headers(screen->cat_table), (QStringList{"Name", "Display Order", "Action"}));
        for (QTableWidget *table : {screen->prod_table, screen->cat_table}) {
            QVERIFY(!table->verticalHeader()->isVisible());
            QCOMPARE(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
            QVERIFY(!table->horizontalHeader()->sectionsClickable());
            QCOMPARE(table->selectionMode(), QAbstractItemView::NoSelection);
            QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        }

        // The toolbar's three buttons sit at the right edge, in this order.
        QAbstractButton *import_csv = toolbar(screen, QStringLiteral("Import CSV"));
        QAbstractButton *export_csv = toolbar(screen, QStringLiteral("Export CSV"));
        QAbstractButton *add = toolbar(screen, QStringLiteral("+ Add Product"));
        QVERIFY(import_csv && export_csv && add);
        QCOMPARE(import_csv->size(), QSize(120, 45));
        QCOMPARE(export_csv->size(), QSize(120, 45));
        QCOMPARE(add->size(), QSize(140, 45));
        // x() is relative to the parent widget, so this comparison takes the three buttons to
        // share one parent.
        QVERIFY(import_csv->x() < export_csv->x() && export_csv->x() < add->x());
        // The button's right edge is mapped into the coordinates of the table's parent, since the
        // two widgets may lie in different containers. QRect::right() is left + width - 1, hence
        // the small tolerance: a table at 10 with width 1000 has its right at 1009, and an edge at
        // 1007 still passes.
        QVERIFY(add->mapTo(screen->prod_table->parentWidget(), QPoint(add->width(), 0)).x() >=
                screen->prod_table->geometry().right() - 2);
        QCOMPARE(add->cursor().shape(), Qt::PointingHandCursor);

        // The tab is switched first so that the category button is measured on a visible page.
        screen->tabs->tabBar()->setCurrentIndex(1);
        QAbstractButton *add_category = toolbar(screen, QStringLiteral("+ Add Category"));
        QVERIFY(add_category);
        QCOMPARE(add_category->size(), QSize(140, 45));
    }

    // Every product, inactive ones too, with its picture or "No Img", its category or
    // "None"; categories by display order; both read again on every show.
    void tables_show_the_store()
    {
        // Pizza is stored first but has the higher display order, so the expected list Drinks,
        // Pizza cannot come from the order of insertion.
        const qint64 pizza = add_category(QStringLiteral("Pizza"), 2);
        add_category(QStringLiteral("Drinks"), 1);
        const QString wide = write_picture(QDir(ProductImage::folder()).filePath(QStringLiteral("wide.png")), Qt::red, 80, 40);
        add_product({QStringLiteral("Margherita"), pizza, 180.0, true, wide});
        // The path names no existing file. The row must then read "No Img", just as for a product
        // with no picture at all.
        add_product({QStringLiteral("Old Special"), pizza, 12.5, false, QStringLiteral("/nowhere/gone.png")});
        // No category here has the id 99, so this row takes the dangling case of "None"; the next
        // product takes the case of no category set.
        add_product({QStringLiteral("Orphan"), 99, 50.0, true, QString()});
        add_product({QStringLiteral("<b>Bold</b>"), std::nullopt, 0.0, true, wide});

        Page page;
        QTableWidget *products = page.screen->prod_table;
        QCOMPARE(products->rowCount(), 4);
        // row_texts returns four texts for the six columns, leaving out the picture and the
        // buttons. The price is shown with two decimals, so 12.5 reads 12.50 in the row below.
        QCOMPARE(row_texts(products, 0), (QStringList{"Margherita", "Pizza", QStringLiteral("\u20B9180.00"), "Active"}));
        QCOMPARE(row_texts(products, 1), (QStringList{"Old Special", "Pizza", QStringLiteral("\u20B912.50"), "Inactive"}));
        QCOMPARE(row_texts(products, 2), (QStringList{"Orphan", "None", QStringLiteral("\u20B950.00"), "Active"}));
        QCOMPARE(row_texts(products, 3), (QStringList{"<b>Bold</b>", "None", QStringLiteral("\u20B90.00"), "Active"}));
        // The picture is fitted into 40 by 40 with its proportions kept: 80 by 40 is halved to 40
        // by 20.
        QCOMPARE(row_picture(products, 0)->pixmap().size(), QSize(40, 20));
        // Copies of a QPixmap that share their data have the same cache key. Two separately scaled
        // pictures of the same file would look alike but fail here.
        QCOMPARE(row_picture(products, 3)->pixmap().cacheKey(), row_picture(products, 0)->pixmap().cacheKey()); // scaled once
        QCOMPARE(row_picture(products, 1)->text(), QStringLiteral("No Img"));
        QCOMPARE(row_picture(products, 2)->text(), QStringLiteral("No Img"));
        for (int row = 0; row < products->rowCount(); ++row) {
            QCOMPARE(products->rowHeight(row), 50);
            QVERIFY(row_button(products, row, QStringLiteral("Edit")) && row_button(products, row, QStringLiteral("Delete")));
            // The flags are tested as a mask, so either one being set fails the check.
            QVERIFY(!(products->item(row, 1)->flags() & (Qt::ItemIsEditable | Qt::ItemIsSelectable)));
        }
        QTableWidget *categories = page.screen->cat_table;
        QCOMPARE(column_texts(categories, 0), (QStringList{"Drinks", "Pizza"}));
        QCOMPARE(column_texts(categories, 1), (QStringList{"1", "2"}));
        QCOMPARE(categories->rowHeight(0), 50);

        // Names are shown as written, in the table and in the boxes about them.
        SeenMessageBox seen;
        // Starts as AutoText, under which Qt would render the tags in the name as bold. The
        // comparison below therefore passes only if the box really reported PlainText.
        Qt::TextFormat format = Qt::AutoText;
        // Answering No leaves the product in the store, which the count of five rows further down
        // depends on.
        answer_next_box(QMessageBox::No, &seen, &format);
        click(row_button(products, 3, QStringLiteral("Delete")));
        QCOMPARE(seen.text, QStringLiteral("Are you sure you want to delete product '<b>Bold</b>'?"));
        QCOMPARE(format, Qt::PlainText);

        // The new records go straight to the store and the page is not told of them. Hiding and
        // showing it is what makes it read again: 4 products become 5, and Soups with order 0
        // moves ahead of Drinks (1) and Pizza (2).
        page.stack.hide();
        add_category(QStringLiteral("Soups"), 0);
        add_product({QStringLiteral("Tomato Soup"), std::nullopt, 90.0, true, QString()});
        page.stack.show();
        QCOMPARE(products->rowCount(), 5);
        QCOMPARE(column_texts(categories, 0), (QStringList{"Soups", "Drinks", "Pizza"}));
    }

    // Showing the page again keeps the rows that read the same; a row whose product or
    // picture file changed meanwhile is built again with what is stored now.
    void reload_keeps_the_rows_that_read_the_same()
    {
        const qint64 pizza = add_category(QStringLiteral("Pizza"));
        const QString picture_path = write_picture(QDir(ProductImage::folder()).filePath(QStringLiteral("dish.png")), Qt::red, 80, 40);
        add_product({QStringLiteral("Margherita"), pizza, 180.0, true, QString()});
        add_product({QStringLiteral("Farmhouse"), pizza, 250.0, true, QString()});
        add_product({QStringLiteral("Veggie"), pizza, 200.0, true, picture_path});
        Page page;
        QTableWidget *products = page.screen->prod_table;
        // QPointer turns null when its widget is destroyed. That lets the checks below tell a kept
        // cell from a replaced one and wait for the old cell to go, with no dangling pointer in
        // between.
        const QPointer<QWidget> kept_picture = products->cellWidget(0, 0);
        const QPointer<QWidget> kept_actions = products->cellWidget(0, 5);
        const QPointer<QWidget> changed_actions = products->cellWidget(1, 5);
        const QPointer<QWidget> old_picture = products->cellWidget(2, 0);
        QCOMPARE(row_picture(products, 2)->pixmap().size(), QSize(40, 20));

        {
            // The change is made in a session of its own and committed, so the page can see it at
            // the next show. The block ends the session before the page reads.
            Session other = SessionLocal();
            other.execute(QStringLiteral("UPDATE products SET selling_price = 275 WHERE name = 'Farmhouse'"));
            other.commit();
        }
        QTest::qWait(20); // the replaced picture gets a later time of change
        // The path stays the same and the proportions are swapped, so a thumbnail kept from the
        // old file would show by its size: 80 by 40 gives 40 by 20, while 40 by 80 gives 20 by 40.
        write_picture(picture_path, Qt::blue, 40, 80);
        page.stack.hide();
        page.stack.show();

        QCOMPARE(products->rowCount(), 3);
        // A destroyed cell would leave the guarded pointer null, so equality means the very same
        // widget is still in place, not just one with equal content.
        QCOMPARE(products->cellWidget(0, 0), kept_picture.data());
        QCOMPARE(products->cellWidget(0, 5), kept_actions.data());
        QCOMPARE(row_texts(products, 0), (QStringList{"Margherita", "Pizza", QStringLiteral("\u20B9180.00"), "Active"}));
        // Holds in both states of the old cell: if it still awaits deletion its address is taken,
        // and if it is gone the pointer is null while the new cell is not.
        QVERIFY(products->cellWidget(1, 5) != changed_actions.data());
        QCOMPARE(row_texts(products, 1), (QStringList{"Farmhouse", "Pizza", QStringLiteral("\u20B9275.00"), "Active"}));
        QVERIFY(products->cellWidget(2, 0) != old_picture.data());
        QCOMPARE(row_picture(products, 2)->pixmap().size(), QSize(20, 40));
        // Polls while events run, since the old cells may be destroyed later than the reload
        // itself.
        QTRY_VERIFY(!changed_actions && !old_picture); // the replaced cells are destroyed

        // The kept row's buttons still act on their product.
        auto edited = on_next_form<ProductDialog>([&](ProductDialog *dialog) {
            QCOMPARE(dialog->name_input->text(), QStringLiteral("Margherita"));
            QTest::mouseClick(button_named(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
        });
        click(row_button(products, 0, QStringLiteral("Edit")));
        QVERIFY(*edited);
    }

    // A long menu scrolled to its end: every row in view has its picture cell and its
    // buttons, which act on that row's product.
    void long_menu_rows_work_wherever_scrolled()
    {
        const qint64 pizza = add_category(QStringLiteral("Pizza"));
        // The number is padded to three digits, giving Dish 000 to Dish 119, and row i holds dish
        // i.
        for (int i = 0; i < 120; ++i)
            add_product({QStringLiteral("Dish %1").arg(i, 3, 10, QLatin1Char('0')), pizza, 100.0 + i, true, QString()});
        Page page;
        QTableWidget *products = page.screen->prod_table;
        // Waits until the window is really on screen, so that the scroll range and the row
        // positions are computed from its final layout.
        QVERIFY(QTest::qWaitForWindowExposed(&page.stack));
        QCOMPARE(products->rowCount(), 120);
        QScrollBar *bar = products->verticalScrollBar();
        bar->setValue(bar->maximum());
        // Work queued by the scrolling gets to run before the cells are inspected.
        QCoreApplication::processEvents();
        const int first = products->rowAt(0);
        // rowAt returns -1 when no row lies there, which this also rules out. At 50 pixels a row,
        // a page 640 high shows at most about 13 rows, so the first row in view is well beyond 60
        // once the table is at its end.
        QVERIFY(first > 60);
        for (int row = first; row < 120; ++row) {
            QCOMPARE(row_picture(products, row)->text(), QStringLiteral("No Img"));
            QVERIFY(row_button(products, row, QStringLiteral("Edit")) && row_button(products, row, QStringLiteral("Delete")));
        }
        auto opened = on_next_form<ProductDialog>([&](ProductDialog *dialog) {
            QCOMPARE(dialog->name_input->text(), QStringLiteral("Dish 119"));
            QTest::mouseClick(button_named(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
        });
        // The last row is the furthest from those visible at the start, so a button tied to a
        // position on screen instead of its product would open another dish.
        click(row_button(products, 119, QStringLiteral("Edit")));
        QVERIFY(*opened);
    }

    // Takes one product through adding, editing and a cancelled edit. The steps build on each
    // other: row 0 is the product added first, and later checks compare with what the previous
    // step saved.
    void add_and_edit_through_the_page()
    {
        add_category(QStringLiteral("Pizza"));
        Page page;
        MenuManagementScreen *screen = page.screen;
        // A square picture fills the thumbnail box, so 60 by 60 becomes 40 by 40.
        const QString chosen = write_picture(picture(QStringLiteral("farmhouse.png")), Qt::darkGreen, 60, 60);
        auto added = on_next_form<ProductDialog>([&](ProductDialog *dialog) {
            fill_product_form(dialog, QStringLiteral("Farmhouse"), QStringLiteral("250"), QStringLiteral("Pizza"), chosen);
        });
        click(toolbar(screen, QStringLiteral("+ Add Product")));
        QVERIFY(*added);
        QCOMPARE(screen->prod_table->rowCount(), 1);
        QCOMPARE(row_texts(screen->prod_table, 0), (QStringList{"Farmhouse", "Pizza", QStringLiteral("\u20B9250.00"), "Active"}));
        QCOMPARE(row_picture(screen->prod_table, 0)->pixmap().size(), QSize(40, 40));

        // Unticking "Active" keeps the product in the table as "Inactive".
        QString title;
        auto edited = on_next_form<ProductDialog>([&](ProductDialog *dialog) {
            title = dialog->windowTitle();
            // The empty category and picture leave those fields untouched. The checks after the
            // save confirm that the row still reads Pizza and still has its thumbnail.
            fill_product_form(dialog, QStringLiteral("Farmhouse"), QStringLiteral("260"), QString(), QString(), false);
        });
        click(row_button(screen->prod_table, 0, QStringLiteral("Edit")));
        QVERIFY(*edited);
        QCOMPARE(title, QStringLiteral("Edit Product"));
        QCOMPARE(row_texts(screen->prod_table, 0), (QStringList{"Farmhouse", "Pizza", QStringLiteral("\u20B9260.00"), "Inactive"}));
        QCOMPARE(row_picture(screen->prod_table, 0)->pixmap().size(), QSize(40, 40));

        // A cancelled form changes nothing.
        auto cancelled = on_next_form<ProductDialog>([](ProductDialog *dialog) {
            // The name is really changed in the form before Cancel, so the last check would fail
            // if cancelling stored the input.
            type_into(dialog->name_input, QStringLiteral("Changed"));
            QTest::mouseClick(button_named(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
        });
        click(row_button(screen->prod_table, 0, QStringLiteral("Edit")));
        QVERIFY(*cancelled);
        QCOMPARE(row_texts(screen->prod_table, 0).first(), QStringLiteral("Farmhouse"));
    }

    // Qt Test calls this before delete_product and then runs that test once per row. The answer
    // travels as an int and is cast back to a button there, and the string literals are stored as
    // QString to match their columns.
    void delete_product_data()
    {
        QTest::addColumn<bool>("sold");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("deleted");
        const QString refusal = QStringLiteral("Cannot delete 'Calzone' as it is part of past orders. Please edit it "
                                               "and uncheck 'Active' to hide it.");
        const QString question = QStringLiteral("Are you sure you want to delete product 'Calzone'?");
        QTest::newRow("sold: refused") << true << int(QMessageBox::Ok) << "Error" << refusal << false;
        QTest::newRow("unsold, No") << false << int(QMessageBox::No) << "Confirm Delete" << question << false;
        QTest::newRow("unsold, Yes") << false << int(QMessageBox::Yes) << "Confirm Delete" << question << true;
    }
    void delete_product()
    {
        QFETCH(bool, sold);
        QFETCH(int, answer);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, deleted);
        const QString path = write_picture(QDir(ProductImage::folder()).filePath(QStringLiteral("calzone.png")), Qt::red);
        add_product({QStringLiteral("Margherita"), std::nullopt, 180.0, true, QString()});
        // Calzone is inactive and sits in row 1 behind Margherita. The deletion rules are thus
        // tried on a product already hidden from sale, and the remaining row shows that no
        // neighbour was deleted.
        const qint64 id = add_product({QStringLiteral("Calzone"), std::nullopt, 220.0, false, path});
        if (sold)
            add_sold_line(id);
        Page page;
        SeenMessageBox seen;
        // A sold product gets one warning to acknowledge, an unsold one a question. Either way a
        // single box appears, so one arranged answer is enough.
        answer_next_box(QMessageBox::StandardButton(answer), &seen);
        click(row_button(page.screen->prod_table, 1, QStringLiteral("Delete")));
        QCOMPARE(seen.title, title);
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.icon, sold ? QMessageBox::Warning : QMessageBox::Question);
        // The stored record is checked as well as the table, since the two could disagree.
        QCOMPARE(bool(stored_product(id)), !deleted);
        QCOMPARE(column_texts(page.screen->prod_table, 1),
                 deleted ? QStringList{"Margherita"} : (QStringList{"Margherita", "Calzone"}));
        QVERIFY(QFileInfo::exists(path)); // the picture stays in any case
    }

    // A record that another window removed meanwhile: nothing to ask, nothing to say.
    void delete_of_a_vanished_row_says_nothing()
    {
        const qint64 product = add_product({QStringLiteral("Calzone"), std::nullopt, 220.0, true, QString()});
        const qint64 category = add_category(QStringLiteral("Pizza"));
        Page page;
        {
            // The records are removed after the page was filled, so row 0 of both tables still
            // offers a button for something the store no longer holds.
            Session s = SessionLocal();
            MenuService::delete_product(s, product);
            MenuService::delete_category(s, category);
        }
        for (int tab : {0, 1}) {
            page.screen->tabs->tabBar()->setCurrentIndex(tab);
            QTableWidget *table = tab == 0 ? page.screen->prod_table : page.screen->cat_table;
            // Any box that showed would be the active modal widget when this runs.
            bool boxed = false;
            // Queued before the click, this runs in the event loop of a box if one opens, and
            // otherwise in processEvents below. Closing the box lets the click return, so the test
            // fails on the flag and does not hang.
            QTimer::singleShot(0, [&boxed]() {
                if (QWidget *modal = QApplication::activeModalWidget()) {
                    boxed = true;
                    modal->close();
                }
            });
            click(row_button(table, 0, QStringLiteral("Delete")));
            // Makes the timer fire inside this round. It holds a reference to `boxed`, which ends
            // with the loop body.
            QCoreApplication::processEvents();
            QVERIFY(!boxed);
        }
    }

    void categories_through_the_page()
    {
        const qint64 pizza = add_category(QStringLiteral("Pizza"), 5);
        const qint64 sides = add_category(QStringLiteral("Sides"), 3);
        add_product({QStringLiteral("Margherita"), pizza, 180.0, true, QString()});
        // An inactive product, so the refusal to delete Sides below shows that hidden products
        // count as content too.
        add_product({QStringLiteral("Fries"), sides, 100.0, false, QString()}); // inactive
        Page page;
        MenuManagementScreen *screen = page.screen;
        screen->tabs->tabBar()->setCurrentIndex(1);
        QTableWidget *table = screen->cat_table;

        // A new category starts at display order 0, and so first.
        QString title;
        // Starts at -1 so that the expected 0 must come from the form.
        int start_order = -1;
        auto added = on_next_form<CategoryDialog>([&](CategoryDialog *dialog) {
            title = dialog->windowTitle();
            start_order = dialog->order_input->value();
            // The spaces around the name are trimmed on saving: the table is expected to read
            // "Soups".
            type_into(dialog->name_input, QStringLiteral("  Soups "));
            QTest::mouseClick(button_named(dialog, QStringLiteral("Save")), Qt::LeftButton);
        });
        click(toolbar(screen, QStringLiteral("+ Add Category")));
        QVERIFY(*added);
        QCOMPARE(title, QStringLiteral("Add Category"));
        QCOMPARE(start_order, 0);
        // Sorted by display order: Soups 0, Sides 3, Pizza 5.
        QCOMPARE(column_texts(table, 0), (QStringList{"Soups", "Sides", "Pizza"}));

        // A renamed category shows its new name in the products table at once.
        QString shown_name;
        auto renamed = on_next_form<CategoryDialog>([&shown_name](CategoryDialog *dialog) {
            shown_name = dialog->name_input->text();
            // Changing the order from 5 to 1 also moves the row, from behind Sides (3) to between
            // it and Soups (0). Rows are therefore looked up by name from here on.
            fill_category_form(dialog, QStringLiteral("Pizzas"), 1);
        });
        click(row_button(table, row_named(table, 0, QStringLiteral("Pizza")), QStringLiteral("Edit")));
        QVERIFY(*renamed);
        QCOMPARE(shown_name, QStringLiteral("Pizza"));
        QCOMPARE(column_texts(table, 0), (QStringList{"Soups", "Pizzas", "Sides"}));
        QCOMPARE(column_texts(screen->prod_table, 2), (QStringList{"Pizzas", "Sides"}));

        // One inactive product is enough to keep a category.
        SeenMessageBox seen;
        answer_next_box(QMessageBox::Ok, &seen);
        click(row_button(table, row_named(table, 0, QStringLiteral("Sides")), QStringLiteral("Delete")));
        QCOMPARE(seen.title, QStringLiteral("Error"));
        QCOMPARE(seen.text, QStringLiteral("Cannot delete 'Sides'. It contains 1 products."));
        // The refused deletion leaves all three: Soups, Pizzas and Sides.
        QCOMPARE(stored_categories().size(), size_t(3));

        // Clears the record of the previous box, so the checks below cannot read its texts.
        seen = SeenMessageBox{};
        answer_next_box(QMessageBox::Yes, &seen);
        click(row_button(table, row_named(table, 0, QStringLiteral("Soups")), QStringLiteral("Delete")));
        QCOMPARE(seen.title, QStringLiteral("Confirm Delete"));
        QCOMPARE(seen.text, QStringLiteral("Are you sure you want to delete category 'Soups'?"));
        QCOMPARE(column_texts(table, 0), (QStringList{"Pizzas", "Sides"}));
    }

    // A taken name is refused inside the form, which stays open with its input; a new
    // name then saves from the same form.
    void duplicate_category_name_through_the_page()
    {
        add_category(QStringLiteral("Pizza"), 1);
        Page page;
        page.screen->tabs->tabBar()->setCurrentIndex(1);
        SeenMessageBox seen;
        bool open_after_refusal = false;
        QString kept;
        auto shown = on_next_form<CategoryDialog>([&](CategoryDialog *dialog) {
            // The refusal appears while the form is open, so its answer is arranged inside the
            // handler, just before the Save that provokes it.
            close_next_message_box(&seen);
            fill_category_form(dialog, QStringLiteral("Pizza"), 2);
            // Both the window and its database session must survive the refusal, because the
            // second Save works through the same dialog.
            open_after_refusal = dialog->isVisible() && dialog->db.is_open();
            kept = dialog->name_input->text();
            fill_category_form(dialog, QStringLiteral("Pasta"), 2);
        });
        click(toolbar(page.screen, QStringLiteral("+ Add Category")));
        QVERIFY(*shown);
        QCOMPARE(seen.title, QStringLiteral("Error"));
        QCOMPARE(seen.text, QStringLiteral("A category named 'Pizza' already exists."));
        QVERIFY(open_after_refusal);
        QCOMPARE(kept, QStringLiteral("Pizza"));
        QCOMPARE(column_texts(page.screen->cat_table, 0), (QStringList{"Pizza", "Pasta"}));
    }

    // The operator's whole way: a category and a product with its picture added on the
    // menu page, the product sold from the point-of-sale grid with its picture, its
    // deletion refused, and its withdrawal from sale by unticking "Active".
    void from_the_menu_page_to_a_sale()
    {
        // The seeded store may hold other records, so this test finds its product by name in the
        // table and among the cards.
        data().seed();
        QTemporaryDir work;
        // The current directory belongs to the whole process. It is remembered here and put back
        // at the end, before `work` removes its folder.
        const QString previous_dir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        ViewerCatcher viewer;
        // At 280 by 140 the picture is twice as wide as high, which gives easily checked sizes
        // later: 40 by 20 in the table and 140 by 70 on the card.
        const QString chosen = write_dish(picture(QStringLiteral("truffle.jpg")), Qt::white, QColor(0x8B, 0x5A, 0x2B), 280, 140);

        MainWindow window(User{1, QStringLiteral("admin"), QString(), vocab::kAdministrator});
        window.activateWindow();
        // Shortcuts reach a window only while it is active, so the Alt+M below has to wait for
        // this.
        QVERIFY(QTest::qWaitFor([&]() { return QApplication::activeWindow() == &window; }));
        QTest::keyClick(&window, Qt::Key_M, Qt::AltModifier);
        // The cast gives null if the shortcut did not bring the menu page to the front, so the
        // check below covers the navigation as well.
        auto *menu = qobject_cast<MenuManagementScreen *>(window.stacked_widget->currentWidget());
        QVERIFY(menu);

        menu->tabs->tabBar()->setCurrentIndex(1);
        // The category must exist before the product form opens, because the product is filed
        // under it by choosing its name in the combo.
        auto category_added = on_next_form<CategoryDialog>(
            [](CategoryDialog *dialog) { fill_category_form(dialog, QStringLiteral("Chef Specials"), 0); });
        click(toolbar(menu, QStringLiteral("+ Add Category")));
        QVERIFY(*category_added);
        menu->tabs->tabBar()->setCurrentIndex(0);
        auto product_added = on_next_form<ProductDialog>([&](ProductDialog *dialog) {
            fill_product_form(dialog, QStringLiteral("Truffle Pizza"), QStringLiteral("450"), QStringLiteral("Chef Specials"), chosen);
        });
        click(toolbar(menu, QStringLiteral("+ Add Product")));
        QVERIFY(*product_added);
        // The row number is kept and used again after the sale. That is valid because no product
        // is added or removed in between.
        const int row = row_named(menu->prod_table, 1, QStringLiteral("Truffle Pizza"));
        QVERIFY(row >= 0);
        QCOMPARE(row_picture(menu->prod_table, row)->pixmap().size(), QSize(40, 20));

        // The sidebar, since a closed form leaves no window active on this platform.
        click(button_named(&window, QStringLiteral("POS (Alt+P)")));
        auto *pos = qobject_cast<POSScreen *>(window.stacked_widget->currentWidget());
        QVERIFY(pos);
        ProductCard *card = nullptr;
        for (ProductCard *c : pos->product_cards())
            if (c->product.name == QStringLiteral("Truffle Pizza"))
                card = c;
        QVERIFY(card);
        // The card has its own larger limit: the same 280 by 140 file is halved to 140 by 70. The
        // labels are found by object name, so renaming them in the card breaks this lookup.
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("picture"))->pixmap().size(), QSize(140, 70));
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("price"))->text(), QStringLiteral("\u20B9450.00"));

        QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, card->rect().center());
        SeenMessageBox sold;
        auto paid = on_next_form<PaymentDialog>([&sold](PaymentDialog *dialog) {
            // The success box comes from the click on Confirm Payment, while the payment form is
            // still open, so it has to be arranged inside this handler.
            close_next_message_box(&sold);
            QTest::mouseClick(button_named(dialog, QStringLiteral("Confirm Payment")), Qt::LeftButton);
        });
        QTest::mouseClick(pos->checkout_btn, Qt::LeftButton);
        QVERIFY(*paid);
        QCOMPARE(sold.title, QStringLiteral("Success"));

        click(button_named(&window, QStringLiteral("Menu Items (Alt+M)")));
        SeenMessageBox refused;
        answer_next_box(QMessageBox::Ok, &refused);
        click(row_button(menu->prod_table, row, QStringLiteral("Delete")));
        // This refusal also confirms that the sale was stored, since an unsold product would have
        // brought the delete question.
        QCOMPARE(refused.text, QStringLiteral("Cannot delete 'Truffle Pizza' as it is part of past orders. Please edit "
                                              "it and uncheck 'Active' to hide it."));
        QCOMPARE(row_named(menu->prod_table, 1, QStringLiteral("Truffle Pizza")), row);

        auto withdrawn = on_next_form<ProductDialog>([](ProductDialog *dialog) {
            // The form's own name and price are typed back and the category and picture are left
            // alone, so the tick is the one thing that changes.
            fill_product_form(dialog, dialog->name_input->text(), dialog->price_input->text(), QString(), QString(), false);
        });
        click(row_button(menu->prod_table, row, QStringLiteral("Edit")));
        QVERIFY(*withdrawn);
        QCOMPARE(menu->prod_table->item(row, 4)->text(), QStringLiteral("Inactive"));
        // Going back to the grid has to bring it up to date: the card found earlier must be gone
        // now that the product is inactive, so the cards are fetched anew and `card` is not used
        // again.
        click(button_named(&window, QStringLiteral("POS (Alt+P)")));
        for (ProductCard *c : pos->product_cards())
            QVERIFY(c->product.name != QStringLiteral("Truffle Pizza"));
        QDir::setCurrent(previous_dir);
    }

    // Both tabs with a few products, some with pictures, and both forms, rendered to PNG
    // into the folder the screenshot script asks for.
    void render_screenshots()
    {
        const QString dir = qEnvironmentVariable("TAVOLIX_SCREENSHOT_DIR");
        // QSKIP leaves the test and reports it as skipped, so an ordinary run needs neither the
        // variable nor a folder.
        if (dir.isEmpty())
            QSKIP("set TAVOLIX_SCREENSHOT_DIR to render the menu page and its forms");
        const qint64 pizza = add_category(QStringLiteral("Pizza"), 1);
        const qint64 drinks = add_category(QStringLiteral("Drinks"), 3);
        const qint64 sides = add_category(QStringLiteral("Sides"), 2);
        add_category(QStringLiteral("Desserts"), 4);
        const QString folder = ProductImage::folder();
        const QString margherita = write_dish(QDir(folder).filePath(QStringLiteral("margherita.jpg")), QColor(0xF5, 0xE6, 0xC8), QColor(0xD9, 0x3B, 0x2B));
        const QString coffee = write_dish(QDir(folder).filePath(QStringLiteral("cold-coffee.png")), QColor(0xE8, 0xF1, 0xF8), QColor(0x6F, 0x4E, 0x37), 100, 140);
        const QString fries = write_dish(QDir(folder).filePath(QStringLiteral("fries.jpg")), QColor(0xFF, 0xF4, 0xD6), QColor(0xF4, 0xB4, 0x1A));
        const qint64 first = add_product({QStringLiteral("Margherita Pizza"), pizza, 180.0, true, margherita});
        add_product({QStringLiteral("Farmhouse Pizza"), pizza, 250.0, true, QString()});
        add_product({QStringLiteral("Cold Coffee"), drinks, 120.0, true, coffee});
        add_product({QStringLiteral("French Fries"), sides, 100.0, true, fries});
        add_product({QStringLiteral("Garlic Bread"), sides, 90.0, false, QString()});
        // With no category 99 in the store, the screenshot also shows a row reading "None".
        add_product({QStringLiteral("Old Special"), 99, 12.5, true, QString()});

        Page page;
        page.stack.resize(1300, 560);
        // Saving creates no folder, so the one named by the variable must exist already; a failed
        // save fails the test.
        QVERIFY(page.stack.grab().save(dir + QStringLiteral("/menu_products.png")));
        page.screen->tabs->tabBar()->setCurrentIndex(1);
        QVERIFY(page.stack.grab().save(dir + QStringLiteral("/menu_categories.png")));

        // Records whether the picture was written, which is separate from the flag that the form
        // appeared. Both are checked once the form has closed.
        bool saved = false;
        auto product_form = on_next_form<ProductDialog>([&](ProductDialog *dialog) {
            QTest::qWait(50); // let the form settle its layout before the picture
            saved = dialog->grab().save(dir + QStringLiteral("/product_dialog.png"));
            // Rejecting closes the form without saving, so the records stay as set up for the next
            // picture.
            dialog->reject();
        });
        // Opens the form directly by product id, so no table row needs to be found or visible; the
        // categories tab is in front at this point.
        page.screen->edit_product(first);
        QVERIFY(*product_form && saved);
        // Reset, or a success with the product form would hide a failed save of the category form.
        saved = false;
        auto category_form = on_next_form<CategoryDialog>([&](CategoryDialog *dialog) {
            QTest::qWait(50);
            saved = dialog->grab().save(dir + QStringLiteral("/category_dialog.png"));
            dialog->reject();
        });
        page.screen->edit_category(pizza);
        QVERIFY(*category_form && saved);
    }
};

// Provides the main function with a QApplication, which the widgets need, and runs the slots in
// order of declaration. The moc include after it is needed because the Q_OBJECT class is defined
// in a source file and not in a header.
QTEST_MAIN(TestMenuScreen)
#include "test_menu_screen.moc"
