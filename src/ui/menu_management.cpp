/*
 * Builds a two-tab page for products and categories and keeps both tables in step with the store.
 * Showing the page runs load_products and load_categories; a toolbar or row button opens a form or
 * asks a question, lets a service do the work, and then loads the affected tables again. Product
 * rows are compared with shown_products_, so unchanged ones keep their cells, and their pictures
 * and buttons are made through product_rows_ for rows near the view. Category rows are rebuilt in
 * full at each load. setup_ui must run before a load, because it creates the tables and
 * product_rows_.
 */
#include "ui/menu_management.h"
#include "ui/text_label.h"

#include "database/db.h"
#include "services/menu_service.h"
#include "services/product_csv.h"
#include "services/product_image.h"
#include "ui/category_dialog.h"
#include "ui/data_table.h"
#include "ui/database_error_box.h"
#include "ui/lazy_rows.h"
#include "ui/message_boxes.h"
#include "ui/product_dialog.h"
#include "utils/constants.h"
#include "utils/file_stamp.h"
#include "utils/settings_manager.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Shared by both tables. At 50 pixels a row leaves 10 pixels around the 40 pixel picture.
constexpr int kRowHeight = 50;
const QString kCsvFilter = QStringLiteral("CSV Files (*.csv)");
constexpr int kRowPictureSize = 40;
// Column 0 is the picture and columns 1 to 4 are the texts written by fill_product_row, so the
// buttons come fifth after it. A new text column has to move this number as well.
constexpr int kProductActionColumn = 5;

// Every look of the page in one sheet, bound to object names.
QString screen_style()
{
    using namespace looks;
    // %1 is the hover colour and %2 the selected tab's colour, used for both its text and its
    // underline.
    const QString tabs = QStringLiteral(
        "QTabWidget::pane { border: none; border-top: 1px solid #E0E0E0; }"
        " QTabBar::tab { padding: 12px 30px; font-weight: bold; font-size: 14px; color: #7F8C8D;"
        " background: transparent; border: none; border-bottom: 3px solid transparent; margin-right: 5px; }"
        " QTabBar::tab:hover { color: %1; }"
        " QTabBar::tab:selected { color: %2; border-bottom: 3px solid %2; }")
                             .arg(looks::colour(COLORS.text_dark), looks::colour(COLORS.btn_primary));
    // A template for one flat button: %1 is the object name, used in the normal and the hover
    // rule, %2 the background and %3 the hover background.
    const QString flat = QStringLiteral(
        " QPushButton#%1 { background-color: %2; color: white; font-weight: bold; font-size: 14px;"
        " border-radius: 8px; border: none; }"
        " QPushButton#%1:hover { background-color: %3; }");
    // The selectors work by object name, so a button that is renamed in the code below loses its
    // look without any error. The one add_button rule serves the toolbars of both tabs.
    return tabs + flat.arg(QStringLiteral("import_csv_button"), QStringLiteral("#3498DB"), QStringLiteral("#2980B9")) +
           flat.arg(QStringLiteral("export_csv_button"), QStringLiteral("#9B59B6"), QStringLiteral("#8E44AD")) +
           QLatin1Char(' ') + gradient_button(Tone::Green, Place::Header, true, QStringLiteral("QPushButton#add_button")) +
           QLatin1Char(' ') + gradient_button(Tone::Orange, Place::TableRow, true, QStringLiteral("QPushButton#edit_button")) +
           QLatin1Char(' ') + gradient_button(Tone::Red, Place::TableRow, true, QStringLiteral("QPushButton#delete_button")) +
           QLatin1Char(' ') + looks::data_table() +
           QStringLiteral(" QWidget#action_cell, QLabel#row_picture { background: transparent; }");
}

// The name given here is what ties the button to its rule in screen_style.
QPushButton *toolbar_button(const QString &text, const QString &name, int width, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFixedSize(width, 45);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Says why a record must stay, or asks before it goes: true when the operator said Yes.
// A record that is gone already asks nothing.
bool delete_confirmed(QWidget *parent, const MenuService::DeleteCheck &check)
{
    if (!check.found)
        return false;
    // A refusal is only shown, never offered as a choice: the false result makes the caller return
    // before it deletes anything.
    if (check.refusal) {
        show_message(parent, QMessageBox::Warning, QStringLiteral("Error"), *check.refusal);
        return false;
    }
    return confirm_delete(parent, check.question);
}

} // namespace

