#include "ui/admin_password_dialog.h"

#include "database/db.h"
#include "services/admin_password.h"
#include "ui/database_error_box.h"
#include "ui/message_boxes.h"
#include "ui/text_label.h"
#include "utils/constants.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

AdminPasswordDialog::AdminPasswordDialog(QWidget *parent, const QString &purpose) : QDialog(parent)
{
    setup_ui(purpose);
}

bool AdminPasswordDialog::ask(QWidget *parent, const QString &purpose)
{
    AdminPasswordDialog dialog(parent, purpose);
    return dialog.exec() == QDialog::Accepted;
}

void AdminPasswordDialog::setup_ui(const QString &purpose)
{
    setWindowTitle(QStringLiteral("Administrator Password"));
    setFixedWidth(380);
    setStyleSheet(QStringLiteral("AdminPasswordDialog { background-color: %1; }"
                                 " AdminPasswordDialog QLabel { color: %2; }")
                      .arg(QString::fromLatin1(COLORS.main_bg), QString::fromLatin1(COLORS.text_dark))
                  + looks::input_field(5)
                  + looks::gradient_button(looks::Tone::Grey, looks::Place::DialogFoot, true, QStringLiteral("QPushButton#cancel"))
                  + looks::gradient_button(looks::Tone::Red, looks::Place::DialogFoot, true, QStringLiteral("QPushButton#ok")));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    QLabel *heading = text_label(purpose, this);
    heading->setFont(main_font(13, true));
    heading->setWordWrap(true);
    layout->addWidget(heading);

    QLabel *label = text_label(QStringLiteral("Administrator password"), this);
    layout->addWidget(label);
    password_input = new QLineEdit(this);
    password_input->setEchoMode(QLineEdit::Password);
    password_input->setFixedHeight(35);
    password_input->setAccessibleName(label->text());
    label->setBuddy(password_input);
    layout->addWidget(password_input);
    layout->addSpacing(6);

    auto *buttons = new QHBoxLayout();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    cancel->setCursor(Qt::PointingHandCursor);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true); // Return in the field checks the password
    ok->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &AdminPasswordDialog::check_password);
    password_input->setFocus();
}

void AdminPasswordDialog::check_password()
{
    QByteArray typed = password_input->text().toUtf8();
    password_input->clear(); // the field keeps no copy once it has been checked
    bool right = false;
    try {
        // The check is meant to be slow (bcrypt); the cursor says it is under way.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        Session session = SessionLocal();
        right = admin_password::check(session, typed);
    } catch (const DatabaseError &error) {
        admin_password::wipe(typed);
        show_database_error(this, error);
        reject();
        return;
    }
    admin_password::wipe(typed);
    if (right) {
        accept();
        return;
    }
    ++failed_tries_;
    show_message(this, QMessageBox::Warning, QStringLiteral("Error"), QStringLiteral("Incorrect password."));
    if (failed_tries_ >= kMaxTries)
        reject();
    else
        password_input->setFocus();
}

#include "moc_admin_password_dialog.cpp"
