/*
 * Asks for the administrator password in a modal box and reports only whether it was accepted.
 * Each press of OK runs check_password(), which first honours any wait still due, then has the
 * typed text judged against the store and either accepts, closes or passes the failure to
 * refuse(). Two counts run side by side: failed_tries_ belongs to this dialog and closes it at
 * kMaxTries, while PasswordAttempts::of_run() decides how long the next try must wait.
 * update_wait() brings the label, the OK button and the timer in line with that wait.
 */
#include "ui/admin_password_dialog.h"

#include "database/db.h"
#include "services/admin_password.h"
#include "services/password_attempts.h"
#include "ui/database_error_box.h"
#include "ui/message_boxes.h"
#include "ui/text_label.h"
#include "utils/constants.h"
#include "utils/password_hash.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

AdminPasswordDialog::AdminPasswordDialog(QWidget *parent, const QString &purpose) : QDialog(parent)
{
    setup_ui(purpose);
}

// Blocks until the dialog ends; Cancel, too many failures and a database error all come back as
// the same false.
bool AdminPasswordDialog::ask(QWidget *parent, const QString &purpose)
{
    AdminPasswordDialog dialog(parent, purpose);
    return dialog.exec() == QDialog::Accepted;
}

void AdminPasswordDialog::setup_ui(const QString &purpose)
{
    setWindowTitle(QStringLiteral("Administrator Password"));
    setFixedWidth(380);
    // The button styles select by object name, so "cancel", "ok" and the names set further down
    // must stay the same.
    setStyleSheet(QStringLiteral("AdminPasswordDialog { background-color: %1; }"
                                 " AdminPasswordDialog QLabel { color: %2; }")
                      .arg(QString::fromLatin1(COLORS.main_bg), QString::fromLatin1(COLORS.text_dark))
                  + looks::input_field(5)
                  + looks::gradient_button(looks::Tone::Grey, looks::Place::DialogFoot, true, QStringLiteral("QPushButton#cancel"))
                  + looks::gradient_button(looks::Tone::Red, looks::Place::DialogFoot, true, QStringLiteral("QPushButton#ok"))
                  // While a try must wait, OK looks as off as it is.
                  + QStringLiteral(" QPushButton#ok:disabled { background: #E0E0E0; color: #9E9E9E; }"));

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
    wait_label = text_label(QString(), this);
    wait_label->setWordWrap(true);
    wait_label->setObjectName(QStringLiteral("wait"));
    layout->addWidget(wait_label);
    layout->addSpacing(6);

    auto *buttons = new QHBoxLayout();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    // An auto-default button becomes the default when it gains focus; switching that off keeps
    // Cancel from taking the role from OK.
    cancel->setAutoDefault(false);
    cancel->setCursor(Qt::PointingHandCursor);
    auto *ok = ok_button = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true); // Return in the field checks the password
    ok->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &AdminPasswordDialog::check_password);
    password_input->setFocus();

    wait_timer_ = new QTimer(this);
    // Nothing signals the end of a wait, so it is polled four times a second to refresh the text
    // and enable OK again.
    wait_timer_->setInterval(250);
    connect(wait_timer_, &QTimer::timeout, this, &AdminPasswordDialog::update_wait);
    // Comes last because it uses the label, the button and the timer; a wait already running shows
    // as soon as the dialog opens.
    update_wait();
}

void AdminPasswordDialog::update_wait()
{
    const qint64 wait = PasswordAttempts::of_run().wait_ms();
    const QString text = wait > 0 ? PasswordAttempts::wait_text(wait) : QString();
    // Most ticks can leave the wording as it was; the label and its accessible name are touched
    // only on a change.
    if (wait_label->text() != text) {
        wait_label->setText(text);
        wait_label->setAccessibleName(text);
    }
    wait_label->setVisible(wait > 0);
    ok_button->setEnabled(wait == 0);
    // Starting a running timer would restart its interval, hence the isActive() test; without a
    // wait the timer rests.
    if (wait > 0 && !wait_timer_->isActive())
        wait_timer_->start();
    else if (wait == 0)
        wait_timer_->stop();
}

void AdminPasswordDialog::refuse(const QString &text)
{
    // Both counts are raised before the message box blocks, so the failure stands however long the
    // box is left open.
    ++failed_tries_;
    PasswordAttempts::of_run().record_failure();
    show_message(this, QMessageBox::Warning, QStringLiteral("Error"), text);
    if (failed_tries_ >= kMaxTries) {
        reject();
        return;
    }
    update_wait();
    password_input->setFocus();
}

void AdminPasswordDialog::check_password()
{
    // A try that must still wait is not checked (and not counted).
    update_wait();
    if (PasswordAttempts::of_run().wait_ms() > 0)
        return;
    QByteArray typed = password_input->text().toUtf8();
    password_input->clear(); // the field keeps no copy once it has been checked
    const QString unusable = password_hash::unusable_reason(typed);
    if (!unusable.isEmpty()) {
        // bcrypt would read only part of it: it is never taken for a stored password.
        admin_password::wipe(typed);
        refuse(unusable);
        return;
    }
    // Starts as Wrong, so that only an answer from judge() can lead to acceptance.
    admin_password::Verdict verdict = admin_password::Verdict::Wrong;
    try {
        // The check is meant to be slow (bcrypt); the cursor says it is under way.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard ends with the try block, also when an exception leaves it, so the normal
        // cursor is back before the error box opens.
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        Session session = SessionLocal();
        verdict = admin_password::judge(session, typed);
    } catch (const DatabaseError &error) {
        // A store failure says nothing about the password: it closes the dialog without counting
        // as a failed try.
        admin_password::wipe(typed);
        show_database_error(this, error);
        reject();
        return;
    }
    // Wiped before the switch, because the message boxes below would otherwise keep the typed
    // bytes in memory while they wait.
    admin_password::wipe(typed);
    switch (verdict) {
    case admin_password::Verdict::Right:
        PasswordAttempts::of_run().record_success();
        accept();
        return;
    // No typed password could succeed here, so the dialog closes instead of offering another try,
    // and no failure is recorded.
    case admin_password::Verdict::NotSet:
        show_message(this, QMessageBox::Critical, QStringLiteral("Error"),
                     QStringLiteral("The administrator password is not set in a form this program checks. "
                                    "Set it again with: tavolix --set-admin-password"));
        reject();
        return;
    case admin_password::Verdict::Wrong:
        refuse(QStringLiteral("Incorrect password."));
        return;
    }
}

#include "moc_admin_password_dialog.cpp"
