#pragma once

#include "services/kitchen_card.h"

#include "database/models.h"

#include <QString>
#include <QWidget>

class DatabaseError;
class QGridLayout;
class QScrollArea;
class QShowEvent;
class QTimer;
class Session;

// The "Kitchen Display System" page: one card per open order, oldest first, four to a
// row, each with the one button that moves its order a step on. Rebuilt from the store
// on show, on "Refresh", after each status change and every 10 seconds.
class KitchenScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRefreshIntervalMs = 10000;
    static constexpr int kCardsPerRow = 4;

    explicit KitchenScreen(QWidget *parent = nullptr);

    QGridLayout *grid_layout() const { return grid_layout_; }
    QTimer *timer() const { return timer_; }
    QScrollArea *card_area() const { return card_area_; }

    // Builds the card of one order, reading its table, lines and products through `db`.
    // The card is a child of the grid's content widget, not yet placed in the grid.
    QWidget *create_order_card(const Order &order, Session &db);

public Q_SLOTS:
    void load_orders();
    // One step on from the status the card was built with, then a reload. When the order
    // moved on or was voided elsewhere meanwhile nothing is written, and the reload shows
    // the card as it stands now (or takes it away).
    void update_order_status(qint64 order_id, const QString &current_status);

protected:
    void showEvent(QShowEvent *event) override;

private Q_SLOTS:
    void on_timer_tick();

private:
    void setup_ui();
    void rebuild_cards();
    QWidget *card_widget(const KitchenCard &content);
    void report(const DatabaseError &error);

    QScrollArea *card_area_ = nullptr;
    QWidget *cards_ = nullptr;
    QGridLayout *grid_layout_ = nullptr;
    QTimer *timer_ = nullptr;
    // The cards on display, in grid order, with what each was built from: a card whose
    // order reads the same at the next load is kept as it is instead of built again.
    struct ShownCard
    {
        KitchenCard content;
        QWidget *widget = nullptr;
    };
    std::vector<ShownCard> shown_;
    bool reporting_ = false; // an error box is open: loads wait until it is answered
};
