/*
 * Runs the sales page: products are picked from a filtered grid into a cart, totals follow each
 * change, and checkout turns the cart into a stored, printed order. The cart object holds the
 * quantities while cart_layout holds one line widget per entry, and the cart methods change both
 * and then recompute the totals. Product cards are kept between filters and reused while their
 * product is unchanged. The member session db serves settings, categories, products and tables; it
 * closes with the page and is reopened on the next show. Store work started from signals or page
 * events runs through guarded, which turns exceptions into a message.
 */
#include "ui/pos_screen.h"

#include "ui/drop_shadow.h"
#include "services/catalogue.h"
#include "services/checkout.h"
#include "services/customer_service.h"
#include "services/order_service.h"
#include "services/stock_limit.h"
#include "services/tax_invoice.h"
#include "ui/customer_dialog.h"
#include "ui/database_error_box.h"
#include "ui/field_names.h"
#include "ui/message_boxes.h"
#include "ui/payment_dialog.h"
#include "ui/shift_panel.h"
#include "ui/text_label.h"
#include "ui/widgets/cart_item.h"
#include "ui/widgets/product_card.h"
#include "utils/constants.h"
#include "utils/file_stamp.h"
#include "utils/format.h"
#include "utils/settings_manager.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

#include <exception>

namespace {

// Dynamic property that ties a category button to its id; load_categories reads it back to decide
// which button is highlighted.
const char *const kCategoryIdProperty = "category_id";
const char *const kPayColourProperty = "pay_colour";

// A button caption shows "&" only when doubled; single ones mark a mnemonic.
QString literal_caption(const QString &text)
{
    QString caption = text;
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The content's style rule is addressed by its object name, so that name has to be set before this
// call. The rule then stays off the cards or lines inside.
QScrollArea *transparent_scroll_area(QWidget *parent, QWidget *content, const QString &accessible_name)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    content->setStyleSheet(QStringLiteral("QWidget#%1 { background: transparent; }").arg(content->objectName()));
    scroll->setWidget(content);
    scroll->setAccessibleName(accessible_name);
    return scroll;
}

// Takes a widget out of its layout and destroys it once control is back in the event
// loop: it may be the sender of the signal being handled.
void discard(QWidget *widget)
{
    // Hidden at once, because the deletion waits for the event loop and the widget would stay on
    // screen until then.
    widget->hide();
    widget->deleteLater();
}

// Last to first, so that the remaining items keep their places while it runs.
void discard_all(QLayout *layout)
{
    while (layout->count() > 0) {
        QLayoutItem *item = layout->takeAt(layout->count() - 1);
        if (QWidget *w = item->widget())
            discard(w);
        // takeAt hands over the layout item only; deleting it leaves the widget alive for discard
        // to dispose of.
        delete item;
    }
}

// The widgets of one kind in a layout, in layout order.
template <class W>
QList<W *> widgets_in(const QLayout *layout)
{
    QList<W *> found;
    // Items without a widget, such as spacers, and widgets of other classes fail the cast and are
    // left out.
    for (int i = 0; i < layout->count(); ++i)
        if (auto *w = qobject_cast<W *>(layout->itemAt(i)->widget()))
            found << w;
    return found;
}

// The symbol is fetched on each call, so a changed currency setting shows at the next refresh. The
// fetch can fail with the store, so callers have to be ready for an exception.
QString money_text(double amount) { return get_currency_symbol() + fmt::money(amount); }

} // namespace

POSScreen::POSScreen(QWidget *parent) : QWidget(parent), db(SessionLocal())
{
    // The tax rate comes before the layout, because build_totals prints it in the title of the tax
    // row.
    reload_gst_percentage();
    setup_ui();
    // Each load on its own, so that one table that cannot be read spares the others.
    guarded([this] { load_categories(); });
    guarded([this] { load_products(); });
    guarded([this] { load_customers(); });
    guarded([this] { load_tables(); });
}

POSScreen::~POSScreen() { db.close(); }

// ---- settings -----------------------------------------------------------------------------

QVariant POSScreen::get_setting(const QString &key, const QVariant &default_value, const Conversion &conversion)
{
    // The default is returned in three cases: no stored row, a row with a null value, and a value
    // the conversion rejects by returning an invalid QVariant. Without a conversion the stored
    // text is returned as it is.
    const std::optional<Setting> row = db.get<Setting>(key);
    if (!row || !row->value)
        return default_value;
    if (!conversion)
        return *row->value;
    const QVariant converted = conversion(*row->value);
    return converted.isValid() ? converted : default_value;
}

void POSScreen::reload_gst_percentage()
{
    // If the setting cannot be read, the message is shown and gst_percentage keeps the value it
    // had before.
    guarded([this] {
        gst_percentage = get_setting(QStringLiteral("gst_percentage"), kDefaultGstPercentage, [](const QString &text) {
                             // Text that is not a usable percentage becomes an invalid QVariant,
                             // which makes get_setting fall back to the default rate.
                             const std::optional<double> percent = percent_from_setting(Setting{QString(), text});
                             return percent ? QVariant(*percent) : QVariant();
                         }).toDouble();
        // A composition supplier may not collect tax: its sales carry none.
        if (tax_invoice::composition_scheme(db))
            gst_percentage = 0.0;
    });
}

