#pragma once

#include "database/db.h"
#include "services/cart.h"
#include "services/catalogue.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

class CartItemWidget;
class ProductCard;
class QBoxLayout;
class QCloseEvent;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class ShiftPanel;
class QScrollArea;
class QShowEvent;
class QVBoxLayout;

// The sales terminal: category bar and product grid on the left; the cart panel with
// customer, table, order type, cart lines, totals, payment method and checkout on the
// right. It keeps one read-only session for its lifetime.
class POSScreen : public QWidget
{
    Q_OBJECT

public:
    explicit POSScreen(QWidget *parent = nullptr);
    ~POSScreen() override;

    // ---- state ----
    Session db; // the screen's own session: GST setting, categories, products, tables
    Cart cart;
    std::optional<qint64> current_category_id;
    QString current_search_query;
    QString selected_payment_method = QStringLiteral("Cash");
    double gst_percentage = 5.0;
    QList<QPushButton *> cat_buttons; // "All Items" first

    // ---- widgets other operations use ----
    QComboBox *customer_combo = nullptr; // data: customer id, none for the walk-in entry
    QPushButton *add_customer_btn = nullptr;
    QComboBox *table_combo = nullptr; // data: table id
    QPushButton *dine_in_btn = nullptr;
    QPushButton *take_away_btn = nullptr;
    QPushButton *delivery_btn = nullptr;
    QPushButton *clear_btn = nullptr;
    QLineEdit *discount_input = nullptr;
    QLineEdit *kitchen_note_input = nullptr; // stored as the order's note; cleared with the cart
    QLabel *subtotal_label = nullptr;
    QLabel *gst_title_label = nullptr;
    ShiftPanel *shift_panel = nullptr;
    QLabel *tax_label = nullptr;
    QLabel *discount_label = nullptr;
    QLabel *total_label = nullptr;
    QPushButton *cash_btn = nullptr;
    QPushButton *upi_btn = nullptr;
    QPushButton *card_btn = nullptr;
    QPushButton *checkout_btn = nullptr;
    QVBoxLayout *cart_layout = nullptr;    // the cart lines, top to bottom
    QGridLayout *product_grid = nullptr;   // the product cards
    QHBoxLayout *category_layout = nullptr;

    // Text conversion of a setting's value; an invalid result means "not convertible".
    using Conversion = std::function<QVariant(const QString &)>;
    QVariant get_setting(const QString &key, const QVariant &default_value, const Conversion &conversion = {});

    // ---- catalogue ----
    void load_categories();
    void style_cat_btn(QPushButton *button, bool active);
    void filter_category(std::optional<qint64> category_id, QPushButton *button);
    void load_products();
    // Sets the name filter of the product grid (the header's search box).
    void search_products(const QString &query);
    void load_customers();
    void quick_add_customer();
    void load_tables();
    void select_order_type(QPushButton *button);
    void set_payment_method(const QString &method);
    void update_payment_buttons();

    // ---- cart and totals ----
    void add_to_cart(const Product &product);
    void update_cart_qty(qint64 product_id, int qty);
    void remove_from_cart(qint64 product_id);
    void clear_cart();
    void calculate_totals();
    QString get_order_type() const;

    // ---- checkout ----
    void checkout();

    // The cart lines and product cards as they stand in their layouts.
    QList<CartItemWidget *> cart_lines() const;
    QList<ProductCard *> product_cards() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // A product card kept across grid rebuilds while its product reads the same: a
    // search keystroke or a category click then only places cards, it builds none.
    struct KeptCard
    {
        ProductCard *card = nullptr;
        QString picture_stamp; // the picture file as it was when the card was built
    };
    ProductCard *card_for(const Product &product, std::unordered_map<qint64, KeptCard> &kept);
    void setup_ui();
    QWidget *build_catalogue_area();
    QWidget *build_cart_panel();
    void build_customer_form(QWidget *panel, QVBoxLayout *layout);
    void build_order_type_row(QWidget *panel, QVBoxLayout *layout);
    void build_totals(QWidget *panel, QVBoxLayout *layout);
    QLabel *create_total_row(QWidget *panel, QBoxLayout *parent_layout, const QString &label_text,
                             const QString &value_text, QLabel **title_out = nullptr);
    QPushButton *create_pay_btn(QWidget *panel, const QString &caption, const QString &colour);
    QPushButton *create_cat_btn(const QString &caption, std::optional<qint64> category_id);
    void reload_gst_percentage();
    // Puts the cards in the grid, row by row, grid_columns_ to a row; nothing moves when
    // they stand there already.
    void place_cards(const std::vector<ProductCard *> &cards);
    // The columns that fit the product area's width; the cards are placed again when
    // that number changes (a narrower counter screen, a resized window).
    void fit_grid_columns();
    // Reads the chosen customer again by key before a sale is taken for them: when it
    // was deleted or changed since the list was filled, says so, refills the list and
    // returns false. The walk-in entry always passes.
    bool chosen_customer_still_stored();
    void reopen_session_if_closed();
    // Runs work that reads or writes the store; a failure is shown as "Database Error"
    // instead of escaping from a Qt event handler. Returns whether it went through.
    bool guarded(const std::function<void()> &load);
    CartItemWidget *find_cart_line(qint64 product_id) const;

    std::unordered_map<qint64, KeptCard> kept_cards_; // by product id; hidden unless placed
    std::vector<QPointer<ProductCard>> placed_cards_; // the grid's cards, in grid order
    int grid_columns_ = kProductGridColumns;
    QScrollArea *product_area_ = nullptr;
    QString kept_cards_currency_;                     // the symbol the kept cards show
};
