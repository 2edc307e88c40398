// The customer form: what it stores on "Save", what it refuses, and its session ending
// with it.

#include "support/widget_test.h"

#include "database/db.h"
#include "ui/customer_dialog.h"
#include "utils/constants.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Drives the customer form as an operator would, by typing into its fields and clicking its
// buttons, then compares the result with the customers table. The free helpers seed and read that
// table through short sessions of their own, so a check sees committed rows and not the state of
// the dialog's session. Most tests go through save_with, which fills the form, presses "Save" and
// catches the warning when one is expected. The row counts hold only if every test starts with an
// empty table.
QPushButton *button(QDialog &dialog, const QString &text)
{
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Inserts a row straight into the table without going through the form, so it can set what the
// form cannot: a null e-mail and a loyalty balance. The address is left null as well.
qint64 store_customer(const QString &name, const std::optional<QString> &mobile,
                      const std::optional<QString> &email = std::nullopt, qint64 loyalty = 0)
{
    Session s = SessionLocal();
    Customer c;
    c.name = name;
    c.mobile = mobile;
    c.email = email;
    c.address = std::nullopt;
    c.loyalty_points = loyalty;
    const Customer &added = s.add(c);
    s.commit();
    // The id is read after the commit and while the session is still open, since the reference
    // came from that session.
    return added.id;
}

std::vector<Customer> stored_customers()
{
    Session s = SessionLocal();
    // Ordering by id gives the rows a fixed order, so rows[0] is the one with the lowest id.
    return s.query<Customer>().order_by(QStringLiteral("id")).all();
}

// Callers dereference the result without checking it, so the id passed in must be that of a stored
// row.
std::optional<Customer> stored(qint64 id)
{
    Session s = SessionLocal();
    return s.get<Customer>(QVariant(static_cast<qlonglong>(id)));
}

} // namespace

class TestCustomerDialog : public WidgetTest
{
    Q_OBJECT

