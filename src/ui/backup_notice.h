#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// The line under the header that tells the operator a daily copy of the store failed
// (or was skipped for want of room), with the reason as plain text. It stays until the
// operator dismisses it or a later copy succeeds; hidden otherwise.
class BackupNotice : public QFrame
{
    Q_OBJECT

public:
    explicit BackupNotice(QWidget *parent = nullptr);

    // The outcome of one daily copy: a failure shows the notice, a success hides it.
    void show_result(bool written, const QString &failure);

    QLabel *message() const { return message_; }
    QPushButton *dismiss_button() const { return dismiss_; }

private:
    QLabel *message_;
    QPushButton *dismiss_;
};