MenuManagementScreen::MenuManagementScreen(QWidget *parent) : QWidget(parent) { setup_ui(); }

// Lays out the page without reading any rows; the tables stay empty until showEvent. The sheet is
// set on the screen itself, so it also reaches the row widgets that are created later.
void MenuManagementScreen::setup_ui()
{
    setStyleSheet(screen_style());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    auto *title = new QLabel(QStringLiteral("Menu Management"), this);
    title->setFont(main_font(20, true));
    layout->addWidget(title);

    tabs = new QTabWidget(this);
    tabs->addTab(setup_products_tab(), QStringLiteral("Products"));
    tabs->addTab(setup_categories_tab(), QStringLiteral("Categories"));
    layout->addWidget(tabs);
}

QWidget *MenuManagementScreen::setup_products_tab()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *toolbar = new QHBoxLayout();
    // The stretch comes first and takes the spare width, which pushes the buttons to the right
    // edge.
    toolbar->addStretch();
    auto *import_button = toolbar_button(QStringLiteral("Import CSV"), QStringLiteral("import_csv_button"), 120, page);
    auto *export_button = toolbar_button(QStringLiteral("Export CSV"), QStringLiteral("export_csv_button"), 120, page);
    auto *add_button = toolbar_button(QStringLiteral("+ Add Product"), QStringLiteral("add_button"), 140, page);
    toolbar->addWidget(import_button);
    toolbar->addWidget(export_button);
    toolbar->addWidget(add_button);
    layout->addLayout(toolbar);
    connect(import_button, &QPushButton::clicked, this, &MenuManagementScreen::import_products_csv);
    connect(export_button, &QPushButton::clicked, this, &MenuManagementScreen::export_products_csv);
    connect(add_button, &QPushButton::clicked, this, &MenuManagementScreen::add_product);

    // The header keeps the symbol of the moment the page was built; the price cells take
    // the symbol current at each load.
    QString currency = kDefaultCurrencySymbol;
    // A failed read must not stop the page from being built: the error is shown and the header
    // falls back to kDefaultCurrencySymbol.
    try {
        currency = get_currency_symbol();
    } catch (const DatabaseError &error) {
        show_database_error(this, error);
    }
    prod_table = make_data_table(MenuService::product_headers(currency), kRowHeight, page);
    // The two callbacks make and remove the widgets of one row. Both work on prod_table, and the
    // first also reads shown_products_, so that entry must be current before a row is built.
    product_rows_ = new LazyRowWidgets(
        prod_table, [this](int row) { add_product_row_widgets(row); }, [this](int row) { remove_product_row_widgets(row); });
    prod_table->setObjectName(QStringLiteral("prod_table"));
    layout->addWidget(prod_table);
    return page;
}

QWidget *MenuManagementScreen::setup_categories_tab()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *toolbar = new QHBoxLayout();
    toolbar->addStretch();
    auto *add_button = toolbar_button(QStringLiteral("+ Add Category"), QStringLiteral("add_button"), 140, page);
    toolbar->addWidget(add_button);
    layout->addLayout(toolbar);
    connect(add_button, &QPushButton::clicked, this, &MenuManagementScreen::add_category);

    // This table has no LazyRowWidgets: load_categories gives each row its buttons straight away.
    cat_table = make_data_table(MenuService::category_headers(), kRowHeight, page);
    cat_table->setObjectName(QStringLiteral("cat_table"));
    layout->addWidget(cat_table);
    return page;
}

// Makes the Edit and Delete pair for one row of either table. The handlers come in as member
// pointers, so products and categories share this code and differ only in the two methods passed.
QWidget *MenuManagementScreen::action_cell(QTableWidget *table, qint64 id, void (MenuManagementScreen::*edit)(qint64),
                                           void (MenuManagementScreen::*remove)(qint64))
{
    auto *cell = new QWidget(table->viewport()); // where the view puts it: polished only once
    cell->setObjectName(QStringLiteral("action_cell"));
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    auto *edit_button = new QPushButton(QStringLiteral("Edit"), cell);
    edit_button->setObjectName(QStringLiteral("edit_button"));
    auto *delete_button = new QPushButton(QStringLiteral("Delete"), cell);
    delete_button->setObjectName(QStringLiteral("delete_button"));
    for (QPushButton *button : {edit_button, delete_button}) {
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button);
    }
    // The id is captured by value, so the button stays bound to its record and not to a row
    // number. A cell must therefore be replaced when its row comes to show another record.
    connect(edit_button, &QPushButton::clicked, this, [this, edit, id]() { (this->*edit)(id); });
    connect(delete_button, &QPushButton::clicked, this, [this, remove, id]() { (this->*remove)(id); });
    return cell;
}

