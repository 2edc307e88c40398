#include "ui/kitchen_screen.h"

#include "ui/text_label.h"

#include "ui/drop_shadow.h"
#include "database/change_watcher.h"
#include "database/db.h"
#include "services/kitchen_card.h"
#include "services/kitchen_service.h"
#include "services/kitchen_stations.h"
#include "ui/database_error_box.h"
#include "ui/kitchen_recall_dialog.h"
#include "ui/page_header.h"
#include "utils/clock.h"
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
#include <QScroller>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <QStyle>

#include <chrono>
#include <unordered_map>
#include <vector>

namespace {

// The kitchen window's sizes: a finger, not a pointer, presses its buttons.
constexpr int kTouchButtonHeight = 56;
constexpr QSize kCardSize(300, 350);
constexpr QSize kTouchCardSize(340, 440);

qint64 steady_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QString age_name(KitchenCard::Age age)
{
    switch (age) {
    case KitchenCard::Age::Warn:
        return QStringLiteral("warn");
    case KitchenCard::Age::Late:
        return QStringLiteral("late");
    case KitchenCard::Age::Fresh:
        break;
    }
    return QStringLiteral("fresh");
}

// A property that a style sheet rule selects on, set again and the look redone.
void set_look(QWidget *widget, const char *name, const QVariant &value)
{
    widget->setProperty(name, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

QLabel *note_label(const QString &text, const QString &object_name, const QFont &font, int width, QWidget *parent)
{
    // Typed text, never markup; wrapped at the card's width, long words included.
    QLabel *label = text_label(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(object_name);
    label->setFont(font);
    label->setWordWrap(true);
    label->setFixedWidth(width);
    return label;
}

QWidget *order_lines(const KitchenCard &card, int width, QWidget *parent)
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
    if (card.order_note) {
        QFont order_note_font(QString::fromLatin1(FONTS.main));
        order_note_font.setPixelSize(14);
        order_note_font.setBold(true);
        rows->addWidget(note_label(KitchenCard::wrappable(*card.order_note), QStringLiteral("OrderNote"), order_note_font,
                                   width, content));
    }
    const auto add_line = [&](const KitchenCard::Line &line) {
        // Product names are stored text: escaped so that they never read as markup.
        auto *text = new QLabel(QStringLiteral("<b>%1</b> %2").arg(line.quantity.toHtmlEscaped(), line.product_name.toHtmlEscaped()),
                                content);
        text->setObjectName(QStringLiteral("Line"));
        text->setTextFormat(Qt::RichText);
        text->setFont(main_font(12, false));
        text->setWordWrap(true);
        rows->addWidget(text);
        if (line.note)
            rows->addWidget(note_label(KitchenCard::wrappable(*line.note), QStringLiteral("Note"), note_font, width, content));
    };
    if (card.parts.empty()) {
        for (const KitchenCard::Line &line : card.lines)
            add_line(line);
    } else {
        // The whole kitchen sees each station's part under its state, then the lines of
        // no station, which it prepares itself.
        for (const KitchenCard::Part &part : card.parts) {
            QLabel *head = text_label(part.text(), content);
            head->setObjectName(QStringLiteral("Part"));
            head->setProperty("ready", part.ready);
            head->setFont(main_font(11, true));
            rows->addWidget(head);
            for (const KitchenCard::Line &line : card.lines)
                if (line.station == part.station)
                    add_line(line);
        }
        for (const KitchenCard::Line &line : card.lines)
            if (line.station.isEmpty())
                add_line(line);
    }
    // The lines are as wide as the card: they wrap, and scroll only up and down.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    // A new order is marked for a few seconds; the age turns amber, then red; the
    // operator's note stands out on yellow; a station's part shows its state.
    sheet += QStringLiteral("QFrame#OrderCard QFrame#FreshMark { background-color: #3498DB; border: none; border-radius: 3px; }\n"
                            "QFrame#OrderCard QLabel#Age { color: #7F8C8D; border-radius: 8px; padding: 2px 8px; }\n"
                            "QFrame#OrderCard QLabel#Age[age=\"warn\"] { background-color: #F39C12; color: white; }\n"
                            "QFrame#OrderCard QLabel#Age[age=\"late\"] { background-color: #E74C3C; color: white; }\n"
                            "QFrame#OrderCard QLabel#OrderNote { background-color: #FFF3CD; color: #7A5A00; "
                            "border: 1px solid #F1C40F; border-radius: 5px; padding: 4px; }\n"
                            "QFrame#OrderCard QLabel#Part { color: #7F8C8D; }\n"
                            "QFrame#OrderCard QLabel#Part[ready=\"true\"] { color: #27AE60; }\n");
    sheet += looks::gradient_button(looks::Tone::Orange, looks::Place::Header, true,
                                    QStringLiteral("QFrame#OrderCard QPushButton[status=\"New\"]")) + QLatin1Char('\n');
    sheet += looks::gradient_button(looks::Tone::Green, looks::Place::Header, true,
                                    QStringLiteral("QFrame#OrderCard QPushButton[status=\"Preparing\"]"));
    return sheet;
}

} // namespace

KitchenScreen::KitchenScreen(QWidget *parent, KitchenView view)
    : QWidget(parent), view_(std::move(view)), watcher_(ChangeWatcher::create())
{
    setup_ui();
    // The reload every 10 seconds stays as a safety net under the check twice a second.
    timer_ = new QTimer(this);
    timer_->setInterval(kRefreshIntervalMs);
    connect(timer_, &QTimer::timeout, this, &KitchenScreen::on_timer_tick);
    timer_->start();
    poll_timer_ = new QTimer(this);
    poll_timer_->setInterval(kPollIntervalMs);
    connect(poll_timer_, &QTimer::timeout, this, &KitchenScreen::on_poll);
    poll_timer_->start();
}

KitchenScreen::~KitchenScreen() = default;

void KitchenScreen::setup_ui()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);

