#pragma once

#include <QWidget>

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
};