void MenuManagementScreen::showEvent(QShowEvent *event)
{
    // Both tables are read on each show, so changes made on other screens while this one was
    // hidden appear on return.
    load_products();
    load_categories();
    QWidget::showEvent(event);
}

// Reads the products and changes only the rows that differ. Both reads come before the first
// change to the table, so a DatabaseError from either leaves the old rows standing.
void MenuManagementScreen::load_products()
{
    try {
        const QString currency = get_currency_symbol();
        std::vector<MenuService::ProductRow> rows;
        {
            // The inner block ends the session as soon as the rows are in memory, before the
            // slower work on widgets and picture files starts.
            Session session = SessionLocal();
            rows = MenuService::product_rows(session, currency);
        }
        // The key is the path alone, so without this an image file replaced under the same name
        // would go on showing its old picture.
        row_pictures_.clear(); // each picture scaled once per load
        const int count = static_cast<int>(rows.size());
        // Held while the row count and shown_products_ change, since add_product_row_widgets would
        // otherwise read entries that do not yet match the table.
        product_rows_->hold(true);
        product_rows_->reset(count, count); // rows that go lose their cells first
        prod_table->setRowCount(count);
        // Entries of surviving rows are kept for the comparison below; added ones start out blank.
        shown_products_.resize(rows.size());
        for (int row = 0; row < count; ++row) {
            const MenuService::ProductRow &product = rows[row];
            const QString stamp = file_stamp(product.image_path);
            ShownRow &shown = shown_products_[row];
            // The item test catches rows that setRowCount has just added, which have no text yet.
            // Going from 10 rows to 12, rows 0 to 9 are compared while 10 and 11 are filled in any
            // case. If a product is inserted at row 3, the rows from 3 on hold different products
            // than before and are filled again. The stamp catches a changed picture file behind an
            // otherwise equal row.
            if (prod_table->item(row, 1) && shown.product == product && shown.picture_stamp == stamp)
                continue; // this row reads as it did: its cells stay
            // Must come before fill_product_row, which takes its texts from shown_products_ and
            // not from the freshly read rows.
            shown = {product, stamp};
            fill_product_row(row);
            product_rows_->unbuild(row); // its picture and buttons are made again when near the view
        }
        // The entries and texts now agree, so widgets can be made again, beginning with the rows
        // near the view.
        product_rows_->hold(false);
        product_rows_->build_near_view();
    } catch (const DatabaseError &error) {
        show_database_error(this, error);
    }
}

// Writes name, category, price and status into columns 1 to 4. Column 0 and the action column hold
// widgets, not items.
void MenuManagementScreen::fill_product_row(int row)
{
    const MenuService::ProductRow &product = shown_products_[row].product;
    int column = 1;
    for (const QString &text : {product.name, product.category, product.price, product.status})
        prod_table->setItem(row, column++, read_only_item(text));
}

// Makes the picture and the button pair for one row from its shown_products_ entry. Products with
// the same image path share one scaled pixmap for the duration of a load.
void MenuManagementScreen::add_product_row_widgets(int row)
{
    const MenuService::ProductRow &product = shown_products_[row].product;
    auto *picture = text_label(QString(), prod_table->viewport()); // where the view puts it: polished only once
    picture->setObjectName(QStringLiteral("row_picture"));
    picture->setAlignment(Qt::AlignCenter);
    // A null pixmap is stored too, so a path that yields no picture is tried once per load and
    // each of its rows shows "No Img".
    auto found = row_pictures_.constFind(product.image_path);
    if (found == row_pictures_.cend())
        found = row_pictures_.insert(product.image_path,
                                     QPixmap::fromImage(ProductImage::scaled(product.image_path, kRowPictureSize, kRowPictureSize)));
    if (found->isNull())
        picture->setText(QStringLiteral("No Img"));
    else
        picture->setPixmap(*found);
    prod_table->setCellWidget(row, 0, picture);
    prod_table->setCellWidget(row, kProductActionColumn,
                              action_cell(prod_table, product.product_id, &MenuManagementScreen::edit_product,
                                          &MenuManagementScreen::delete_product));
}