// ---- layout -------------------------------------------------------------------------------

void POSScreen::setup_ui()
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(15);
    layout->addWidget(build_catalogue_area(), 7);
    layout->addWidget(build_cart_panel(), 3);
    // Has to follow build_cart_panel, since it dereferences the three payment buttons created
    // there.
    update_payment_buttons();
}

// Creates the category bar above the product grid. Both stay empty here; load_categories and
// load_products fill them through category_layout and product_grid, which therefore have to exist
// before the first load.
QWidget *POSScreen::build_catalogue_area()
{
    auto *area = new QWidget(this);
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *bar = new QWidget(area);
    bar->setObjectName(QStringLiteral("CategoryBar"));
    category_layout = new QHBoxLayout(bar);
    category_layout->setContentsMargins(0, 0, 0, 0);
    category_layout->setAlignment(Qt::AlignLeft);
    QScrollArea *bar_scroll = transparent_scroll_area(area, bar, QStringLiteral("Categories"));
    bar_scroll->setFixedHeight(60);
    layout->addWidget(bar_scroll);

    auto *grid = new QWidget(area);
    grid->setObjectName(QStringLiteral("ProductGrid"));
    product_grid = new QGridLayout(grid);
    product_grid->setContentsMargins(0, 10, 0, 10);
    product_grid->setSpacing(15);
    product_grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    product_area_ = transparent_scroll_area(area, grid, QStringLiteral("Products"));
    product_area_->installEventFilter(this); // its width decides the grid's columns
    layout->addWidget(product_area_);
    ProductCard::host_cards(grid); // one sheet and one shadow painter for every card of the grid
    return area;
}

QWidget *POSScreen::build_cart_panel()
{
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("CartArea"));
    panel->setFixedWidth(380);
    // The frame rule names the panel, so its border and rounding do not spread to the widgets
    // inside. The label rule is meant for every label in the panel.
    panel->setStyleSheet(QStringLiteral("QFrame#CartArea { background-color: %1; border-radius: 15px; border: 1px solid #E0E0E0; }"
                                        " QLabel { border: none; color: %2; background: transparent; }")
                             .arg(looks::colour(COLORS.card_bg), looks::colour(COLORS.text_dark)));
    add_drop_shadow(panel, 20, 25, 5);

    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(15, 15, 15, 15);

    auto *header = new QHBoxLayout;
    auto *title = text_label(QStringLiteral("Current Order"), panel);
    title->setFont(main_font(16, true));
    header->addWidget(title);
    header->addStretch();
    clear_btn = new QPushButton(QStringLiteral("Clear"), panel);
    clear_btn->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #CCC; border-radius: 5px; padding: 5px 10px; }"));
    // The slot body goes through guarded because an exception must not escape into Qt's event loop
    // from a signal handler. The other buttons that reach the store are connected in the same way.
    connect(clear_btn, &QPushButton::clicked, this, [this] { guarded([this] { clear_cart(); }); });
    header->addWidget(clear_btn);
    layout->addLayout(header);
    // "No shift open" with its "Open Shift" while the shop has no open shift; selling
    // stays possible without one.
    shift_panel = new ShiftPanel(panel, ShiftPanel::Mode::Till);
    layout->addWidget(shift_panel);

    build_customer_form(panel, layout);
    build_order_type_row(panel, layout);

    auto *columns = new QHBoxLayout;
    // The fixed widths, 290 pixels together, keep the headings in place above the cart lines
    // whatever the captions measure.
    const struct
    {
        const char *text;
        int width;
        Qt::Alignment alignment;
    } headings[] = {{"Item", 120, Qt::AlignLeft},
                    {"Qty", 70, Qt::AlignLeft},
                    {"Price", 50, Qt::AlignLeft},
                    {"Total", 50, Qt::AlignRight}};
    for (const auto &heading : headings) {
        auto *label = text_label(QString::fromLatin1(heading.text), panel);
        label->setFixedWidth(heading.width);
        label->setFont(main_font(10, true));
        label->setAlignment(heading.alignment | Qt::AlignVCenter);
        columns->addWidget(label);
    }
    layout->addLayout(columns);

    auto *lines = new QWidget(panel);
    lines->setObjectName(QStringLiteral("CartLines"));
    cart_layout = new QVBoxLayout(lines);
    cart_layout->setContentsMargins(0, 0, 0, 0);
    cart_layout->setAlignment(Qt::AlignTop);
    // The stretch of 1 gives spare height to the cart lines, while the form above and the totals
    // below keep their own height.
    layout->addWidget(transparent_scroll_area(panel, lines, QStringLiteral("Cart")), 1);
    CartItemWidget::host_lines(lines); // one sheet for every line of the cart

    kitchen_note_input = new QLineEdit(panel);
    kitchen_note_input->setPlaceholderText(QStringLiteral("e.g. no onions, extra spicy"));
    kitchen_note_input->setStyleSheet(looks::input_field(5, true));
    layout->addWidget(field_label(QStringLiteral("Note for the kitchen"), kitchen_note_input, panel));
    layout->addWidget(kitchen_note_input);

    build_totals(panel, layout);

    auto *pay_row = new QHBoxLayout;
    // The caption is also the method's key: it is what set_payment_method stores, what
    // update_payment_buttons compares and what PaymentDialog receives as its default method.
    cash_btn = create_pay_btn(panel, vocab::kCash, looks::colour(COLORS.btn_cash));
    upi_btn = create_pay_btn(panel, vocab::kUpi, looks::colour(COLORS.btn_upi));
    card_btn = create_pay_btn(panel, vocab::kCard, looks::colour(COLORS.btn_card));
    for (QPushButton *button : {cash_btn, upi_btn, card_btn})
        pay_row->addWidget(button);
    layout->addLayout(pay_row);

    // The doubled "&" shows as one; a single one would mark a mnemonic.
    checkout_btn = new QPushButton(QStringLiteral("Print Bill && Checkout"), panel);
    checkout_btn->setFixedHeight(55);
    checkout_btn->setCursor(Qt::PointingHandCursor);
    checkout_btn->setFont(main_font(14, true));
    checkout_btn->setStyleSheet(looks::gradient_button(looks::Tone::Orange, looks::Place::Plain) +
                                QStringLiteral(" QPushButton { border-radius: 12px; font-size: 14pt; }"));
    connect(checkout_btn, &QPushButton::clicked, this, [this] { guarded([this] { checkout(); }); });
    layout->addWidget(checkout_btn);
    return panel;
}

