#pragma once

#include "services/cart.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QVBoxLayout;

// Takes the payment of one sale: the amount due rounded up to a whole unit, split over
// cash, UPI and card; yields the payments map on confirmation. Writes nothing itself.
class PaymentDialog : public QDialog
{
    Q_OBJECT

public:
    PaymentDialog(QWidget *parent, double grand_total, const QString &default_method = QStringLiteral("Cash"));

    qint64 grand_total;     // the smallest whole number not below the caller's total
    QString default_method; // whose field is pre-filled with the total due
    Payments payments;      // "Cash", "UPI", "Card"; zeros until confirmed
    bool is_confirmed = false;

    QLineEdit *cash_input = nullptr;
    QLineEdit *upi_input = nullptr;
    QLineEdit *card_input = nullptr;
    QLabel *status_label = nullptr;

    void calculate_remaining();
    void process_payment();

private:
    void setup_ui();
    QLineEdit *create_payment_row(QVBoxLayout *layout, const QString &label_text, const QString &colour);
};
