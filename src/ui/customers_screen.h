#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QShowEvent;
class QTableWidget;

// The "Customers" page: every stored customer with contact data and loyalty points,
// searchable by name or mobile number; adds and edits go through the customer dialog,
// deletes are confirmed here.
class CustomersScreen : public QWidget
{
    Q_OBJECT

public:
    explicit CustomersScreen(QWidget *parent = nullptr);

    QString search_text; // the search field's text in lower case, kept between pages

    QLineEdit *search_input = nullptr;
    QPushButton *add_btn = nullptr;
    QTableWidget *table = nullptr;

public Q_SLOTS:
    void search_customers(const QString &text);
    void load_customers();
    void add_customer();
    void edit_customer(qint64 cid);
    void delete_customer(qint64 cid);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setup_ui();
    QWidget *action_cell(qint64 cid, const QString &name);
};
