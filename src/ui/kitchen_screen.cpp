#include "ui/kitchen_screen.h"

#include "ui/text_label.h"

#include "ui/drop_shadow.h"
#include "database/db.h"
#include "services/kitchen_card.h"
#include "services/kitchen_service.h"
#include "ui/database_error_box.h"
#include "ui/page_header.h"
#include "utils/constants.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <unordered_map>
#include <vector>

namespace {

QWidget *order_lines(const KitchenCard &card, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("Lines"));
    area->setFrameShape(QFrame::NoFrame);
    area->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(area);
    content->setObjectName(QStringLiteral("LineList"));
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    rows->setAlignment(Qt::AlignTop);
    QFont note_font(QString::fromLatin1(FONTS.main));
    note_font.setPixelSize(11);
    note_font.setItalic(true);
    for (const KitchenCard::Line &line : card.lines) {
        // Product names are stored text: escaped so that they never read as markup.
        auto *text = new QLabel(QStringLiteral("<b>%1</b> %2").arg(line.quantity.toHtmlEscaped(), line.product_name.toHtmlEscaped()),
                                content);
        text->setObjectName(QStringLiteral("Line"));
        text->setTextFormat(Qt::RichText);
        text->setFont(main_font(12, false));
        text->setWordWrap(true);
        rows->addWidget(text);
        if (line.note) {
            QLabel *note = text_label(*line.note, content);
            note->setObjectName(QStringLiteral("Note"));
            note->setFont(note_font);
            note->setWordWrap(true);
            rows->addWidget(note);
        }
    }
    // The lines keep their natural size; they are not widened to the card.
    area->setWidgetResizable(false);
    content->adjustSize();
    area->setWidget(content);
    return area;
}

// The looks of every order card, one style sheet for the whole card area: the card's
// border by status and the badge's colours by order type are chosen by properties.
QString order_card_sheet()
{
    const QString card_bg = QString::fromLatin1(COLORS.card_bg);
    const QString text_dark = QString::fromLatin1(COLORS.text_dark);
    KitchenCard sample;
    QString sheet;
    sample.status = vocab::kNew;
    sheet += QStringLiteral("QFrame#OrderCard { background-color: %1; border-radius: 15px; border: 2px solid %2; }\n")
                 .arg(card_bg, sample.border_color());
    sample.status = vocab::kPreparing;
    sheet += QStringLiteral("QFrame#OrderCard[status=\"%1\"] { border: 2px solid %2; }\n").arg(vocab::kPreparing, sample.border_color());
    sheet += QStringLiteral("QFrame#OrderCard QLabel { border: none; background: transparent; color: %1; }\n").arg(text_dark);
    for (const QString &type : {QString(), vocab::kTakeAway, vocab::kDelivery}) {
        sample.order_type = type;
        const KitchenCard::BadgeColors colors = sample.badge_colors();
        const QString selector = type.isEmpty() ? QStringLiteral("QFrame#OrderCard QLabel#Badge")
                                                : QStringLiteral("QFrame#OrderCard QLabel#Badge[orderType=\"%1\"]").arg(type);
        sheet += QStringLiteral("%1 { background-color: %2; color: %3; border-radius: 10px; padding: 4px 12px; }\n")
                     .arg(selector, colors.background, colors.text);
    }
    sheet += QStringLiteral("QFrame#OrderCard QLabel#TableLine { color: #7F8C8D; margin-bottom: 5px; }\n"
                            "QFrame#OrderCard QScrollArea#Lines { border: none; background: transparent; }\n"
                            // Over the card's white, whatever background the page around it gives.
                            "QFrame#OrderCard QWidget#LineList { background: transparent; }\n"
                            "QFrame#OrderCard QLabel#Line { border-bottom: 1px solid #F0F0F0; padding-bottom: 5px; }\n");
    sheet += QStringLiteral("QFrame#OrderCard QLabel#Note { color: %1; }\n").arg(QString::fromLatin1(COLORS.btn_danger));
    sheet += looks::gradient_button(looks::Tone::Orange, looks::Place::Header, true,
                                    QStringLiteral("QFrame#OrderCard QPushButton[status=\"New\"]")) + QLatin1Char('\n');
    sheet += looks::gradient_button(looks::Tone::Green, looks::Place::Header, true,
                                    QStringLiteral("QFrame#OrderCard QPushButton[status=\"Preparing\"]"));
    return sheet;
}

} // namespace

KitchenScreen::KitchenScreen(QWidget *parent) : QWidget(parent)
{
    setup_ui();
    timer_ = new QTimer(this);
    timer_->setInterval(kRefreshIntervalMs);
    connect(timer_, &QTimer::timeout, this, &KitchenScreen::on_timer_tick);
    timer_->start();
}

void KitchenScreen::setup_ui()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);

    QPushButton *refresh = nullptr;
    layout->addLayout(page_header(this, QStringLiteral("Kitchen Display System"), &refresh));
    connect(refresh, &QPushButton::clicked, this, &KitchenScreen::load_orders);

    card_area_ = new QScrollArea(this);
    card_area_->setFrameShape(QFrame::NoFrame);
    card_area_->setWidgetResizable(true);
    card_area_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    card_area_->viewport()->setAutoFillBackground(false);
    cards_ = new QWidget(card_area_);
    cards_->setAutoFillBackground(false);
    cards_->setStyleSheet(order_card_sheet());
    grid_layout_ = new QGridLayout(cards_);
    grid_layout_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    card_area_->setWidget(cards_);
    layout->addWidget(card_area_);
}