void POSScreen::build_customer_form(QWidget *panel, QVBoxLayout *layout)
{
    // Greyed while disabled (the table combo outside "Dine In"), so the operator sees that
    // the table does not count for the order.
    const QString combo_look = looks::input_field(3, false, QStringLiteral("QComboBox"))
                               + QStringLiteral(" QComboBox:disabled { background-color: #F5F5F5; color: #A0A0A0; }");
    auto *form = new QFormLayout;

    auto *customer_row = new QHBoxLayout;
    customer_combo = new QComboBox(panel);
    customer_combo->setStyleSheet(combo_look);
    customer_combo->setAccessibleName(QStringLiteral("Customer"));
    customer_row->addWidget(customer_combo, 1);
    add_customer_btn = new QPushButton(QStringLiteral("+"), panel);
    add_customer_btn->setFixedSize(30, 30);
    add_customer_btn->setCursor(Qt::PointingHandCursor);
    add_customer_btn->setAccessibleDescription(QStringLiteral("Add a new customer"));
    add_customer_btn->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold; border: none; border-radius: 15px; }")
            .arg(looks::colour(COLORS.btn_primary)));
    connect(add_customer_btn, &QPushButton::clicked, this, [this] { guarded([this] { quick_add_customer(); }); });
    customer_row->addWidget(add_customer_btn);
    // The label names the combo for assistive technology (as the buddy relation).
    auto *customer_label = text_label(QStringLiteral("Customer"), panel);
    customer_label->setBuddy(customer_combo);
    form->addRow(customer_label, customer_row);

    table_combo = new QComboBox(panel);
    table_combo->setStyleSheet(combo_look);
    table_combo->setAccessibleName(QStringLiteral("Table No."));
    form->addRow(QStringLiteral("Table No."), table_combo);
    layout->addLayout(form);
}

void POSScreen::build_order_type_row(QWidget *panel, QVBoxLayout *layout)
{
    const QString look = QStringLiteral(
                             "QPushButton { padding: 8px; border: 1px solid #CCC; border-radius: 8px; background-color: white;"
                             " font-weight: bold; color: %1; }"
                             " QPushButton:checked { background: %2; color: white; border: none; }")
                             .arg(looks::colour(COLORS.text_dark),
                                  looks::diagonal_gradient(looks::tone_start(looks::Tone::Blue), looks::tone_end(looks::Tone::Blue)));
    auto *row = new QHBoxLayout;
    auto make = [&](const QString &caption) {
        auto *button = new QPushButton(caption, panel);
        button->setCheckable(true);
        button->setFixedHeight(40);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(look);
        // A click on a checkable button has already toggled it when this runs, so
        // select_order_type sets the state of all three again.
        connect(button, &QPushButton::clicked, this, [this, button] { select_order_type(button); });
        row->addWidget(button);
        return button;
    };
    dine_in_btn = make(vocab::kDineIn);
    take_away_btn = make(vocab::kTakeAway);
    delivery_btn = make(vocab::kDelivery);
    // Setting the check in code emits no clicked signal, so select_order_type does not run. The
    // table combo is enabled from its construction, which already fits "Dine In".
    dine_in_btn->setChecked(true);
    layout->addLayout(row);
}