void MenuManagementScreen::remove_product_row_widgets(int row)
{
    // Destroyed once control is back in the event loop: the row's own "Edit" or "Delete"
    // may be inside its click.
    prod_table->removeCellWidget(row, 0);
    prod_table->removeCellWidget(row, kProductActionColumn);
}

// Unlike load_products, this keeps nothing from the previous load. The rows are read before the
// table is cleared, so a failed read leaves the old list in place.
void MenuManagementScreen::load_categories()
{
    try {
        std::vector<MenuService::CategoryRow> rows;
        {
            Session session = SessionLocal();
            rows = MenuService::category_rows(session);
        }
        // Going through zero drops every old item and button cell, so none bound to an earlier id
        // can remain.
        cat_table->setRowCount(0);
        cat_table->setRowCount(static_cast<int>(rows.size()));
        for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
            const MenuService::CategoryRow &category = rows[row];
            cat_table->setItem(row, 0, read_only_item(category.name));
            cat_table->setItem(row, 1, read_only_item(category.display_order));
            cat_table->setCellWidget(row, 2,
                                     action_cell(cat_table, category.category_id, &MenuManagementScreen::edit_category,
                                                 &MenuManagementScreen::delete_category));
        }
    } catch (const DatabaseError &error) {
        show_database_error(this, error);
    }
}

void MenuManagementScreen::add_product()
{
    // nullopt in place of an id marks a new record. The table is read again only if the form was
    // accepted.
    if (form_accepted<ProductDialog>(this, std::nullopt))
        load_products();
}

void MenuManagementScreen::edit_product(qint64 product_id)
{
    if (form_accepted<ProductDialog>(this, product_id))
        load_products();
}

// Checks, asks, deletes and then reloads. The check and the delete use the same session, which
// stays open while the question is on screen and closes with the try block, before load_products
// opens its own.
void MenuManagementScreen::delete_product(qint64 product_id)
{
    try {
        Session session = SessionLocal();
        if (!delete_confirmed(this, MenuService::check_product_delete(session, product_id)))
            return;
        MenuService::delete_product(session, product_id);
    } catch (const DatabaseError &error) {
        show_database_error(this, error);
        // Nothing is reloaded after a failure, so the table keeps its rows.
        return;
    }
    load_products();
}

void MenuManagementScreen::add_category()
{
    // Only the category table is read again here; edit_category and delete_category also reload
    // the products.
    if (form_accepted<CategoryDialog>(this, std::nullopt))
        load_categories();
}

void MenuManagementScreen::edit_category(qint64 category_id)
{
    if (!form_accepted<CategoryDialog>(this, category_id))
        return;
    // Product rows show category names.
    load_categories();
    // The comparison in load_products limits the work: after a rename, the rows showing the old
    // category name are refilled and the others keep their cells.
    load_products();
}

// Follows the same steps as delete_product, with the category's own check, and then loads both
// tables.
void MenuManagementScreen::delete_category(qint64 category_id)
{
    try {
        Session session = SessionLocal();
        if (!delete_confirmed(this, MenuService::check_category_delete(session, category_id)))
            return;
        MenuService::delete_category(session, category_id);
    } catch (const DatabaseError &error) {
        show_database_error(this, error);
        return;
    }
    load_categories();
    load_products();
}

void MenuManagementScreen::export_products_csv()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Products"), QStringLiteral("products.csv"),
                                                      kCsvFilter);
    if (path.isEmpty())
        return;
    // The service reports through its return value: an empty text means success, anything else is
    // the reason to show. An empty path above means the chooser was cancelled.
    const QString error = ProductCsvService::export_products(path);
    if (!error.isEmpty()) {
        show_message(this, QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Failed to export: ") + error);
        return;
    }
    show_message(this, QMessageBox::Information, QStringLiteral("Success"), QStringLiteral("Products exported successfully."));
}

void MenuManagementScreen::import_products_csv()
{
    // The working directory, not the chooser's last folder.
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Import Products"), QDir::currentPath(), kCsvFilter);
    if (path.isEmpty())
        return;
    const auto [count, error] = ProductCsvService::import_products(path);
    // This asks whether there is a count at all, not whether it is zero: an import that yields 0
    // still counts as a success and reports "Imported 0 products".
    if (!count) {
        show_message(this, QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Failed to import: ") + error);
        return;
    }
    show_message(this, QMessageBox::Information, QStringLiteral("Success"),
                       QStringLiteral("Imported %1 products successfully.").arg(*count));
    // Runs once the operator has closed the success box.
    load_products();
}