void KitchenScreen::showEvent(QShowEvent *event)
{
    load_orders();
    QWidget::showEvent(event);
}

void KitchenScreen::on_timer_tick()
{
    // Showing the page reloads it anyway, so a hidden page need not be rebuilt.
    if (isVisible())
        load_orders();
}

void KitchenScreen::load_orders()
{
    if (reporting_)
        return;
    try {
        rebuild_cards();
    } catch (const DatabaseError &error) {
        report(error);
    }
}

void KitchenScreen::update_order_status(qint64 order_id, const QString &current_status)
{
    if (reporting_)
        return;
    try {
        KitchenService::advance_order_status(order_id, current_status);
        rebuild_cards();
    } catch (const DatabaseError &error) {
        report(error);
    }
}

void KitchenScreen::rebuild_cards()
{
    // Everything is read before any card changes: a failed read leaves the display as it was.
    std::vector<KitchenCard> contents;
    {
        Session session = SessionLocal();
        contents = KitchenCard::build_all(session, KitchenService::open_orders(session));
    }

    std::unordered_map<qint64, ShownCard> previous;
    for (ShownCard &card : shown_)
        previous.emplace(card.content.order_id, std::move(card));
    std::vector<ShownCard> next;
    next.reserve(contents.size());
    bool same_places = contents.size() == shown_.size();
    for (size_t i = 0; i < contents.size(); ++i) {
        KitchenCard &content = contents[i];
        const auto kept = previous.find(content.order_id);
        if (kept != previous.end() && kept->second.content == content) {
            const QLayoutItem *placed = grid_layout_->itemAtPosition(int(i) / kCardsPerRow, int(i) % kCardsPerRow);
            same_places = same_places && placed && placed->widget() == kept->second.widget;
            next.push_back(std::move(kept->second));
            previous.erase(kept);
        } else {
            same_places = false;
            QWidget *widget = card_widget(content);
            next.push_back({std::move(content), widget});
        }
    }
    shown_ = std::move(next);
    if (same_places)
        return; // nothing changed: nothing to build, move or remove

    // A cook scrolled down the rows stays where they were across the rebuild.
    const int kept_vertical = card_area_->verticalScrollBar()->value();
    const int kept_horizontal = card_area_->horizontalScrollBar()->value();
    while (QLayoutItem *item = grid_layout_->takeAt(0))
        delete item;
    for (auto &gone : previous) {
        // The pressed button may sit on this card and still be inside its click:
        // destroyed once control is back in the event loop.
        gone.second.widget->hide();
        gone.second.widget->deleteLater();
    }
    for (int i = 0; i < static_cast<int>(shown_.size()); ++i) {
        grid_layout_->addWidget(shown_[i].widget, i / kCardsPerRow, i % kCardsPerRow);
        shown_[i].widget->show();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    card_area_->verticalScrollBar()->setValue(kept_vertical);
    card_area_->horizontalScrollBar()->setValue(kept_horizontal);
}

QWidget *KitchenScreen::create_order_card(const Order &order, Session &db) { return card_widget(KitchenCard::build(db, order)); }

QWidget *KitchenScreen::card_widget(const KitchenCard &content)
{
    auto *card = new QFrame(cards_);
    card->setObjectName(QStringLiteral("OrderCard"));
    card->setProperty("status", content.status);
    card->setFixedSize(300, 350);
    add_drop_shadow(card, 20, 40, 8);

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout();
    QLabel *title = text_label(content.title, card);
    title->setFont(main_font(14, true));
    header->addWidget(title);
    header->addStretch();
    QLabel *badge = text_label(content.order_type, card);
    badge->setObjectName(QStringLiteral("Badge"));
    badge->setProperty("orderType", content.order_type);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(main_font(10, true));
    header->addWidget(badge, 0, Qt::AlignRight);
    layout->addLayout(header);

    if (content.table_line) {
        QLabel *table = text_label(*content.table_line, card);
        table->setObjectName(QStringLiteral("TableLine"));
        table->setFont(main_font(11, true));
        layout->addWidget(table);
    }

    layout->addWidget(order_lines(content, card), 1);

    if (const std::optional<QString> action = content.action_text()) {
        auto *button = new QPushButton(*action, card);
        button->setAccessibleDescription(QStringLiteral("%1 %2").arg(*action, content.title.mid(1))); // the invoice number
        button->setFixedHeight(45);
        button->setCursor(Qt::PointingHandCursor);
        button->setProperty("status", content.status); // its colours, from the card area's sheet
        const qint64 order_id = content.order_id;
        const QString built_with = content.status;
        connect(button, &QPushButton::clicked, this, [this, order_id, built_with]() { update_order_status(order_id, built_with); });
        layout->addWidget(button);
    }
    return card;
}

void KitchenScreen::report(const DatabaseError &error)
{
    reporting_ = true;
    show_database_error(this, error);
    reporting_ = false;
}

#include "moc_kitchen_screen.cpp"