void POSScreen::build_totals(QWidget *panel, QVBoxLayout *layout)
{
    auto *totals = new QVBoxLayout;
    totals->setSpacing(5);
    const QString zero = money_text(0.0);
    subtotal_label = create_total_row(panel, totals, QStringLiteral("Subtotal"), zero);
    // The title label is kept as well as the value, because calculate_totals rewrites it whenever
    // the tax rate may have changed.
    tax_label = create_total_row(panel, totals, gst_title(gst_percentage), zero, &gst_title_label);

    auto *discount_row = new QHBoxLayout;
    discount_input = new QLineEdit(QStringLiteral("0"), panel);
    discount_row->addWidget(field_label(QStringLiteral("Discount %"), discount_input, panel));
    discount_input->setFixedWidth(70);
    discount_input->setAlignment(Qt::AlignCenter);
    discount_input->setStyleSheet(looks::input_field(5, true));
    // The field got its "0" before this connection. Setting its text between here and the creation
    // of total_label below would run calculate_totals on a label that does not exist yet.
    connect(discount_input, &QLineEdit::textChanged, this, [this] { guarded([this] { calculate_totals(); }); });
    discount_row->addWidget(discount_input, 0, Qt::AlignRight);
    discount_label = text_label(zero, panel);
    discount_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    discount_label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    discount_row->addWidget(discount_label, 1);
    totals->addLayout(discount_row);

    auto *total_row = new QHBoxLayout;
    auto *total_title = text_label(QStringLiteral("Total Amount"), panel);
    total_title->setFont(main_font(18, true));
    total_row->addWidget(total_title);
    total_label = text_label(zero, panel);
    total_label->setFont(main_font(20, true));
    total_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total_label->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(looks::colour(COLORS.btn_cash)));
    total_row->addWidget(total_label, 1);
    totals->addLayout(total_row);

    layout->addLayout(totals);
}

// Adds a title with a right-aligned, bold amount and returns the amount's label for later updates.
// title_out may be null when the title never changes.
QLabel *POSScreen::create_total_row(QWidget *panel, QBoxLayout *parent_layout, const QString &label_text,
                                    const QString &value_text, QLabel **title_out)
{
    auto *row = new QHBoxLayout;
    auto *title = text_label(label_text, panel);
    row->addWidget(title);
    auto *value = text_label(value_text, panel);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setStyleSheet(QStringLiteral("font-weight: bold;"));
    row->addWidget(value, 1);
    parent_layout->addLayout(row);
    if (title_out)
        *title_out = title;
    return value;
}

QPushButton *POSScreen::create_pay_btn(QWidget *panel, const QString &caption, const QString &colour_value)
{
    auto *button = new QPushButton(caption, panel);
    button->setFixedHeight(45);
    button->setFont(main_font(11, true));
    // The colour is kept on the button because update_payment_buttons writes the whole style sheet
    // anew each time and needs it again.
    button->setProperty(kPayColourProperty, colour_value);
    connect(button, &QPushButton::clicked, this, [this, caption] { set_payment_method(caption); });
    return button;
}

void POSScreen::set_payment_method(const QString &method)
{
    selected_payment_method = method;
    update_payment_buttons();
}

// Redraws all three buttons, so the frame leaves the previous choice as it appears on the new one.
// The choice is matched against the button text; a caption that differs from the stored method
// name would never be framed.
void POSScreen::update_payment_buttons()
{
    for (QPushButton *button : {cash_btn, upi_btn, card_btn}) {
        const bool selected = button->text() == selected_payment_method;
        button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border-radius: 5px;"
                                             " font-size: 11pt; font-weight: bold; border: %2; }")
                                  .arg(button->property(kPayColourProperty).toString(),
                                       selected ? QStringLiteral("3px solid #2C3E50") : QStringLiteral("none")));
    }
}

// ---- catalogue ------------------------------------------------------------------------------

QPushButton *POSScreen::create_cat_btn(const QString &caption, std::optional<qint64> category_id)
{
    auto *button = new QPushButton(literal_caption(caption), category_layout->parentWidget());
    button->setFixedHeight(45);
    button->setCursor(Qt::PointingHandCursor);
    // An invalid QVariant stands for "All Items", which has no id. This keeps it apart from every
    // real id, zero included.
    button->setProperty(kCategoryIdProperty, category_id ? QVariant(*category_id) : QVariant());
    connect(button, &QPushButton::clicked, this, [this, button, category_id] { filter_category(category_id, button); });
    category_layout->addWidget(button);
    // Buttons are also created while the page is visible, and a child added then stays hidden
    // until it is shown.
    button->show();
    return button;
}

// Rebuilds the category bar from the store. It only settles which filter applies; the grid follows
// when load_products runs, so a caller reloading both has to call this one first.
void POSScreen::load_categories()
{
    discard_all(category_layout);
    // The old buttons are about to be deleted, so their pointers have to leave the list that
    // filter_category walks through.
    cat_buttons.clear();
    const std::vector<Category> categories = db.query<Category>().order_by(QStringLiteral("display_order")).all();

    // A chosen category keeps its filter across a reload; one that no longer exists
    // falls back to all products, so the grid is never filtered by an unseen button.
    bool chosen_exists = false;
    for (const Category &c : categories)
        chosen_exists = chosen_exists || (current_category_id && c.id == *current_category_id);
    if (!chosen_exists)
        current_category_id.reset();

    cat_buttons << create_cat_btn(QStringLiteral("All Items"), std::nullopt);
    for (const Category &c : categories)
        cat_buttons << create_cat_btn(c.name.value_or(QString()), c.id);
    for (QPushButton *button : cat_buttons) {
        const QVariant id = button->property(kCategoryIdProperty);
        // With category 3 chosen, only the button carrying id 3 is active; with none chosen, only
        // the button without a valid id is, which is "All Items".
        const bool active = current_category_id ? id.isValid() && id.toLongLong() == *current_category_id : !id.isValid();
        style_cat_btn(button, active);
    }
}

