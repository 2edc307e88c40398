/*
 * Collects how one sale is paid and hands the result back through public members. The constructor
 * rounds the total and builds the form, with the whole amount already in the field of the default
 * method. While the operator types, calculate_remaining refreshes the status line; on
 * confirmation, process_payment reads the same three fields again, and either shows a refusal and
 * stays open or stores the settled split and accepts. The caller reads payments only after an
 * accepted, confirmed dialog. The arithmetic and the wording of refusals come from the tender
 * functions.
 */
#include "ui/payment_dialog.h"

#include "services/tender.h"
#include "ui/message_boxes.h"
#include "ui/text_label.h"
#include "utils/constants.h"
#include "utils/format.h"
#include "utils/settings_manager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// The total is rounded before setup_ui runs, because the form prints it and copies it into the
// pre-filled field.
PaymentDialog::PaymentDialog(QWidget *parent, double grand_total_, const QString &default_method_)
    : QDialog(parent), grand_total(tender::total_due(grand_total_)), default_method(default_method_),
      payments(Payments::of(0.0, 0.0, 0.0))
{
    setup_ui();
}

void PaymentDialog::setup_ui()
{
    const QString currency = get_currency_symbol();
    // A window title shows "&" as it is; only button and label texts treat it as a mnemonic.
    setWindowTitle(QStringLiteral("Payment & Checkout"));
    setFixedSize(400, 400);
    setStyleSheet(QStringLiteral("PaymentDialog { background-color: %1; } PaymentDialog > QLabel { color: %2; }")
                      .arg(QString::fromLatin1(COLORS.main_bg), QString::fromLatin1(COLORS.text_dark)));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(15);

    auto *title = text_label(QStringLiteral("Complete Payment"), this);
    title->setFont(main_font(18, true));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto *due = text_label(QStringLiteral("Total Due: %1%2").arg(currency, fmt::integer(grand_total)), this);
    due->setObjectName(QStringLiteral("total_due"));
    due->setFont(main_font(16, true));
    due->setAlignment(Qt::AlignCenter);
    due->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromLatin1(COLORS.btn_danger)));
    layout->addWidget(due);
    layout->addSpacing(10);

    cash_input = create_payment_row(layout, QStringLiteral("Cash Amount (%1)").arg(currency), QString::fromLatin1(COLORS.btn_cash));
    upi_input = create_payment_row(layout, QStringLiteral("UPI Amount (%1)").arg(currency), QString::fromLatin1(COLORS.btn_upi));
    card_input = create_payment_row(layout, QStringLiteral("Card Amount (%1)").arg(currency), QString::fromLatin1(COLORS.btn_card));
    // The three fields start at one x position, whatever the width of their labels.
    QList<QLabel *> row_labels;
    int label_width = 0;
    // The rows' labels are not kept as members, so they are found again through the buddy that
    // create_payment_row gave them; the title, the amount due and other labels have none of these
    // buddies and are passed over.
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->buddy() == cash_input || label->buddy() == upi_input || label->buddy() == card_input) {
            row_labels << label;
            // All three labels get the width of the widest: with hints of 110, 105 and 112 pixels,
            // each one is at least 112 wide.
            label_width = std::max(label_width, label->sizeHint().width());
        }
    }
    for (QLabel *label : row_labels)
        label->setMinimumWidth(label_width);

    // The zero is appended after the currency is filled in, because "%10" in the pattern would be
    // read as place marker ten instead of marker one followed by a zero.
    status_label = text_label(QStringLiteral("Remaining: %1").arg(currency) + QLatin1Char('0'), this);
    status_label->setObjectName(QStringLiteral("status"));
    status_label->setFont(main_font(12, true));
    status_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(status_label);
    layout->addStretch();

    auto *buttons = new QHBoxLayout();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setFixedHeight(45);
    // A push button in a dialog is auto-default unless told otherwise, and could then take over
    // the Return key when it has the focus or comes first.
    cancel->setAutoDefault(false);
    cancel->setStyleSheet(QStringLiteral("QPushButton { background-color: #95A5A6; color: white; border-radius: 5px; }"));
    auto *confirm = new QPushButton(QStringLiteral("Confirm Payment"), this);
    confirm->setObjectName(QStringLiteral("confirm"));
    confirm->setFixedHeight(45);
    confirm->setFont(main_font(12, true));
    confirm->setDefault(true); // Return in an amount field confirms, never cancels
    confirm->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border-radius: 5px; }")
                               .arg(QString::fromLatin1(COLORS.btn_primary)));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &PaymentDialog::process_payment);

    // Cash is the fallback, so a method name other than "UPI" or "Card" also puts the total in the
    // cash field.
    QLineEdit *prefilled = cash_input;
    if (default_method == QLatin1String("UPI"))
        prefilled = upi_input;
    else if (default_method == QLatin1String("Card"))
        prefilled = card_input;
    prefilled->setText(fmt::integer(grand_total));

    // Connected only now, so the pre-fill leaves the status line as it started.
    for (QLineEdit *field : {cash_input, upi_input, card_input})
        connect(field, &QLineEdit::textChanged, this, &PaymentDialog::calculate_remaining);
}

// Adds one labelled amount field, starting at "0", to the form. The buddy set here also serves
// setup_ui, which recognises the row labels by it when lining up the fields.
QLineEdit *PaymentDialog::create_payment_row(QVBoxLayout *layout, const QString &label_text, const QString &colour)
{
    auto *row = new QHBoxLayout();
    // With a buddy, a label reads "&" as a mnemonic mark: a currency symbol holding one
    // has to be doubled to show.
    auto *label = text_label(QString(label_text).replace(QLatin1Char('&'), QStringLiteral("&&")), this);
    label->setFont(main_font(10, true));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    auto *field = new QLineEdit(QStringLiteral("0"), this);
    field->setFixedHeight(35);
    // The accessible name is not a mnemonic text, so it takes the label as passed in, with a
    // single "&".
    field->setAccessibleName(label_text);
    field->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; border: 1px solid #CCC; border-radius: 5px; padding: 5px; }")
                             .arg(QString::fromLatin1(COLORS.card_bg)));
    label->setBuddy(field);
    row->addWidget(label);
    row->addWidget(field);
    layout->addLayout(row);
    return field;
}

// Runs on every change to an amount field. While the three texts cannot be read together as
// amounts, as may happen halfway through typing, the last status line stays as it was.
void PaymentDialog::calculate_remaining()
{
    const std::optional<tender::Tendered> tendered =
        tender::read_tendered(cash_input->text(), upi_input->text(), card_input->text());
    if (!tendered)
        return;
    const tender::StatusLine line = tender::status_line(grand_total, *tendered, get_currency_symbol());
    status_label->setText(line.text);
    status_label->setStyleSheet(QStringLiteral("color: %1;").arg(line.colour));
}

void PaymentDialog::process_payment()
{
    const std::optional<tender::Tendered> tendered =
        tender::read_tendered(cash_input->text(), upi_input->text(), card_input->text());
    // The reading is passed on even when it is empty, so unreadable amounts have to come back as a
    // refusal here; the code below dereferences it. After a refusal the dialog stays open with the
    // typed amounts.
    if (const auto refusal = tender::check_payment(grand_total, tendered, get_currency_symbol())) {
        show_message(this, QMessageBox::Warning, refusal->title, refusal->text);
        return;
    }
    // The result and the flag are set before accept() ends the dialog's exec(), because the caller
    // looks at both as soon as that returns.
    payments = tender::settle(grand_total, *tendered);
    is_confirmed = true;
    accept();
}
