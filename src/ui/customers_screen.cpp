/*
 * Lists customers in a table and rebuilds that table from the store whenever the page is shown,
 * the search text changes, or an add, edit or delete goes through. load_customers is the one place
 * that fills rows, using search_text as the filter. Each row carries its own Edit and Delete
 * buttons bound to the customer's id. Sessions are opened per operation and not kept by the page,
 * so each load reads the store anew.
 */
#include "ui/customers_screen.h"

#include "database/db.h"
#include "services/customer_service.h"
#include "ui/customer_dialog.h"
#include "ui/data_table.h"
#include "ui/database_error_box.h"
#include "ui/page_header.h"
#include "ui/message_boxes.h"
#include "utils/constants.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 50;
// Must stay the index of "Action" in kHeaders: the five texts take columns 0 to 4, the buttons
// column 5.
constexpr int kActionColumn = 5;
const QStringList kHeaders{QStringLiteral("Name"),    QStringLiteral("Mobile"),         QStringLiteral("Email"),
                           QStringLiteral("Address"), QStringLiteral("Loyalty Points"), QStringLiteral("Action")};

// The page's one style sheet: the header controls and the row buttons by name.
QString page_style()
{
    // The arg call binds to the last literal only, so the sheets joined before it are not searched
    // for %1 and %2. The names after # must match the object names set in setup_ui and
    // action_cell.
    return looks::input_field(5, true, QStringLiteral("QLineEdit#search_input")) + QLatin1Char(' ') +
           looks::gradient_button(looks::Tone::Green, looks::Place::Header, true, QStringLiteral("QPushButton#add_btn")) +
           QLatin1Char(' ') + looks::data_table(true, true) +
           QStringLiteral(" QWidget#action_cell { background: transparent; }"
                          " QPushButton#edit_btn, QPushButton#delete_btn { color: white; border: none; border-radius: 4px; "
                          "padding: 5px 10px; }"
                          " QPushButton#edit_btn { background-color: %1; }"
                          " QPushButton#delete_btn { background-color: %2; }")
               .arg(QString::fromLatin1(COLORS.btn_primary), QString::fromLatin1(COLORS.btn_danger));
}

} // namespace

CustomersScreen::CustomersScreen(QWidget *parent) : QWidget(parent) { setup_ui(); }

void CustomersScreen::setup_ui()
{
    setStyleSheet(page_style());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);

    // Sets search_input through the pointer, so it has to run before the connect below uses it.
    QHBoxLayout *header = search_page_header(this, QStringLiteral("Customers"), QStringLiteral("Search by name or mobile..."),
                                             &search_input);
    add_btn = new QPushButton(QStringLiteral("+ Add Customer"), this);
    add_btn->setObjectName(QStringLiteral("add_btn"));
    add_btn->setFixedSize(140, 45);
    add_btn->setCursor(Qt::PointingHandCursor);
    header->addWidget(add_btn);
    layout->addLayout(header);

    table = make_data_table(kHeaders, kRowHeight, this);
    layout->addWidget(table);

    connect(search_input, &QLineEdit::textChanged, this, &CustomersScreen::search_customers);
    connect(add_btn, &QPushButton::clicked, this, &CustomersScreen::add_customer);
}

// The constructor loads nothing; the first rows arrive here. Coming back to the page also picks up
// changes made elsewhere, with the last search still applied.
void CustomersScreen::showEvent(QShowEvent *event)
{
    load_customers();
    QWidget::showEvent(event);
}

void CustomersScreen::search_customers(const QString &text)
{
    search_text = text.toLower(); // not trimmed: a leading space is part of the search
    load_customers();
}

// Reads the matching customers into a local vector first, then replaces all rows. After a failed
// read the vector is empty, so once the error box is closed the table is left without rows.
void CustomersScreen::load_customers()
{
    std::vector<Customer> customers;
    try {
        Session session = SessionLocal();
        customers = CustomerService::matching(session, search_text);
    } catch (const DatabaseError &error) {
        show_database_error(this, error);
    }
    // Holds back repainting until all rows are in place, so the emptied table does not flicker; it
    // must be switched on again below.
    table->setUpdatesEnabled(false);
    // Going through zero drops the old items and button cells, so no row keeps buttons bound to an
    // earlier customer.
    table->setRowCount(0);
    table->setRowCount(static_cast<int>(customers.size()));
    for (int row = 0; row < static_cast<int>(customers.size()); ++row) {
        const CustomerService::Row texts = CustomerService::row(customers[row]);
        int column = 0;
        // The order of this list must follow kHeaders, as column simply counts up from 0.
        for (const QString &text : {texts.name, texts.mobile, texts.email, texts.address, texts.loyalty_points})
            table->setItem(row, column++, read_only_item(text));
        table->setCellWidget(row, kActionColumn, action_cell(customers[row].id, texts.name));
    }
    table->setUpdatesEnabled(true);
}

// Builds the two buttons for one row. The clicks capture the customer's id, not the row number, so
// they do not depend on where the row stands.
QWidget *CustomersScreen::action_cell(qint64 cid, const QString &name)
{
    auto *cell = new QWidget(table->viewport()); // where the view puts it: polished only once
    cell->setObjectName(QStringLiteral("action_cell"));
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    const auto add_button = [&](const QString &text, const QString &object_name) {
        auto *button = new QPushButton(text, cell);
        button->setObjectName(object_name);
        button->setCursor(Qt::PointingHandCursor);
        // Tells apart buttons that all read the same, as in "Edit customer Ann". Both values go in
        // with one arg call, so a name containing %1 is not expanded again.
        button->setAccessibleDescription(QStringLiteral("%1 customer %2").arg(text, name));
        row->addWidget(button);
        return button;
    };
    QPushButton *edit = add_button(QStringLiteral("Edit"), QStringLiteral("edit_btn"));
    QPushButton *remove = add_button(QStringLiteral("Delete"), QStringLiteral("delete_btn"));
    connect(edit, &QPushButton::clicked, this, [this, cid] { edit_customer(cid); });
    connect(remove, &QPushButton::clicked, this, [this, cid] { delete_customer(cid); });
    return cell;
}

void CustomersScreen::add_customer()
{
    // A cancelled form changed nothing, so the table is left as it is.
    if (form_accepted<CustomerDialog>(this))
        load_customers();
}

void CustomersScreen::edit_customer(qint64 cid)
{
    if (form_accepted<CustomerDialog>(this, cid))
        load_customers();
}

// Reads the customer again by id before asking, so the question shows the stored name, not the one
// in the table. Declining returns before anything is removed.
void CustomersScreen::delete_customer(qint64 cid)
{
    try {
        Session session = SessionLocal();
        const std::optional<Customer> customer = session.get<Customer>(QVariant(static_cast<qlonglong>(cid)));
        if (!customer)
            return; // deleted meanwhile: nothing to ask
        const QString question = QStringLiteral("Are you sure you want to delete customer '%1'?")
                                     .arg(customer->name.value_or(QString()));
        if (!confirm_delete(this, question))
            return;
        session.remove(*customer);
        session.commit();
    } catch (const DatabaseError &error) {
        show_database_error(this, error);
        return;
    }
    // Reached only after the commit; the other ways out return earlier.
    load_customers();
}

#include "moc_customers_screen.cpp"