void POSScreen::style_cat_btn(QPushButton *button, bool active)
{
    const QString sizing = QStringLiteral("border-radius: 22px; padding: 0px 20px; font-weight: bold; font-size: 14px;");
    if (active) {
        button->setStyleSheet(looks::gradient_button(looks::Tone::Orange, looks::Place::Plain, false) +
                              QStringLiteral(" QPushButton { %1 }").arg(sizing));
    } else {
        button->setStyleSheet(QStringLiteral("QPushButton { background-color: white; color: %1; border: 1px solid #CCC; %2 }"
                                             " QPushButton:hover { border-color: %3; color: %3; }")
                                  .arg(looks::colour(COLORS.text_dark), sizing, looks::colour(COLORS.btn_primary)));
    }
}

// Switches the filter and highlights the clicked button before the products are read. The id has
// to be stored first, because load_products takes the filter from current_category_id.
void POSScreen::filter_category(std::optional<qint64> category_id, QPushButton *button)
{
    current_category_id = category_id;
    for (QPushButton *b : cat_buttons)
        style_cat_btn(b, b == button);
    guarded([this] { load_products(); });
}

// Shows the products that match the current category and search text. The cards come from
// kept_cards_ where possible: card_for moves each one that is still good into placed, what remains
// is hidden or dropped, and placed then becomes the new kept set. The grid itself is only touched
// at the end, in place_cards.
void POSScreen::load_products()
{
    const std::vector<Product> products = sale_products(db, current_category_id, current_search_query);
    const QString currency = get_currency_symbol();
    // Cards built with another symbol are of no use any more, so all are dropped and the lookups
    // below build new ones.
    if (currency != kept_cards_currency_) { // every card shows the symbol it was built with
        for (auto &entry : kept_cards_)
            discard(entry.second.card);
        kept_cards_.clear();
        kept_cards_currency_ = currency;
    }

    std::vector<ProductCard *> wanted;
    wanted.reserve(products.size());
    std::unordered_map<qint64, KeptCard> placed;
    for (const Product &product : products) {
        ProductCard *card = card_for(product, placed);
        wanted.push_back(card);
    }
    // Cards of products not in this result stay kept, hidden, for the next filter; after
    // an unfiltered read those left are of products gone or withdrawn from sale.
    const bool unfiltered = !current_category_id && current_search_query.isEmpty();
    // With 10 cards kept and a filter matching 4 of them unchanged, card_for has moved 4 to
    // placed, and the other 6 are hidden and join them, so all 10 stay available. Had the read
    // been unfiltered, the 6 would be discarded.
    for (auto &entry : kept_cards_) {
        if (unfiltered) {
            discard(entry.second.card);
        } else {
            entry.second.card->hide();
            // Moving out of the entry is fine here, because kept_cards_ is replaced as a whole
            // right after the loop.
            placed.insert(std::move(entry));
        }
    }
    kept_cards_ = std::move(placed);
    place_cards(wanted);
}

// Puts the cards into the grid in the given order, using the current number of columns. It serves
// both a new product list and a changed column count.
void POSScreen::place_cards(const std::vector<ProductCard *> &wanted)
{
    // Recorded before the early return below, so that fit_grid_columns has the latest list to lay
    // out again.
    placed_cards_.assign(wanted.begin(), wanted.end());
    // If the count matches and each card already sits in its cell, nothing is moved. This spares a
    // repeated load, as on each show of the page, a needless layout.
    bool same_places = product_grid->count() == static_cast<int>(wanted.size());
    for (int i = 0; same_places && i < static_cast<int>(wanted.size()); ++i) {
        const GridCell cell = grid_cell(i, grid_columns_);
        QLayoutItem *item = product_grid->itemAtPosition(cell.row, cell.column);
        same_places = item && item->widget() == wanted[i];
    }
    if (same_places)
        return;
    // Placed while the grid is hidden: Qt then lays the cards out once, when it is shown
    // again, instead of once for every card put in.
    QWidget *grid = product_grid->parentWidget();
    const bool shown = grid->isVisible();
    // Only a grid that was visible is hidden and shown again; when the page itself is not on
    // screen, the grid's state is left alone.
    if (shown)
        grid->hide();
    // This empties the layout without touching the cards, which remain children of the grid widget
    // and are added again below if wanted.
    while (QLayoutItem *item = product_grid->takeAt(0))
        delete item;
    for (int i = 0; i < static_cast<int>(wanted.size()); ++i) {
        const GridCell cell = grid_cell(i, grid_columns_);
        product_grid->addWidget(wanted[i], cell.row, cell.column);
        wanted[i]->show(); // counted by the grid's size at once, not after a queued show
    }
    if (shown)
        grid->show();
}

