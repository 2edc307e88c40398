#pragma once

#include "database/db.h"

#include <QDialog>

#include <optional>

class QLineEdit;

// The one form that creates or changes a customer, writing through its own session.
// Accepted means the customer was committed.
class CustomerDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CustomerDialog(QWidget *parent = nullptr, std::optional<qint64> customer_id = std::nullopt);
    ~CustomerDialog() override;

    std::optional<qint64> customer_id;
    std::optional<Customer> customer;
    Session db; // lives exactly as long as the dialog

    QLineEdit *name_input = nullptr;
    QLineEdit *mobile_input = nullptr;
    QLineEdit *email_input = nullptr;
    QLineEdit *address_input = nullptr;

    void save_customer();

public Q_SLOTS:
    void done(int result) override; // closes the session, whichever way the dialog ends
};
