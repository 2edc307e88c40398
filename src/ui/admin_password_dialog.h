#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

// Asks for the administrator's password before an action that only the administrator
// may take. It ends accepted only with the right password; a wrong one says so, and
// after three wrong tries the prompt closes as rejected.
class AdminPasswordDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxTries = 3;

    // `purpose` says what the password is asked for ("Cancel order INV-1").
    AdminPasswordDialog(QWidget *parent, const QString &purpose);

    // Runs the prompt modally; true only when the right password was typed.
    static bool ask(QWidget *parent, const QString &purpose);

    QLineEdit *password_input = nullptr;

public Q_SLOTS:
    void check_password();

private:
    void setup_ui(const QString &purpose);

    int failed_tries_ = 0;
};