// Returns the card for one product and records it in placed. A kept card is reused only if the
// stored fields and the picture's stamp are both unchanged; otherwise it is discarded and a new
// one is built. Either way its old entry leaves kept_cards_, so load_products finds only unused
// cards there afterwards.
ProductCard *POSScreen::card_for(const Product &product, std::unordered_map<qint64, KeptCard> &placed)
{
    // The stamp is compared besides the product's fields, because a picture file can be replaced
    // under the same path without any change to the stored product.
    const QString stamp = file_stamp(product.image_path.value_or(QString()));
    const auto kept = kept_cards_.find(product.id);
    if (kept != kept_cards_.end()) {
        // Copied first, because the erase on the next line ends the life of the entry the iterator
        // points to.
        const KeptCard entry = kept->second;
        kept_cards_.erase(kept);
        if (entry.picture_stamp == stamp && Mapping<Product>::values(entry.card->product) == Mapping<Product>::values(product)) {
            placed.emplace(product.id, entry);
            return entry.card;
        }
        discard(entry.card); // the product changed since: built again below
    }
    auto *card = new ProductCard(product, product_grid->parentWidget());
    connect(card, &ProductCard::clicked, this, [this](const Product &p) { guarded([&] { add_to_cart(p); }); });
    placed.emplace(product.id, KeptCard{card, stamp});
    return card;
}

// The search text is kept as a member, so it goes on applying when the category changes or the
// page is shown again, together with the category filter.
void POSScreen::search_products(const QString &query)
{
    current_search_query = query;
    guarded([this] { load_products(); });
}

// Fills the customer list again and goes back to the walk-in entry, so a choice made before is
// lost. Callers that want another customer selected have to do it afterwards, as
// quick_add_customer does.
void POSScreen::load_customers()
{
    Session session = SessionLocal();
    const std::vector<Customer> customers = CustomerService::offered_list(session);
    session.close();
    customer_combo->clear();
    // The walk-in entry carries an invalid QVariant instead of an id; checkout and
    // chosen_customer_still_stored recognise it by that.
    customer_combo->addItem(QStringLiteral("Walk-in Customer"), QVariant());
    for (const Customer &c : customers)
        customer_combo->addItem(customer_entry_text(c), c.id);
    customer_combo->setCurrentIndex(0);
}

void POSScreen::quick_add_customer()
{
    if (!form_accepted<CustomerDialog>(this))
        return;
    // The new customer has to be in the list before it can be found and selected by id below.
    load_customers();
    Session session = SessionLocal();
    // The dialog's result is not used to learn the new id; the first customer in this id order is
    // taken to be the one just added.
    const std::optional<Customer> newest = session.query<Customer>().order_by(QStringLiteral("id"), true).first();
    session.close();
    if (!newest)
        return;
    // findData gives -1 if the reloaded list does not hold that customer, and the walk-in entry
    // then stays selected.
    const int index = customer_combo->findData(newest->id);
    if (index >= 0)
        customer_combo->setCurrentIndex(index);
}

void POSScreen::load_tables()
{
    // With no stored tables the combo stays empty and its index is -1, which checkout reads as an
    // order without a table.
    table_combo->clear();
    for (const RestaurantTable &t : db.query<RestaurantTable>().order_by(QStringLiteral("id")).all())
        table_combo->addItem(QStringLiteral("Table %1").arg(t.number.value_or(QString())), t.id);
    if (table_combo->count() > 0)
        table_combo->setCurrentIndex(0);
}

void POSScreen::select_order_type(QPushButton *button)
{
    // Exactly one type remains checked. Clicking "Delivery" while it is already on has just
    // switched it off, and this loop switches it on again.
    for (QPushButton *b : {dine_in_btn, take_away_btn, delivery_btn})
        b->setChecked(b == button);
    // The chosen table stays selected while disabled and is back in use on return to "Dine In";
    // checkout ignores it for the other types.
    table_combo->setEnabled(dine_in_btn->isChecked());
}

// ---- cart and totals ------------------------------------------------------------------------

QList<CartItemWidget *> POSScreen::cart_lines() const { return widgets_in<CartItemWidget>(cart_layout); }

// Lists the cards placed in the grid only; cards kept hidden for a later filter are not part of
// its layout.
QList<ProductCard *> POSScreen::product_cards() const { return widgets_in<ProductCard>(product_grid); }

// Finds the line widget that belongs to a cart entry by its product id, or returns null.
CartItemWidget *POSScreen::find_cart_line(qint64 product_id) const
{
    for (CartItemWidget *line : cart_lines())
        if (line->item_id == product_id)
            return line;
    return nullptr;
}

// Adds one unit of a product, either to its existing entry and line or as a new pair of both. The
// stock limit is checked first, so a refused click changes neither the cart nor the totals.
void POSScreen::add_to_cart(const Product &product)
{
    const std::optional<double> limit = stock_limit_of(product);
    CartEntry *entry = cart.find(product.id);
    const int present = entry ? entry->qty : 0;
    // The check is made for the quantity after the click: with 2 in the cart it asks about 3. The
    // limit is dereferenced below, so a product without one must not count as exceeding it.
    if (exceeds_stock_limit(present + 1, limit)) {
        show_stock_limit_message(this, *limit);
        return;
    }
    if (entry) {
        entry->qty += 1;
        if (CartItemWidget *line = find_cart_line(product.id)) {
            // The cart entry and its line each hold a quantity, so the line is given the new one
            // and redrawn by hand.
            line->qty = entry->qty;
            line->update_display();
        }
    } else {
        // The line first: when it cannot be built (the store failing under the currency
        // symbol), the cart gains no entry that no line shows.
        auto *line = new CartItemWidget(product.id, product.name.value_or(QString()),
                                        product.selling_price.value_or(0.0), 1, limit, cart_layout->parentWidget());
        cart.insert(product.id, CartEntry{product, 1});
        connect(line, &CartItemWidget::qty_changed, this,
                [this](qint64 id, int qty) { guarded([&] { update_cart_qty(id, qty); }); });
        connect(line, &CartItemWidget::item_removed, this, [this](qint64 id) { guarded([&] { remove_from_cart(id); }); });
        cart_layout->addWidget(line);
        line->show();
    }
    calculate_totals();
}

