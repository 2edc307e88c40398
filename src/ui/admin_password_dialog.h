#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// Asks for the administrator's password before an action that only the administrator
// may take. It ends accepted only with the right password; a wrong one says so, and
// after three wrong tries the prompt closes as rejected. Wrong tries count for the whole
// run (PasswordAttempts): once a try must wait, the prompt says how long, checks nothing
// until then and keeps its OK button off.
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

    QLabel *wait_label = nullptr; // empty while a try may be checked
    QPushButton *ok_button = nullptr;

public Q_SLOTS:
    void check_password();
    // Shows the wait that is left, if any; a timer calls it while one is left.
    void update_wait();

private:
    void setup_ui(const QString &purpose);
    void refuse(const QString &text);

    QTimer *wait_timer_ = nullptr;
    int failed_tries_ = 0;
};
