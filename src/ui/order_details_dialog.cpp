#include "ui/order_details_dialog.h"

#include "services/order_details.h"
#include "ui/text_label.h"
#include "utils/constants.h"
#include "utils/settings_manager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

OrderDetailsDialog::OrderDetailsDialog(QWidget *parent, qint64 order_id) : QDialog(parent)
{
    db_.emplace(SessionLocal());
    order_ = db_->get<Order>(order_id);
    setup_ui();
}

void OrderDetailsDialog::setup_ui()
{
    setWindowTitle(QStringLiteral("Order Details"));
    setFixedSize(450, 600);
    setStyleSheet(QStringLiteral("QDialog { background-color: %1; color: %2; } QLabel { color: %2; }")
                      .arg(QString::fromLatin1(COLORS.main_bg), QString::fromLatin1(COLORS.text_dark)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);

    if (!order_) {
        layout->addWidget(text_label(QStringLiteral("Order not found."), this));
        return;
    }
    const OrderDetails details = OrderDetails::build(*db_, *order_, get_currency_symbol());

    QLabel *title = text_label(details.title, this);
    title->setFont(main_font(18, true));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    layout->addWidget(text_label(details.info, this));

    auto *lines_area = new QScrollArea(this);
    lines_area->setWidgetResizable(true);
    lines_area->setFrameShape(QFrame::NoFrame);
    lines_area->setStyleSheet(QStringLiteral("QScrollArea { background-color: white; border-radius: 5px; border: 1px solid #CCC; }"
                                             " QWidget#Container, QWidget#Container QLabel { background-color: white; }"));
    auto *container = new QWidget(lines_area);
    container->setObjectName(QStringLiteral("Container"));
    auto *rows = new QVBoxLayout(container);
    rows->setAlignment(Qt::AlignTop);
    for (const OrderDetails::Line &line : details.lines) {
        auto *row = new QHBoxLayout();
        row->addWidget(text_label(line.description, container));
        QLabel *amount = text_label(line.amount, container);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(amount);
        rows->addLayout(row);
    }
    lines_area->setWidget(container);
    layout->addWidget(lines_area);

    QLabel *summary = text_label(details.summary, this);
    summary->setAlignment(Qt::AlignRight);
    layout->addWidget(summary);

    QLabel *grand_total = text_label(details.grand_total, this);
    grand_total->setAlignment(Qt::AlignRight);
    grand_total->setFont(main_font(16, true));
    grand_total->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromLatin1(COLORS.btn_cash)));
    layout->addWidget(grand_total);

    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setFixedHeight(45);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(looks::gradient_button(looks::Tone::Grey, looks::Place::Header));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close);
}

void OrderDetailsDialog::done(int result)
{
    db_.reset(); // the sheet's reads are over, however it ends
    QDialog::done(result);
}

#include "moc_order_details_dialog.cpp"
