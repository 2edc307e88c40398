#include "ui/widgets/product_card.h"

#include "services/product_image.h"
#include "ui/drop_shadow.h"
#include "ui/shared_look.h"
#include "ui/text_label.h"
#include "utils/constants.h"
#include "utils/format.h"
#include "utils/settings_manager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

constexpr const char *kLookKind = "product_card";
constexpr const char *kCardName = "Card"; // the object name the looks and shadows go by
constexpr int kPictureWidth = 140;
constexpr int kPictureHeight = 120;
constexpr double kShadowBlur = 15;
constexpr int kShadowAlpha = 30;
constexpr double kShadowDown = 5;

// A label of the card; its looks come from the cards' style sheet, by its object name.
QLabel *plain_label(const QString &text, int points, const QString &object_name, QWidget *parent)
{
    auto *label = text_label(text, parent);
    label->setObjectName(object_name);
    label->setFont(main_font(points, true));
    return label;
}

} // namespace

QString ProductCard::style_sheet()
{
    // Labels have no border and a transparent background, so the card's own look shows
    // through; the stock badge turns to the danger colour when the stock is low. Made
    // once: every card of a grid asks for it.
    static const QString sheet = QStringLiteral("#Card { background-color: %1; border-radius: 15px; border: 1px solid #E0E0E0; }\n"
                          "#Card:hover { border: 2px solid %2; background-color: #FFF8F3; }\n"
                          "#Card > QLabel { color: %3; border: none; background: transparent; }\n"
                          "#Card > QLabel#stock { color: #7F8C8D; }\n"
                          "#Card > QLabel#stock[low=\"true\"] { color: %4; }\n"
                          "#Card > QLabel#picture { background-color: #F0F0F0; border-radius: 5px; color: #AAAAAA; }")
        .arg(QString::fromLatin1(COLORS.card_bg), QString::fromLatin1(COLORS.btn_primary),
             QString::fromLatin1(COLORS.text_dark), QString::fromLatin1(COLORS.btn_danger));
    return sheet;
}

void ProductCard::host_cards(QWidget *host)
{
    host_shared_look(host, kLookKind, style_sheet());
    new ChildShadows(host, QString::fromLatin1(kCardName), kShadowBlur, kShadowAlpha, kShadowDown);
}

ProductCard::ProductCard(const Product &product_record, QWidget *parent) : QWidget(parent), product(product_record)
{
    const QString name = product.name.value_or(QString());

    setObjectName(QString::fromLatin1(kCardName));
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_Hover);
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(name);
    if (!has_shared_look(parent, kLookKind)) { // a card on its own carries its look itself
        setStyleSheet(style_sheet());
        set_shadowed(true);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(5);

    auto *picture = text_label(QString(), this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setFixedHeight(kPictureHeight);
    picture->setAlignment(Qt::AlignCenter);
    // Decoded at the size shown: a camera-sized photo would pass the decoder's memory limit.
    const QPixmap pixmap = QPixmap::fromImage(
        ProductImage::scaled(product.image_path.value_or(QString()), kPictureWidth, kPictureHeight));
    if (pixmap.isNull())
        picture->setText(QStringLiteral("No Image"));
    else
        picture->setPixmap(pixmap);
    layout->addWidget(picture);

    auto *name_label = plain_label(name, 10, QStringLiteral("name"), this);
    name_label->setWordWrap(true);
    name_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    name_label->setFixedHeight(35);
    layout->addWidget(name_label);

    auto *bottom = new QHBoxLayout();
    bottom->setContentsMargins(0, 0, 0, 0);
    const QString price_text = get_currency_symbol() + fmt::money(product.selling_price.value_or(0.0));
    auto *price = plain_label(price_text, 11, QStringLiteral("price"), this);
    bottom->addWidget(price);

    if (product.track_inventory.value_or(false)) {
        const double stock = product.current_stock.value_or(0.0);
        const double minimum = product.minimum_stock.value_or(0.0);
        auto *badge = plain_label(QStringLiteral("Stock: %1").arg(fmt::general(stock)), 9, QStringLiteral("stock"), this);
        badge->setProperty("low", stock <= minimum); // at the minimum counts as low
        badge->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        bottom->addWidget(badge);
    }
    layout->addLayout(bottom);

    setAccessibleDescription(price_text);
}

void ProductCard::set_shadowed(bool on)
{
    if (on && !graphicsEffect())
        add_drop_shadow(this, kShadowBlur, kShadowAlpha, kShadowDown);
    else if (!on && graphicsEffect())
        setGraphicsEffect(nullptr); // deletes the effect
}

bool ProductCard::hasHeightForWidth() const { return false; }

void ProductCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        Q_EMIT clicked(product);
        return;
    }
    QWidget::mousePressEvent(event);
}
