/*
 * Shows one stored order as a fixed-size sheet and lets the operator cancel it or print its
 * receipt again. The constructor opens a session, reads the order through it and builds the layout
 * from the texts of OrderDetails. The session stays open because a reprint reads through it too,
 * and done() closes it. Cancelling goes by the order's id through OrderVoidService and closes the
 * sheet afterwards, since its contents are then out of date.
 */
#include "ui/order_details_dialog.h"

#include "services/order_details.h"
#include "services/order_void_service.h"
#include "services/receipt_reprint.h"
#include "ui/admin_password_dialog.h"
#include "ui/database_error_box.h"
#include "ui/message_boxes.h"
#include "ui/text_label.h"
#include "utils/constants.h"
#include "utils/settings_manager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// The order matters: the session must exist before the order is read, and setup_ui needs both.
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

    // Without an order the sheet holds this one line. The return also keeps build_actions, which
    // dereferences order_, from being reached.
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
    // Lets the container follow the width of the area, so that the amounts line up at its right
    // edge.
    lines_area->setWidgetResizable(true);
    lines_area->setFrameShape(QFrame::NoFrame);
    // The white background is limited to the widget named Container and its labels; the other
    // labels keep the sheet's background.
    lines_area->setStyleSheet(QStringLiteral("QScrollArea { background-color: white; border-radius: 5px; border: 1px solid #CCC; }"
                                             " QWidget#Container, QWidget#Container QLabel { background-color: white; }"));
    auto *container = new QWidget(lines_area);
    container->setObjectName(QStringLiteral("Container"));
    auto *rows = new QVBoxLayout(container);
    // Keeps a short order's rows together at the top instead of spreading them over the full
    // height.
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
    if (!details.kitchen_note.isEmpty()) {
        // Below the items, as typed: plain text, wrapped.
        QLabel *note = text_label(details.kitchen_note, this);
        note->setObjectName(QStringLiteral("KitchenNote"));
        note->setWordWrap(true);
        layout->addWidget(note);
    }

    QLabel *summary = text_label(details.summary, this);
    summary->setAlignment(Qt::AlignRight);
    layout->addWidget(summary);

    QLabel *grand_total = text_label(details.grand_total, this);
    grand_total->setAlignment(Qt::AlignRight);
    grand_total->setFont(main_font(16, true));
    // A sheet set on the label itself wins over the dialog's QLabel colour.
    grand_total->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromLatin1(COLORS.btn_cash)));
    layout->addWidget(grand_total);

    layout->addWidget(build_actions());

    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setFixedHeight(45);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(looks::gradient_button(looks::Tone::Grey, looks::Place::Header));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close);
}

// Must be called with an order present. "Cancel Order" is created only when can_cancel allows it,
// so cancel_order_btn is not set for other orders; the reprint button is made for each order.
QWidget *OrderDetailsDialog::build_actions()
{
    auto *actions = new QWidget(this);
    actions->setStyleSheet(looks::gradient_button(looks::Tone::Red, looks::Place::Header, true, QStringLiteral("QPushButton#cancel_order"))
                           + looks::gradient_button(looks::Tone::Blue, looks::Place::Header, true, QStringLiteral("QPushButton#reprint_receipt")));
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    const auto add_button = [actions, row](const QString &text, const QString &name) {
        auto *button = new QPushButton(text, actions);
        button->setObjectName(name);
        button->setFixedHeight(45);
        button->setCursor(Qt::PointingHandCursor);
        // Buttons in a QDialog are auto-default, so Return could press one of these. With both
        // opted out, Close is the one Return falls to.
        button->setAutoDefault(false);
        row->addWidget(button);
        return button;
    };
    if (OrderVoidService::can_cancel(*order_)) {
        cancel_order_btn = add_button(QStringLiteral("Cancel Order"), QStringLiteral("cancel_order"));
        connect(cancel_order_btn, &QPushButton::clicked, this, &OrderDetailsDialog::cancel_order);
    }
    reprint_btn = add_button(QStringLiteral("Reprint Receipt"), QStringLiteral("reprint_receipt"));
    connect(reprint_btn, &QPushButton::clicked, this, &OrderDetailsDialog::reprint_receipt);
    return actions;
}

// Passes three gates before anything is written: the order may be cancelled, the admin password is
// given, and the question is answered with Yes. Stopping at any of them leaves both the order and
// the sheet as they were.
void OrderDetailsDialog::cancel_order()
{
    if (!order_ || !OrderVoidService::can_cancel(*order_))
        return;
    // An order without an invoice number gives an empty text here, and the messages then simply
    // lack the number.
    const QString invoice = order_->invoice_no.value_or(QString());
    if (!AdminPasswordDialog::ask(this, QStringLiteral("Cancel order %1").arg(invoice)))
        return;
    if (show_message(this, QMessageBox::Question, QStringLiteral("Confirm Cancel"), OrderVoidService::confirmation_text(invoice),
                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    OrderVoidService::Result result;
    // On a database error the sheet stays open and order_cancelled_ is left untouched, so the
    // operator can try again.
    try {
        result = OrderVoidService::cancel_order(order_->id);
    } catch (const DatabaseError &error) {
        show_database_error(this, error);
        return;
    }
    switch (result) {
    case OrderVoidService::Result::Cancelled:
        // Set only when this call did the cancelling; an order found already cancelled or gone
        // closes the sheet without it.
        order_cancelled_ = true;
        show_message(this, QMessageBox::Information, QStringLiteral("Success"), QStringLiteral("Order %1 cancelled.").arg(invoice));
        break;
    case OrderVoidService::Result::AlreadyCancelled:
        show_message(this, QMessageBox::Information, QStringLiteral("Success"),
                     QStringLiteral("Order %1 was already cancelled.").arg(invoice));
        break;
    case OrderVoidService::Result::NotFound:
        show_message(this, QMessageBox::Warning, QStringLiteral("Error"), QStringLiteral("Order %1 no longer exists.").arg(invoice));
        break;
    }
    accept(); // what the sheet showed is no longer what is stored
}

void OrderDetailsDialog::reprint_receipt()
{
    // done() empties db_, so this check must come before *db_ is used.
    if (!order_ || !session_open())
        return;
    try {
        // The leading :: is needed: inside the class the plain name finds this method, which hides
        // the free function.
        const ReceiptOutcome outcome = ::reprint_receipt(*db_, *order_);
        // Each warning gets its own box; a reprint without warnings shows nothing.
        for (const QString &warning : outcome.report.warnings)
            show_message(this, QMessageBox::Warning, QStringLiteral("Print Error"), warning);
    } catch (const DatabaseError &error) {
        show_database_error(this, error);
    } catch (const std::exception &e) {
        show_message(this, QMessageBox::Warning, QStringLiteral("Print Error"),
                     QStringLiteral("Failed to generate receipt: %1").arg(QString::fromUtf8(e.what())));
    }
}

// accept() and reject() both end up here, which makes it the one place to release the session. It
// is released before the base call, so code reacting to the dialog's finished signal already finds
// it closed.
void OrderDetailsDialog::done(int result)
{
    db_.reset(); // the sheet's reads are over, however it ends
    QDialog::done(result);
}

#include "moc_order_details_dialog.cpp"
