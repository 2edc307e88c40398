/*
 * Lets the user pick one order to recall, without changing the order itself. The constructor reads
 * the list and builds a button per order; a click stores the order's id and accepts the dialog.
 * The caller runs the dialog, then reads chosen_order() and does the recall.
 */
#include "ui/kitchen_recall_dialog.h"

#include "database/db.h"
#include "services/kitchen_stations.h"
#include "ui/text_label.h"
#include "utils/clock.h"
#include "utils/constants.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

KitchenRecallDialog::KitchenRecallDialog(QWidget *parent, const QString &station, bool touch) : QDialog(parent)
{
    std::vector<KitchenStations::Recallable> orders;
    {
        // The block ends the session before the dialog is shown, so none stays open while the user
        // decides. A failed read throws from here, before any child widget is made.
        Session session = SessionLocal();
        orders = KitchenStations::recallable(session, station);
    }
    setWindowTitle(QStringLiteral("Recall"));
    setObjectName(QStringLiteral("KitchenRecallDialog"));
    setMinimumWidth(360);
    const int height = touch ? 56 : 45;
    setStyleSheet(QStringLiteral("QDialog#KitchenRecallDialog { background-color: %1; } QDialog#KitchenRecallDialog QLabel { color: %2; }")
                      .arg(QString::fromLatin1(COLORS.main_bg), QString::fromLatin1(COLORS.text_dark)) +
                  looks::gradient_button(looks::Tone::Green, looks::Place::Header, true, QStringLiteral("QPushButton#RecallOrder")) +
                  looks::gradient_button(looks::Tone::Grey, looks::Place::Header, true, QStringLiteral("QPushButton#RecallCancel")));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    QLabel *lead = text_label(orders.empty() ? QStringLiteral("No order was marked Ready in the last 15 minutes.")
                                             : QStringLiteral("Back to Preparing:"),
                              this);
    lead->setFont(main_font(13, true));
    layout->addWidget(lead);
    const Timestamp now = Clock::now_utc();
    for (const KitchenStations::Recallable &order : orders) {
        // Whole minutes, rounded down: 150 seconds is 150000000 / 60000000, shown as 2. A ready
        // time ahead of this machine's clock would give a negative age and shows as 0.
        const qint64 minutes = std::max<qint64>(0, (now.usec - order.ready_at.usec) / (60 * qint64(1000000)));
        auto *button = new QPushButton(QStringLiteral("#%1 (Ready %2 min ago)").arg(order.invoice_no).arg(minutes), this);
        button->setObjectName(QStringLiteral("RecallOrder"));
        button->setFixedHeight(height);
        button->setCursor(Qt::PointingHandCursor);
        // Copied for the click handler, because `orders` is gone once the constructor returns.
        const qint64 id = order.order_id;
        connect(button, &QPushButton::clicked, this, [this, id] {
            // Set before accept(), so the choice is in place when exec() returns.
            chosen_ = id;
            accept();
        });
        layout->addWidget(button);
    }
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("RecallCancel"));
    cancel->setFixedHeight(height);
    cancel->setCursor(Qt::PointingHandCursor);
    // Rejecting leaves chosen_ empty. This button is added even when the list is empty.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(cancel);
}
