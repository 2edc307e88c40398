#pragma once

#include "database/db.h"
#include "ui/database_error_box.h"

#include <QDialog>

// A modal form that reads and writes through a session of its own, open from its
// construction until it ends, whichever way it ends (Save, Cancel, Escape, the close
// button) or is destroyed.
class SessionDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SessionDialog(QWidget *parent = nullptr);

    Session db;

public Q_SLOTS:
    void done(int result) override;
};

// Builds the form `Dialog(parent, args...)` and runs it modally; true when it ended
// Accepted. A store that cannot even be opened for the form (its session is made in the
// constructor) is reported as "Database Error" and counts as not accepted: the screen,
// and whatever it holds (a cart), stays as it was.
template <class Dialog, class... Args>
bool form_accepted(QWidget *parent, Args &&...args)
{
    try {
        Dialog dialog(parent, std::forward<Args>(args)...);
        return dialog.exec() == QDialog::Accepted;
    } catch (const DatabaseError &error) {
        show_database_error(parent, error);
        return false;
    }
}
