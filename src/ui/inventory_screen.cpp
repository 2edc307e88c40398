#include "ui/inventory_screen.h"

#include "database/db.h"
#include "ui/data_table.h"
#include "ui/database_error_box.h"
#include "ui/wheel_with_focus.h"
#include "ui/lazy_rows.h"
#include "ui/page_header.h"
#include "ui/message_boxes.h"
#include "utils/constants.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 45;
constexpr double kStockMaximum = 999999.0;
const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");
const QString kSaveText = QStringLiteral("Save Changes");
const QString kSavePendingText = QStringLiteral("Save Changes *");
const QStringList kHeaders{QStringLiteral("Product"), QStringLiteral("Track Inventory"), QStringLiteral("Current Stock"),
                           QStringLiteral("Min Stock")};

// The page's one style sheet: the header controls by name, the row controls by class,
// the low-stock box by its property.
QString page_style()
{
    const QString dark = QString::fromLatin1(COLORS.text_dark);
    const QString primary = QString::fromLatin1(COLORS.btn_primary);
    return looks::input_field(5, true, QStringLiteral("QLineEdit#search_input")) +
           QStringLiteral(" QPushButton#save_btn { background-color: %1; color: white; font-weight: bold; "
                          "padding: 10px 20px; border-radius: 5px; border: none; }")
               .arg(primary) +
           QLatin1Char(' ') + looks::data_table(true, true) +
           QStringLiteral(" QComboBox { background-color: white; color: %1; border: 1px solid #CCC; border-radius: 4px; "
                          "padding: 4px; }"
                          " QComboBox QAbstractItemView { background-color: white; color: %1; "
                          "selection-background-color: %2; }"
                          " QDoubleSpinBox { background-color: white; color: %1; }"
                          " QDoubleSpinBox[low_stock=\"true\"] { color: %3; font-weight: bold; }"
                          // last, so that a greyed-out box reads grey, low on stock or not
                          " QDoubleSpinBox:disabled { background-color: #F5F5F5; color: #A0A0A0; }")
               .arg(dark, primary, QString::fromLatin1(COLORS.btn_danger));
}

QDoubleSpinBox *stock_box(double value, const QString &accessible_name, QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setRange(0.0, kStockMaximum);
    box->setDecimals(2);
    box->setSingleStep(1.0);
    box->setValue(value); // clamped to the range and rounded to two decimals, as shown
    box->setAccessibleName(accessible_name);
    return box;
}

} // namespace

InventoryScreen::InventoryScreen(QWidget *parent) : QWidget(parent) { setup_ui(); }

void InventoryScreen::setup_ui()
{
    setStyleSheet(page_style());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);

    QHBoxLayout *header = search_page_header(this, QStringLiteral("Inventory Management"), QStringLiteral("Search products..."),
                                             &search_input);
    save_btn = new QPushButton(kSaveText, this);
    save_btn->setObjectName(QStringLiteral("save_btn"));
    save_btn->setEnabled(false);
    header->addWidget(save_btn);
    layout->addLayout(header);

    table = make_data_table(kHeaders, kRowHeight, this);
    lazy_rows_ = new LazyRowWidgets(
        table, [this](int row) { add_row_controls(row); }, [this](int row) { remove_row_controls(row); });
    layout->addWidget(table);

    connect(search_input, &QLineEdit::textChanged, this, &InventoryScreen::search_inventory);
    connect(save_btn, &QPushButton::clicked, this, &InventoryScreen::save_changes);
}

void InventoryScreen::showEvent(QShowEvent *event)
{
    load_inventory();
    QWidget::showEvent(event);
}

void InventoryScreen::search_inventory(const QString &text)
{
    search_text = text.toLower();
    load_inventory();
}

void InventoryScreen::show_nothing_pending()
{
    pending_changes.clear();
    save_btn->setEnabled(false);
    save_btn->setText(kSaveText);
}

