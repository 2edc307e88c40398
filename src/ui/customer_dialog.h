#pragma once

#include "ui/session_dialog.h"

#include <optional>

class QLineEdit;

// The one form that creates or changes a customer, writing through its own session.
// Accepted means the customer was committed.
class CustomerDialog : public SessionDialog
{
    Q_OBJECT

public:
    explicit CustomerDialog(QWidget *parent = nullptr, std::optional<qint64> customer_id = std::nullopt);

    std::optional<qint64> customer_id;
    std::optional<Customer> customer;

    QLineEdit *name_input = nullptr;
    QLineEdit *mobile_input = nullptr;
    QLineEdit *email_input = nullptr;
    QLineEdit *address_input = nullptr;

    void save_customer();
};
