#include "ui/widgets/cart_item.h"

#include "database/db.h"
#include "services/stock_limit.h"
#include "ui/message_boxes.h"
#include "ui/shared_look.h"
#include "ui/text_label.h"
#include "utils/constants.h"
#include "utils/format.h"
#include "utils/settings_manager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr const char *kLookKind = "cart_line";

QPushButton *step_button(const QString &text, const QString &description, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("step"));
    button->setFixedSize(25, 25);
    button->setAccessibleDescription(description);
    return button;
}

QLabel *line_label(const QString &text, int width, Qt::Alignment alignment, QWidget *parent)
{
    auto *label = text_label(text, parent);
    label->setFixedWidth(width);
    label->setAlignment(alignment);
    return label;
}

} // namespace

QString CartItemWidget::style_sheet()
{
    // Bound to the line and its own children only (">"), so that the stock alert, a
    // child window of the line, keeps its own look. Made once for every line.
    static const QString sheet = QStringLiteral("#CartItem { background: transparent; border-bottom: 1px solid #EEEEEE; color: %1; }\n"
                          "#CartItem > QLabel { background: transparent; border: none; color: %1; }\n"
                          "#CartItem > QPushButton#step { background-color: #F0F0F0; border: 1px solid #DDDDDD; "
                          "border-radius: 3px; font-weight: bold; }\n"
                          "#CartItem > QPushButton#step:hover { background-color: #E0E0E0; }\n"
                          "#CartItem > QPushButton#remove { color: %2; border: none; background: transparent; "
                          "font-family: \"Symbola\", \"%3\"; font-size: 16px; }\n"
                          "#CartItem > QPushButton#remove:hover { background-color: #FFE5E5; border-radius: 3px; }")
        .arg(QString::fromLatin1(COLORS.text_dark), QString::fromLatin1(COLORS.btn_danger), QString::fromLatin1(FONTS.main));
    return sheet;
}

void CartItemWidget::host_lines(QWidget *host) { host_shared_look(host, kLookKind, style_sheet()); }

CartItemWidget::CartItemWidget(qint64 item_id_, const QString &name, double price_, int qty_,
                               std::optional<double> max_qty_, QWidget *parent)
    : QWidget(parent), item_id(item_id_), price(price_), qty(qty_), max_qty(max_qty_)
{
    setObjectName(QStringLiteral("CartItem"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(50);
    setAccessibleName(name);
    apply_shared_look(this, parent, kLookKind, style_sheet());

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 5, 0, 5);

    auto *name_lbl = line_label(name, 120, Qt::AlignLeft | Qt::AlignVCenter, this);
    name_lbl->setObjectName(QStringLiteral("name"));
    name_lbl->setWordWrap(true);
    name_lbl->setFont(main_font(10));
    layout->addWidget(name_lbl);

    auto *qty_layout = new QHBoxLayout();
    qty_layout->setSpacing(5);
    minus_btn_ = step_button(QStringLiteral("-"), QStringLiteral("Decrease %1").arg(name), this);
    qty_lbl_ = line_label(QString(), 20, Qt::AlignCenter, this);
    qty_lbl_->setAccessibleName(QStringLiteral("Quantity of %1").arg(name));
    plus_btn_ = step_button(QStringLiteral("+"), QStringLiteral("Increase %1").arg(name), this);
    qty_layout->addWidget(minus_btn_);
    qty_layout->addWidget(qty_lbl_);
    qty_layout->addWidget(plus_btn_);
    layout->addLayout(qty_layout);

    total_lbl_ = line_label(QString(), 50, Qt::AlignRight | Qt::AlignVCenter, this);
    total_lbl_->setAccessibleName(QStringLiteral("Line total of %1").arg(name));
    layout->addWidget(total_lbl_);

    // The mark is drawn from Symbola, a monochrome symbol font, so that it takes the red
    // text colour; a colour emoji font would paint its own picture and ignore it.
    remove_btn_ = new QPushButton(QStringLiteral("\U0001F5D1"), this);
    remove_btn_->setObjectName(QStringLiteral("remove"));
    remove_btn_->setFixedSize(25, 25);
    remove_btn_->setAccessibleDescription(QStringLiteral("Remove %1").arg(name));
    layout->addWidget(remove_btn_);

    connect(minus_btn_, &QPushButton::clicked, this, &CartItemWidget::decrease_qty);
    connect(plus_btn_, &QPushButton::clicked, this, &CartItemWidget::increase_qty);
    connect(remove_btn_, &QPushButton::clicked, this, [this]() { Q_EMIT item_removed(item_id); });

    update_display();
}

void CartItemWidget::increase_qty()
{
    if (exceeds_stock_limit(qty + 1.0, max_qty)) {
        show_stock_limit_message(this, *max_qty);
        return;
    }
    ++qty;
    redraw_after_change();
    Q_EMIT qty_changed(item_id, qty);
}

void CartItemWidget::decrease_qty()
{
    if (qty <= 1)
        return;
    --qty;
    redraw_after_change();
    Q_EMIT qty_changed(item_id, qty);
}

void CartItemWidget::update_display()
{
    qty_lbl_->setText(QString::number(qty));
    total_lbl_->setText(get_currency_symbol() + fmt::whole_units(price * qty));
}

// A currency symbol that cannot be read (the store failing) must neither escape from the
// button's click nor keep the new quantity from the screen: the line keeps its previous
// total, and the screen, recomputing its totals with the same symbol, reports the failure.
void CartItemWidget::redraw_after_change()
{
    try {
        update_display();
    } catch (const DatabaseError &) {
    }
}