void InventoryScreen::load_inventory()
{
    show_nothing_pending();
    std::vector<Product> products;
    try {
        Session session = SessionLocal();
        products = inventory_products(session, search_text);
    } catch (const DatabaseError &error) {
        show_database_error(this, error);
    }
    table->setUpdatesEnabled(false);
    lazy_rows_->reset(0); // the old rows' controls go at once (see remove_row_controls)
    table->setRowCount(0);
    shown_products_ = std::move(products);
    table->setRowCount(static_cast<int>(shown_products_.size()));
    for (int row = 0; row < static_cast<int>(shown_products_.size()); ++row)
        table->setItem(row, 0, read_only_item(shown_products_[row].name.value_or(QString())));
    lazy_rows_->reset(static_cast<int>(shown_products_.size()));
    lazy_rows_->build_near_view();
    table->setUpdatesEnabled(true);
}

void InventoryScreen::remove_row_controls(int row)
{
    // At once: left to the view they would wait in the event queue, and every widget
    // destroyed later would search the whole queue.
    for (int column = 1; column < table->columnCount(); ++column)
        delete table->cellWidget(row, column);
}

void InventoryScreen::add_row_controls(int row)
{
    const Product &product = shown_products_[row];
    const qint64 id = product.id;
    const QString name = product.name.value_or(QString());
    const bool tracked = product.track_inventory.value_or(false);

    // Every control gets its stored value before it is connected, so loading records nothing.
    // Made inside the viewport, where the view puts them, so each is polished only once.
    QWidget *cells = table->viewport();
    auto *track = new QComboBox(cells);
    track->addItems({kYes, kNo});
    track->setCurrentIndex(tracked ? 0 : 1);
    track->setAccessibleName(QStringLiteral("%1: %2").arg(kHeaders[1], name));
    track->setAccessibleDescription(track->accessibleName()); // Linux reads a combo box by its entry alone
    auto *current = stock_box(product.current_stock.value_or(0.0), QStringLiteral("%1: %2").arg(kHeaders[2], name), cells);
    current->setEnabled(tracked);
    // Decided from the stored values; edits do not change it until the next load.
    current->setProperty("low_stock", is_low_stock(product));
    auto *minimum = stock_box(product.minimum_stock.value_or(0.0), QStringLiteral("%1: %2").arg(kHeaders[3], name), cells);

    connect(track, &QComboBox::currentTextChanged, this,
            [this, id, current](const QString &text) { mark_changed(id, text == kYes, std::nullopt, std::nullopt, current); });
    connect(current, &QDoubleSpinBox::valueChanged, this, [this, id](double value) { mark_changed(id, std::nullopt, value); });
    connect(minimum, &QDoubleSpinBox::valueChanged, this,
            [this, id](double value) { mark_changed(id, std::nullopt, std::nullopt, value); });

    for (QWidget *control : {static_cast<QWidget *>(track), static_cast<QWidget *>(current), static_cast<QWidget *>(minimum)})
        take_wheel_only_with_focus(control); // scrolling the list over a row changes nothing
    table->setCellWidget(row, 1, track);
    table->setCellWidget(row, 2, current);
    table->setCellWidget(row, 3, minimum);
}

void InventoryScreen::mark_changed(qint64 product_id, std::optional<bool> track_inventory, std::optional<double> current_stock,
                                   std::optional<double> minimum_stock, QDoubleSpinBox *stock_spin)
{
    pending_changes.record(product_id, track_inventory, current_stock, minimum_stock);
    if (track_inventory && stock_spin)
        stock_spin->setEnabled(*track_inventory); // keeps its value either way
    save_btn->setEnabled(true);
    save_btn->setText(kSavePendingText);
}

void InventoryScreen::save_changes()
{
    if (pending_changes.empty())
        return;
    try {
        Session session = SessionLocal(); // closed, and so rolled back, however the save ends
        pending_changes.apply(session);
        session.commit();
    } catch (const DatabaseError &error) {
        // Nothing was written; the edits and the starred button stay for another try.
        show_message(this, QMessageBox::Critical, QStringLiteral("Error"),
                     QStringLiteral("Failed to save changes: ") + error.message());
        return;
    }
    show_message(this, QMessageBox::Information, QStringLiteral("Success"), QStringLiteral("Inventory updated successfully!"));
    show_nothing_pending();
    load_inventory();
}

#include "moc_inventory_screen.cpp"
