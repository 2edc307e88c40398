#pragma once

#include "services/inventory_service.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class LazyRowWidgets;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QTableWidget;

// The "Inventory Management" page: per product, whether its stock is tracked, its
// current and its minimum stock. Edits collect in `pending_changes` and are written
// together by "Save Changes"; every load drops them.
class InventoryScreen : public QWidget
{
    Q_OBJECT

public:
    explicit InventoryScreen(QWidget *parent = nullptr);

    // Records one edit of a product's controls; with `stock_spin`, a change of tracking
    // also enables or greys out that row's current-stock box.
    void mark_changed(qint64 product_id, std::optional<bool> track_inventory = std::nullopt,
                      std::optional<double> current_stock = std::nullopt,
                      std::optional<double> minimum_stock = std::nullopt, QDoubleSpinBox *stock_spin = nullptr);

    QString search_text; // the search field's text in lower case
    PendingStockEdits pending_changes;

    QLineEdit *search_input = nullptr;
    QPushButton *save_btn = nullptr;
    QTableWidget *table = nullptr;

public Q_SLOTS:
    void search_inventory(const QString &text);
    void load_inventory();
    void save_changes();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setup_ui();
    // The controls of one row, made only for the rows in and near the view (lazy_rows_).
    void add_row_controls(int row);
    void remove_row_controls(int row);

    std::vector<Product> shown_products_; // the rows, as read at the last load
    LazyRowWidgets *lazy_rows_ = nullptr;
    void show_nothing_pending();
};
