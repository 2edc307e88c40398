#pragma once

#include "services/menu_service.h"

#include <QHash>
#include <QPixmap>
#include <QWidget>

#include <vector>

class LazyRowWidgets;
class QShowEvent;
class QTabWidget;
class QTableWidget;

// The "Menu Management" page: the "Products" tab with every product (picture, name,
// category, price, status), its CSV export and import and its add, edit and delete;
// the "Categories" tab with every category in display order and its add, edit and
// delete. Both tables are read again on every show.
class MenuManagementScreen : public QWidget
{
    Q_OBJECT

public:
    explicit MenuManagementScreen(QWidget *parent = nullptr);

    QTabWidget *tabs = nullptr;
    QTableWidget *prod_table = nullptr;
    QTableWidget *cat_table = nullptr;

public Q_SLOTS:
    void load_products();
    void load_categories();
    void add_product();
    void edit_product(qint64 product_id);
    void delete_product(qint64 product_id);
    void add_category();
    void edit_category(qint64 category_id);
    void delete_category(qint64 category_id);
    void export_products_csv();
    void import_products_csv();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setup_ui();
    QWidget *setup_products_tab();
    QWidget *setup_categories_tab();
    QWidget *action_cell(QTableWidget *table, qint64 id, void (MenuManagementScreen::*edit)(qint64),
                         void (MenuManagementScreen::*remove)(qint64));
    // A product row's text cells; its picture and buttons are made only for the rows in
    // and near the view (product_rows_).
    void fill_product_row(int row);
    void add_product_row_widgets(int row);
    void remove_product_row_widgets(int row);

    // What each product row shows, with its picture file's stamp: a row that reads the
    // same at the next load keeps its cells instead of being built again.
    struct ShownRow
    {
        MenuService::ProductRow product;
        QString picture_stamp;
    };
    std::vector<ShownRow> shown_products_;
    LazyRowWidgets *product_rows_ = nullptr;
    QHash<QString, QPixmap> row_pictures_; // by path, scaled for the rows, per load
};
