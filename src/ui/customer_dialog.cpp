/*
 * Edits one customer in four text fields, or collects a new one when no id is given. The
 * constructor builds the form and loads the record; save_customer checks the name and mobile
 * number, then writes and accepts. Refusals and database errors return before accept, so the
 * dialog stays open with what was typed. The optional id, not the loaded record, decides between
 * update and insert.
 */
#include "ui/customer_dialog.h"

#include "services/customer_service.h"
#include "ui/database_error_box.h"
#include "ui/message_boxes.h"
#include "utils/constants.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The columns an edit hands to db.update, one for each field of the form. A new input field needs
// its column here as well, or its edits would not be named for writing.
const QStringList kEditedColumns{QStringLiteral("name"), QStringLiteral("mobile"), QStringLiteral("email"),
                                 QStringLiteral("address")};

QPushButton *foot_button(const QString &text, looks::Tone tone, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(looks::gradient_button(tone, looks::Place::DialogFoot, false));
    return button;
}

} // namespace

CustomerDialog::CustomerDialog(QWidget *parent, std::optional<qint64> customer_id_)
    : SessionDialog(parent), customer_id(customer_id_)
{
    setWindowTitle(customer_id ? QStringLiteral("Edit Customer") : QStringLiteral("Add Customer"));
    setFixedSize(350, 300);
    // The child selector colours only labels directly in the dialog, so the labels inside a
    // message box opened over it are not matched.
    setStyleSheet(QStringLiteral("CustomerDialog { background-color: %1; } CustomerDialog > QLabel { color: %2; }")
                      .arg(QString::fromLatin1(COLORS.main_bg), QString::fromLatin1(COLORS.text_dark)) +
                  looks::input_field(3, false));

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout();
    name_input = new QLineEdit(this);
    mobile_input = new QLineEdit(this);
    email_input = new QLineEdit(this);
    address_input = new QLineEdit(this);
    const std::pair<const char *, QLineEdit *> rows[] = {
        {"Name:", name_input}, {"Mobile:", mobile_input}, {"Email:", email_input}, {"Address:", address_input}};
    for (const auto &[label, field] : rows) {
        const QString text = QString::fromLatin1(label);
        // Drops the colon for screen readers: "Mobile:" is announced as "Mobile".
        field->setAccessibleName(text.chopped(1));
        form->addRow(text, field);
    }
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout();
    auto *cancel = foot_button(QStringLiteral("Cancel"), looks::Tone::Grey, this);
    auto *save = foot_button(QStringLiteral("Save"), looks::Tone::Green, this);
    cancel->setAutoDefault(false);
    save->setDefault(true); // Return in a field saves, never cancels
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &CustomerDialog::save_customer);

    if (customer_id) {
        try {
            customer = db.get<Customer>(QVariant(static_cast<qlonglong>(*customer_id)));
        } catch (const DatabaseError &) {
            // The dialog still opens, with empty fields; the id stays set, which is how
            // save_customer recognises the failed load.
            customer.reset(); // reported when the operator tries to save
        }
        if (customer) {
            name_input->setText(customer->name.value_or(QString()));
            mobile_input->setText(customer->mobile.value_or(QString()));
            email_input->setText(customer->email.value_or(QString()));
            address_input->setText(customer->address.value_or(QString()));
        }
    }
}

void CustomerDialog::save_customer()
{
    const QString name = name_input->text().trimmed();
    const QString mobile_text = mobile_input->text().trimmed();
    if (name.isEmpty()) {
        show_message(this, QMessageBox::Warning, QStringLiteral("Error"), QStringLiteral("Name is required."));
        return;
    }
    // A blank number becomes null instead of an empty string and skips the duplicate check, so
    // many customers may have none.
    const std::optional<QString> mobile = mobile_text.isEmpty() ? std::nullopt : std::optional<QString>(mobile_text);

    try {
        if (mobile) {
            const std::optional<Customer> match = db.query<Customer>().where(QStringLiteral("mobile"), *mobile).first();
            // An edit finds its own row when the number is unchanged. Editing customer 7, a match
            // with id 7 passes and one with id 9 is refused; for a new customer a match with
            // whatever id is refused.
            if (match && (!customer_id || match->id != *customer_id)) {
                show_message(this, QMessageBox::Warning, QStringLiteral("Error"),
                             QStringLiteral("A customer with this mobile number already exists."));
                return;
            }
        }
        // Without this an edit whose record was not loaded would go on with a blank Customer.
        // Throwing sends it through the same rollback and error box as a failed write.
        if (customer_id && !customer)
            throw DatabaseError("Customer " + std::to_string(*customer_id) + " could not be read.");

        // Works on a copy, so after a failed write the member still holds what was loaded and a
        // second try starts from it. Values the form does not show are carried along.
        Customer record = customer ? *customer : Customer{};
        record.name = name;
        record.mobile = mobile;
        record.email = email_input->text().trimmed();
        record.address = address_input->text().trimmed();
        // An edit is committed here. A new customer is left to store_new, commit included, and the
        // record it returns replaces the local one.
        if (customer_id) {
            db.update(record, kEditedColumns);
            db.commit();
        } else {
            record = CustomerService::store_new(db, record);
        }
        // Set only after the write succeeded, so whoever opened the dialog can read the stored
        // customer from it.
        customer = record;
    } catch (const DatabaseError &e) {
        // Nothing of this attempt stays behind; the operator may try again or cancel.
        db.rollback();
        show_database_error(this, e);
        return;
    }
    accept();
}