    // Types the four fields and presses "Save"; returns the warning shown, if any.
    SeenMessageBox save_with(CustomerDialog &dialog, const QString &name, const QString &mobile,
                             const QString &email = QString(), const QString &address = QString(), bool expect_box = false)
    {
        // Shown without exec(), so the test keeps control and can read result() or isVisible()
        // after the click.
        dialog.show();
        // All four fields are typed on every call: an e-mail or address left at its default clears
        // whatever an edit had loaded into the form.
        type_into(dialog.name_input, name);
        type_into(dialog.mobile_input, mobile);
        type_into(dialog.email_input, email);
        type_into(dialog.address_input, address);
        SeenMessageBox seen;
        // Set up before the click, because the box opens and must be closed while mouseClick is
        // still running; afterwards it would be too late.
        if (expect_box)
            close_next_message_box(&seen);
        QTest::mouseClick(button(dialog, QStringLiteral("Save")), Qt::LeftButton);
        return seen;
    }

private Q_SLOTS:
    void add_form_layout()
    {
        CustomerDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Customer"));
        QCOMPARE(dialog.size(), QSize(350, 300));
        auto *form = dialog.findChild<QFormLayout *>();
        QVERIFY(form);
        const QStringList labels{"Name:", "Mobile:", "Email:", "Address:"};
        const QList<QLineEdit *> fields{dialog.name_input, dialog.mobile_input, dialog.email_input, dialog.address_input};
        QCOMPARE(form->rowCount(), 4);
        for (int row = 0; row < 4; ++row) {
            auto *label = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
            QCOMPARE(label->text(), labels[row]);
            QCOMPARE(form->itemAt(row, QFormLayout::FieldRole)->widget(), fields[row]);
            QVERIFY(fields[row]->text().isEmpty());
        }
        QPushButton *cancel = button(dialog, QStringLiteral("Cancel"));
        QPushButton *save = button(dialog, QStringLiteral("Save"));
        QVERIFY(cancel && save);
        // Heights and positions are compared only once the dialog is shown, when its layout has
        // been applied.
        dialog.show();
        QCOMPARE(save->height(), 40);
        QVERIFY(cancel->x() < save->x());
        QCOMPARE(save->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(dialog.name_input->accessibleName(), QStringLiteral("Name"));
    }

    void add_stores_the_trimmed_fields()
    {
        CustomerDialog dialog;
        save_with(dialog, QStringLiteral("  Asha Rao "), QStringLiteral(" 98abc765 "), QStringLiteral(" asha.example.com "),
                  QStringLiteral(" 12 MG Road  "));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.db.is_open());
        const auto rows = stored_customers();
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].name, std::optional<QString>(QStringLiteral("Asha Rao")));
        QCOMPARE(rows[0].mobile, std::optional<QString>(QStringLiteral("98abc765"))); // letters kept as typed
        // An e-mail without an @ is stored as typed; only the spaces at its ends go.
        QCOMPARE(rows[0].email, std::optional<QString>(QStringLiteral("asha.example.com")));
        QCOMPARE(rows[0].address, std::optional<QString>(QStringLiteral("12 MG Road")));
        QCOMPARE(rows[0].loyalty_points, std::optional<qint64>(0));
    }

    void blank_optional_fields_data()
    {
        QTest::addColumn<QString>("blank");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << QStringLiteral("   ");
    }
    void blank_optional_fields()
    {
        QFETCH(QString, blank);
        CustomerDialog first;
        save_with(first, QStringLiteral("First"), blank, blank, blank);
        // The second customer is the real check: a blank mobile is stored as null and two nulls do
        // not count as duplicates, whereas two empty texts would be equal.
        CustomerDialog second;
        save_with(second, QStringLiteral("Second"), blank, blank, blank);
        QCOMPARE(second.result(), int(QDialog::Accepted));
        const auto rows = stored_customers();
        QCOMPARE(rows.size(), size_t(2));
        for (const Customer &c : rows) {
            QVERIFY(!c.mobile.has_value());
            // Unlike the mobile, a blank e-mail or address is stored as empty text, so the
            // optional holds a value.
            QCOMPARE(c.email, std::optional<QString>(QString()));
            QCOMPARE(c.address, std::optional<QString>(QString()));
        }
    }

    // One warning per attempt, the name first; the dialog stays open and stores nothing,
    // and a cancel afterwards stores nothing either.
    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("text");
        const QString required = QStringLiteral("Name is required.");
        const QString duplicate = QStringLiteral("A customer with this mobile number already exists.");
        QTest::newRow("empty name") << QString() << QString() << required;
        QTest::newRow("name of spaces") << QStringLiteral("   ") << QStringLiteral("111") << required;
        // Both faults at once: the name is checked first, so the duplicate is not mentioned.
        QTest::newRow("empty name and a taken mobile") << QString() << QStringLiteral("9876543210") << required;
        QTest::newRow("taken mobile") << QStringLiteral("Ravi") << QStringLiteral("9876543210") << duplicate;
        // The mobile is trimmed before it is compared, so "  9876543210 " matches the stored
        // "9876543210".
        QTest::newRow("taken mobile with spaces at the ends") << QStringLiteral("Ravi") << QStringLiteral("  9876543210 ") << duplicate;
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, mobile);
        QFETCH(QString, text);
        // This row owns the taken mobile, and it is the single row that both counts below expect.
        store_customer(QStringLiteral("Meera"), QStringLiteral("9876543210"));
        CustomerDialog dialog;
        const SeenMessageBox seen = save_with(dialog, name, mobile, QStringLiteral("x@y"), QString(), true);
        QVERIFY(seen.seen);
        QCOMPARE(seen.title, QStringLiteral("Error"));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.text, text);
        QVERIFY(dialog.isVisible());
        // The fields still show exactly what was typed, spaces included: trimming affects the
        // stored values and not the form.
        QCOMPARE(dialog.name_input->text(), name);
        QCOMPARE(dialog.mobile_input->text(), mobile);
        QCOMPARE(stored_customers().size(), size_t(1));
        QTest::mouseClick(button(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.db.is_open());
        QCOMPARE(stored_customers().size(), size_t(1));
    }

    void a_mobile_differing_in_case_is_not_a_duplicate()
    {
        // The duplicate check compares case exactly, so "ab12" and "AB12" are two different
        // mobiles and both rows stay.
        store_customer(QStringLiteral("Meera"), QStringLiteral("ab12"));
        CustomerDialog dialog;
        save_with(dialog, QStringLiteral("Ravi"), QStringLiteral("AB12"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(stored_customers().size(), size_t(2));
    }

    void edit_fills_the_fields_and_keeps_its_own_mobile()
    {
        // Seeded with 7 points and not 0, so that a save resetting the balance to the default of a
        // new customer would be noticed.
        const qint64 id = store_customer(QStringLiteral("Meera"), QStringLiteral("9876543210"), std::nullopt, 7);
        CustomerDialog dialog(nullptr, id);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Customer"));
        QCOMPARE(dialog.name_input->text(), QStringLiteral("Meera"));
        QCOMPARE(dialog.mobile_input->text(), QStringLiteral("9876543210"));
        QVERIFY(dialog.email_input->text().isEmpty()); // null e-mail and address show empty
        QVERIFY(dialog.address_input->text().isEmpty());
        // The mobile is left unchanged, so the duplicate check has to pass over the row being
        // edited; otherwise no customer could be saved without a new number.
        save_with(dialog, QStringLiteral("Meera K"), QStringLiteral("9876543210"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const auto row = stored(id);
        QCOMPARE(row->name, std::optional<QString>(QStringLiteral("Meera K")));
        QCOMPARE(row->mobile, std::optional<QString>(QStringLiteral("9876543210")));
        QCOMPARE(row->email, std::optional<QString>(QString())); // null became empty text
        QCOMPARE(row->address, std::optional<QString>(QString()));
        QCOMPARE(row->loyalty_points, std::optional<qint64>(7)); // untouched
        QCOMPARE(stored_customers().size(), size_t(1));
    }

    void edit_to_another_customers_mobile_is_refused()
    {
        store_customer(QStringLiteral("Meera"), QStringLiteral("111"));
        const qint64 id = store_customer(QStringLiteral("Ravi"), QStringLiteral("222"));
        CustomerDialog dialog(nullptr, id);
        const SeenMessageBox seen = save_with(dialog, QStringLiteral("Ravi"), QStringLiteral("111"), QString(), QString(), true);
        QCOMPARE(seen.text, QStringLiteral("A customer with this mobile number already exists."));
        // Read back through a separate session: the refused 111 never reached the table and Ravi
        // still has 222.
        QCOMPARE(stored(id)->mobile, std::optional<QString>(QStringLiteral("222")));
    }

    void clearing_the_mobile_stores_null()
    {
        const qint64 id = store_customer(QStringLiteral("Meera"), QStringLiteral("111"));
        CustomerDialog dialog(nullptr, id);
        // The stored 111 is replaced by null, not by empty text, which keeps the number free and
        // the row out of later duplicate checks.
        save_with(dialog, QStringLiteral("Meera"), QString());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!stored(id)->mobile.has_value());
    }

    // A customer deleted elsewhere before the edit: saving must not report success for a
    // row that is no longer there, nor create a new one.
    void editing_a_customer_that_is_gone_is_reported()
    {
        // No row has id 999, yet opening the form raises no box and just leaves the fields empty;
        // the error appears on "Save".
        CustomerDialog dialog(nullptr, qint64(999));
        QVERIFY(dialog.name_input->text().isEmpty());
        const SeenMessageBox seen = save_with(dialog, QStringLiteral("Ghost"), QStringLiteral("123"), QString(), QString(), true);
        QCOMPARE(seen.title, QStringLiteral("Database Error"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.text, QStringLiteral("Customer 999 could not be read."));
        QVERIFY(dialog.isVisible());
        QCOMPARE(stored_customers().size(), size_t(0));
    }

    // The session ends with the dialog whichever way it ends.
    void session_closes_however_the_dialog_ends_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Save") << "save";
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close button") << "close";
    }
    void session_closes_however_the_dialog_ends()
    {
        QFETCH(QString, how);
        CustomerDialog dialog;
        // The session is open from construction on, not from the first save, so every way out has
        // to close it.
        QVERIFY(dialog.db.is_open());
        // Registered before exec(), which blocks until the dialog closes; the lambda runs inside
        // that call and is what ends it.
        on_next_modal([how](QWidget *modal) {
            auto *d = qobject_cast<CustomerDialog *>(modal);
            // A name is typed in all four cases: "Save" needs one, and for the others it shows
            // that valid input is dropped and not stored.
            type_into(d->name_input, QStringLiteral("Walk-in"));
            if (how == QLatin1String("save"))
                QTest::mouseClick(button(*d, QStringLiteral("Save")), Qt::LeftButton);
            else if (how == QLatin1String("cancel"))
                QTest::mouseClick(button(*d, QStringLiteral("Cancel")), Qt::LeftButton);
            else if (how == QLatin1String("escape"))
                QTest::keyClick(d->name_input, Qt::Key_Escape);
            else
                d->close();
        });
        const int result = dialog.exec();
        QCOMPARE(result, int(how == QLatin1String("save") ? QDialog::Accepted : QDialog::Rejected));
        QVERIFY(!dialog.db.is_open());
        QCOMPARE(stored_customers().size(), size_t(how == QLatin1String("save") ? 1 : 0));
    }

    // Another program holding the write lock: the commit fails after the store's wait, the
    // operator is told the store's reason, and the dialog stays open to try again.
    void a_locked_database_is_reported_and_can_be_retried()
    {
        CustomerDialog dialog;
        SeenMessageBox locked;
        {
            Session other = SessionLocal();
            // The uncommitted insert takes the write lock and keeps it until the rollback below,
            // so the dialog's save runs into it.
            other.execute(QStringLiteral("INSERT INTO customers (name) VALUES ('holding the lock')"));
            locked = save_with(dialog, QStringLiteral("Asha"), QStringLiteral("555"), QString(), QString(), true);
            // Frees the lock for the second attempt and drops the inserted row, which is why the
            // table is expected to be empty below.
            other.rollback();
        }
        QVERIFY(locked.seen);
        QCOMPARE(locked.title, QStringLiteral("Database Error"));
        QCOMPARE(locked.icon, QMessageBox::Critical);
        QCOMPARE(locked.text, QStringLiteral("database is locked"));
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.db.is_open());
        // The session stays usable but the failed transaction is over, so the next "Save" begins a
        // new one.
        QVERIFY(!dialog.db.in_transaction());
        QCOMPARE(stored_customers().size(), size_t(0));

        SeenMessageBox again;
        close_next_message_box(&again, 300); // a box here would be a fault; do not hang on it
        // Nothing is typed again: the fields kept Asha and 555 through the failure.
        QTest::mouseClick(button(dialog, QStringLiteral("Save")), Qt::LeftButton);
        // Waits longer than the 300 given above, so the watch for a box has ended before its
        // result is read.
        QTest::qWait(400);
        QVERIFY(!again.seen);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const auto rows = stored_customers();
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].name, std::optional<QString>(QStringLiteral("Asha")));
        QCOMPARE(rows[0].mobile, std::optional<QString>(QStringLiteral("555")));
    }
};

// The dialogs are widgets and need a running QApplication, which this macro creates before the
// tests.
QTEST_MAIN(TestCustomerDialog)
#include "test_customer_dialog.moc"
