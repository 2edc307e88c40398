#pragma once

#include "services/kitchen_card.h"
#include "services/kitchen_settings.h"

#include "database/models.h"

#include <QString>
#include <QWidget>

#include <memory>

class ChangeWatcher;
class DatabaseError;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QShowEvent;
class QTimer;
class Session;

// How a kitchen screen shows its orders: the till's page, or the kitchen's own window
// (bigger cards and buttons for a touch screen), of the whole kitchen or of one station.
struct KitchenView
{
    QString station;      // empty: the whole kitchen
    bool touch = false;   // the kitchen's own window
    int cards_per_row = 4;
};

// The "Kitchen Display System" page: one card per open order, oldest first, four to a
// row, each with the one button that moves its order a step on. It asks the store twice
// a second whether anything changed and reloads only then, and every 10 seconds anyway;
// a card whose order reads the same is kept as it is. Each card shows the order's age.
class KitchenScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRefreshIntervalMs = 10000;
    // Twice a second: a sale shows within a second of its commit, reload included.
    static constexpr int kPollIntervalMs = 500;
    static constexpr int kFreshMarkMs = 5000;
    static constexpr int kCardsPerRow = 4;

    explicit KitchenScreen(QWidget *parent = nullptr, KitchenView view = {});
    ~KitchenScreen() override;

    QGridLayout *grid_layout() const { return grid_layout_; }
    QTimer *timer() const { return timer_; }
    QTimer *poll_timer() const { return poll_timer_; }
    QScrollArea *card_area() const { return card_area_; }
    const KitchenView &view() const { return view_; }
    // The header row (title, "Recall", "Refresh"): a window that holds the page may add to it.
    QHBoxLayout *header() const { return header_; }

    // Builds the card of one order, reading its table, lines and products through `db`.
    // The card is a child of the grid's content widget, not yet placed in the grid.
    QWidget *create_order_card(const Order &order, Session &db);

public Q_SLOTS:
    void load_orders();
    // One step on from the status the card was built with, then a reload. When the order
    // moved on or was voided elsewhere meanwhile nothing is written, and the reload shows
    // the card as it stands now (or takes it away).
    void update_order_status(qint64 order_id, const QString &current_status);
    // Lists the orders marked "Ready" in the last 15 minutes; the chosen one goes back
    // to "Preparing".
    void recall_order();

Q_SIGNALS:
    // Cards of orders not shown before appeared at a load (not at the first one).
    void orders_arrived(int count);

protected:
    void showEvent(QShowEvent *event) override;

private Q_SLOTS:
    void on_timer_tick();
    void on_poll();

private:
    struct ShownCard;

    void setup_ui();
    void rebuild_cards();
    QWidget *card_widget(const KitchenCard &content, QLabel **age_label);
    void show_age(ShownCard &card, Timestamp now);
    void refresh_marks();
    void report(const DatabaseError &error);

    KitchenView view_;
    QHBoxLayout *header_ = nullptr;
    QScrollArea *card_area_ = nullptr;
    QWidget *cards_ = nullptr;
    QGridLayout *grid_layout_ = nullptr;
    QTimer *timer_ = nullptr;
    QTimer *poll_timer_ = nullptr;
    std::unique_ptr<ChangeWatcher> watcher_;
    KitchenTimes times_;
    // The cards on display, in grid order, with what each was built from: a card whose
    // order reads the same at the next load is kept as it is instead of built again.
    struct ShownCard
    {
        KitchenCard content;
        QWidget *widget = nullptr;
        QLabel *age_label = nullptr;
        QString age_shown;
        KitchenCard::Age age_level = KitchenCard::Age::Fresh;
        qint64 fresh_until_ms = 0; // the new-order mark, on the steady clock; 0: none
    };
    std::vector<ShownCard> shown_;
    bool loaded_once_ = false;
    bool reporting_ = false; // an error box is open: loads wait until it is answered
};