    QPushButton *refresh = nullptr;
    const QString title = view_.station.isEmpty() ? QStringLiteral("Kitchen Display System")
                                                  : QStringLiteral("Kitchen Display System: %1").arg(view_.station);
    QHBoxLayout *header = page_header(this, title, &refresh);
    connect(refresh, &QPushButton::clicked, this, &KitchenScreen::load_orders);
    auto *recall = new QPushButton(QStringLiteral("Recall"), this);
    recall->setFixedSize(120, 45);
    recall->setCursor(Qt::PointingHandCursor);
    recall->setStyleSheet(looks::gradient_button(looks::Tone::Blue, looks::Place::Header));
    connect(recall, &QPushButton::clicked, this, &KitchenScreen::recall_order);
    header->insertWidget(header->count() - 1, recall);
    if (view_.touch) {
        refresh->setFixedHeight(kTouchButtonHeight);
        recall->setFixedHeight(kTouchButtonHeight);
    }
    layout->addLayout(header);
    header_ = header;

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
    if (view_.touch)
        QScroller::grabGesture(card_area_->viewport(), QScroller::LeftMouseButtonGesture); // a finger drags the rows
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

void KitchenScreen::on_poll()
{
    // One cheap question to the store twice a second; a reload only when someone committed.
    if (watcher_->poll() && isVisible()) {
        load_orders();
        return;
    }
    refresh_marks();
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
        // At a station, "Mark Ready" finishes only that station's part.
        if (!view_.station.isEmpty() && current_status == vocab::kPreparing)
            KitchenStations::mark_station_ready(order_id, view_.station, current_status);
        else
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
        contents = KitchenCard::build_all(session, KitchenService::open_orders(session), view_.station);
        times_ = KitchenTimes::load(session);
    }
    const Timestamp now = Clock::now_utc();
    const qint64 fresh_until = loaded_once_ ? steady_ms() + kFreshMarkMs : 0;
    int arrived = 0;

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
            const int per_row = std::max(1, view_.cards_per_row);
            const QLayoutItem *placed = grid_layout_->itemAtPosition(int(i) / per_row, int(i) % per_row);
            same_places = same_places && placed && placed->widget() == kept->second.widget;
            next.push_back(std::move(kept->second));
            previous.erase(kept);
        } else {
            same_places = false;
            ShownCard card;
            card.widget = card_widget(content, &card.age_label);
            if (kept != previous.end()) {
                card.fresh_until_ms = kept->second.fresh_until_ms; // rebuilt, but still as new as it was
            } else if (fresh_until) {
                card.fresh_until_ms = fresh_until;
                ++arrived;
            }
            card.content = std::move(content);
            next.push_back(std::move(card));
        }
    }
    shown_ = std::move(next);
    loaded_once_ = true;
    for (ShownCard &card : shown_) {
        show_age(card, now);
        if (card.fresh_until_ms)
            card.widget->findChild<QFrame *>(QStringLiteral("FreshMark"))->show();
    }
    if (arrived)
        Q_EMIT orders_arrived(arrived);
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
    const int per_row = std::max(1, view_.cards_per_row);
    for (int i = 0; i < static_cast<int>(shown_.size()); ++i) {
        grid_layout_->addWidget(shown_[i].widget, i / per_row, i % per_row);
        shown_[i].widget->show();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    card_area_->verticalScrollBar()->setValue(kept_vertical);
    card_area_->horizontalScrollBar()->setValue(kept_horizontal);
}