// Answers a quantity change made on a cart line. Only the cart entry is written, not the line the
// signal came from; an id no longer in the cart just recomputes the totals.
void POSScreen::update_cart_qty(qint64 product_id, int qty)
{
    if (CartEntry *entry = cart.find(product_id))
        entry->qty = qty;
    calculate_totals();
}

void POSScreen::remove_from_cart(qint64 product_id)
{
    if (cart.remove(product_id)) {
        if (CartItemWidget *line = find_cart_line(product_id)) {
            // The line leaves the layout now, so cart_lines no longer finds it, but it is deleted
            // later because it may be the sender of the signal being handled.
            cart_layout->removeWidget(line);
            discard(line);
        }
    }
    calculate_totals();
}

// Empties the cart, its lines and the kitchen note. Discount, customer, table, order type and
// payment method are not reset and carry over to the next order.
void POSScreen::clear_cart()
{
    cart.clear();
    discard_all(cart_layout);
    kitchen_note_input->clear();
    calculate_totals();
}

// Recomputes the figures from the cart, the discount text and the tax rate, and writes them to the
// labels. Whatever changes one of these three has to call this afterwards, or the display falls
// behind.
void POSScreen::calculate_totals()
{
    const CartTotals totals = compute_cart_totals(cart, discount_input->text(), gst_percentage);
    gst_title_label->setText(gst_title(gst_percentage));
    subtotal_label->setText(money_text(totals.subtotal));
    discount_label->setText(money_text(totals.discount));
    tax_label->setText(money_text(totals.tax));
    total_label->setText(money_text(totals.grand_total));
}

// "Dine In" is the fallback, so the result is a valid type whatever the buttons show. Its text is
// stored with the order and compared in checkout.
QString POSScreen::get_order_type() const
{
    if (take_away_btn->isChecked())
        return vocab::kTakeAway;
    if (delivery_btn->isChecked())
        return vocab::kDelivery;
    return vocab::kDineIn;
}

// ---- checkout -------------------------------------------------------------------------------

void POSScreen::checkout()
{
    // Computed afresh from the same inputs as the displayed totals instead of being read back from
    // the labels, which hold formatted text.
    const CartTotals totals = compute_cart_totals(cart, discount_input->text(), gst_percentage);
    if (const std::optional<CheckoutRefusal> refusal = checkout_refusal(cart, totals)) {
        show_message(this, QMessageBox::Warning, refusal->title, refusal->text);
        return;
    }

    // Checked before the payment dialog opens, so that no money is taken for an order whose
    // customer has to be chosen again.
    if (!chosen_customer_still_stored())
        return;

    Payments payments;
    {
        PaymentDialog dialog(this, totals.grand_total, selected_payment_method);
        // Leaving without confirmation ends the checkout with nothing stored and the cart as it
        // was.
        if (dialog.exec() != QDialog::Accepted || !dialog.is_confirmed)
            return;
        payments = dialog.payments;
    }

    // The table is passed on only for "Dine In"; for the other types it stays empty even though
    // the disabled combo still has a selection.
    std::optional<qint64> table_id;
    if (get_order_type() == vocab::kDineIn && table_combo->currentIndex() >= 0)
        table_id = table_combo->currentData().toLongLong();
    ReceiptCustomer customer;
    if (customer_combo->currentData().isValid()) {
        customer.id = customer_combo->currentData().toLongLong();
        customer.name = customer_combo->currentText();
    }

    const auto [order, error] = OrderService::create_order(1, get_order_type(), table_id, customer.id, cart, totals.subtotal,
                                                           totals.tax, totals.discount, totals.grand_total, payments,
                                                           kitchen_note_input->text().trimmed());
    // When the order could not be saved, the cart and the form stay as they are, so the operator
    // can try again.
    if (!order) {
        show_message(this, QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Failed to save order: %1").arg(error));
        return;
    }

    // The sale is stored: a receipt that cannot be made is reported, and the sale still
    // completes. An unreadable shop name falls back to the default heading, unreadable
    // printing settings to the viewer alone.
    QString shop_name = kDefaultShopName;
    std::optional<ReceiptHeading> heading;
    printing::PrintSettings print_settings;
    std::vector<printing::PrintRequest> tickets;
    QStringList warnings;
    // The reads run in order and each result is kept as it arrives: if the heading fails, the shop
    // name is already set, while the print settings keep their defaults and no tickets are made.
    try {
        Session session = SessionLocal();
        shop_name = read_shop_name(session);
        heading = tax_invoice::read_heading(session);
        print_settings = printing::load_print_settings(session);
        tickets = printing::sale_ticket_requests(session, *order, print_settings);
    } catch (const std::exception &e) {
        // A kitchen printer is known here only if the settings were read, so the failure came
        // while the tickets were being made and the operator is told that the kitchen gets none.
        if (!print_settings.kitchen_printer.isEmpty())
            warnings << printing::failure_warning(printing::PrintRequest::Kind::KitchenTicket, print_settings.kitchen_printer,
                                                  QString::fromUtf8(e.what()));
    }
    const QString invoice = order->invoice_no.value_or(QString());
    QStringList success{QStringLiteral("Order %1 completed successfully!").arg(invoice)};
    printing::PrintReport report;
    try {
        ReceiptRecord record = build_receipt_record(*order, cart, totals, shop_name, customer, payments);
        record.heading = heading;
        // The tickets go along with the receipt here. The catch below delivers them on its own,
        // for when the receipt fails.
        report = print_receipt_file(record, shop_name, print_settings, paid_in_cash(payments), tickets).report;
    } catch (const std::exception &e) {
        show_message(this, QMessageBox::Warning, QStringLiteral("Print Error"),
                     QStringLiteral("Failed to generate receipt: %1").arg(QString::fromUtf8(e.what())));
        report = printing::deliver(tickets); // the kitchen still gets the sale
    }
    success << report.notes;
    warnings << report.warnings;
    // Problems are shown one by one before the success message. The cart is emptied last, since
    // the receipt is built from it.
    for (const QString &warning : warnings)
        show_message(this, QMessageBox::Warning, QStringLiteral("Print Error"), warning);
    show_message(this, QMessageBox::Information, QStringLiteral("Success"), success.join(QLatin1Char('\n')));
    clear_cart();
}

// Tells whether the selected customer is still stored as the combo shows it. If not, it warns,
// reloads the list and returns false, which stops the checkout; the reload leaves the walk-in
// entry selected, so the operator has to choose again.
bool POSScreen::chosen_customer_still_stored()
{
    const QVariant id = customer_combo->currentData();
    if (!id.isValid())
        return true; // the walk-in entry
    bool same = false;
    {
        Session session = SessionLocal();
        // The displayed text is compared as well as the id, because it is also printed as the
        // customer's name on the receipt.
        same = CustomerService::still_reads_as(session, id.toLongLong(), customer_combo->currentText());
    }
    if (same)
        return true;
    show_message(this, QMessageBox::Warning, QStringLiteral("Error"),
                 QStringLiteral("This customer was changed or deleted; choose again."));
    load_customers();
    return false;
}

// ---- lifecycle ------------------------------------------------------------------------------

void POSScreen::reopen_session_if_closed()
{
    // closeEvent closes the session while the page object lives on, so a page shown again needs a
    // new one. If that fails, the message is shown and the loads that follow report their own
    // errors.
    if (!db.is_open())
        guarded([this] { db = SessionLocal(); });
}

// Brings the page up to date on each show. The session comes first because the reads need it, the
// tax rate before the totals that use it, and the categories before the products because they may
// reset the filter. Customers and tables are not reloaded, so those selections survive.
void POSScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    reopen_session_if_closed();
    reload_gst_percentage();
    guarded([this] { calculate_totals(); });
    guarded([this] { load_categories(); });
    guarded([this] { load_products(); });
}

void POSScreen::closeEvent(QCloseEvent *event)
{
    db.close();
    QWidget::closeEvent(event);
}

void POSScreen::fit_grid_columns()
{
    // Measured as if the vertical scroll bar were shown, so that its coming and going
    // never changes the count back and forth.
    const int width = product_area_->width() - product_area_->verticalScrollBar()->sizeHint().width();
    const int columns = grid_columns_fitting(width, ProductCard::kWidth, product_grid->spacing());
    // A resize that does not change the column count ends here, so dragging the window does not
    // lay out the grid at every step.
    if (columns == grid_columns_)
        return;
    grid_columns_ = columns;
    std::vector<ProductCard *> cards; // a card discarded by a failed rebuild is gone, or about to go
    // The QPointer turns null once a card is deleted, and a discarded card still awaiting deletion
    // is hidden. isHidden is asked instead of isVisible, because cards on a page that is not on
    // screen are not visible either but still belong in the grid.
    for (const QPointer<ProductCard> &card : placed_cards_)
        if (card && !card->isHidden())
            cards.push_back(card);
    place_cards(cards);
}

// The resize is only observed: the event goes on to the base class, so the scroll area still
// handles it.
bool POSScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == product_area_ && event->type() == QEvent::Resize)
        fit_grid_columns();
    return QWidget::eventFilter(watched, event);
}

// Runs a piece of work and shows a message for an exception it throws, returning false in that
// case. Whatever the work changed before failing is not undone, so callers order their steps with
// that in mind.
bool POSScreen::guarded(const std::function<void()> &load)
{
    try {
        load();
        return true;
    } catch (const DatabaseError &e) {
        show_database_error(this, e);
    } catch (const std::exception &e) {
        // Only store work runs here; anything else it throws is reported the same way.
        show_database_error(this, DatabaseError(e.what()));
    }
    return false;
}