QWidget *KitchenScreen::create_order_card(const Order &order, Session &db)
{
    const KitchenCard content = KitchenCard::build(db, order);
    QLabel *age = nullptr;
    QWidget *card = card_widget(content, &age);
    age->setText(content.age_text(Clock::now_utc()));
    return card;
}

void KitchenScreen::show_age(ShownCard &card, Timestamp now)
{
    const QString text = card.content.age_text(now);
    if (text != card.age_shown) {
        card.age_label->setText(text);
        card.age_shown = text;
    }
    const KitchenCard::Age level = card.content.age(now, times_.warn_minutes, times_.late_minutes);
    if (level != card.age_level || !card.age_label->property("age").isValid()) {
        set_look(card.age_label, "age", age_name(level));
        card.age_level = level;
    }
}

void KitchenScreen::refresh_marks()
{
    // Between loads only the ages move on and the new-order marks run out: nothing is
    // read and no card is built.
    const Timestamp now = Clock::now_utc();
    const qint64 steady = steady_ms();
    for (ShownCard &card : shown_) {
        show_age(card, now);
        if (card.fresh_until_ms && steady >= card.fresh_until_ms) {
            card.fresh_until_ms = 0;
            card.widget->findChild<QFrame *>(QStringLiteral("FreshMark"))->hide();
        }
    }
}

QWidget *KitchenScreen::card_widget(const KitchenCard &content, QLabel **age_label)
{
    auto *card = new QFrame(cards_);
    card->setObjectName(QStringLiteral("OrderCard"));
    card->setProperty("status", content.status);
    const QSize size = view_.touch ? kTouchCardSize : kCardSize;
    card->setFixedSize(size);
    // The new-order mark: a blue bar along the top, over the card's margin, shown for the
    // first seconds of a card that arrived while the screen was open.
    auto *fresh = new QFrame(card);
    fresh->setObjectName(QStringLiteral("FreshMark"));
    fresh->setGeometry(15, 4, size.width() - 30, 7);
    fresh->hide();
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
    header_ = header;

    // The table (when there is one) and the order's age, filled in by show_age().
    auto *second_row = new QHBoxLayout();
    if (content.table_line) {
        QLabel *table = text_label(*content.table_line, card);
        table->setObjectName(QStringLiteral("TableLine"));
        table->setFont(main_font(11, true));
        second_row->addWidget(table);
    }
    second_row->addStretch();
    QLabel *age = text_label(QString(), card);
    age->setObjectName(QStringLiteral("Age"));
    age->setFont(main_font(11, true));
    second_row->addWidget(age, 0, Qt::AlignRight);
    *age_label = age;
    layout->addLayout(second_row);

    // Room for the vertical scroll bar beside the lines.
    layout->addWidget(order_lines(content, size.width() - 2 * 15 - 20, card), 1);

    if (const std::optional<QString> action = content.action_text()) {
        auto *button = new QPushButton(*action, card);
        button->setAccessibleDescription(QStringLiteral("%1 %2").arg(*action, content.title.mid(1))); // the invoice number
        button->setFixedHeight(view_.touch ? kTouchButtonHeight : 45);
        button->setCursor(Qt::PointingHandCursor);
        button->setProperty("status", content.status); // its colours, from the card area's sheet
        const qint64 order_id = content.order_id;
        const QString built_with = content.status;
        connect(button, &QPushButton::clicked, this, [this, order_id, built_with]() { update_order_status(order_id, built_with); });
        layout->addWidget(button);
    }
    return card;
}

void KitchenScreen::recall_order()
{
    if (reporting_)
        return;
    try {
        KitchenRecallDialog dialog(this, view_.station, view_.touch);
        if (dialog.exec() == QDialog::Accepted && dialog.chosen_order())
            KitchenStations::recall(*dialog.chosen_order(), view_.station);
        rebuild_cards();
    } catch (const DatabaseError &error) {
        report(error);
    }
}

void KitchenScreen::report(const DatabaseError &error)
{
    reporting_ = true;
    show_database_error(this, error);
    reporting_ = false;
}

#include "moc_kitchen_screen.cpp"
