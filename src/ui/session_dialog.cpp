/*
 * Opens a session with the form and closes it before QDialog::done() announces the result.
 */
#include "ui/session_dialog.h"

SessionDialog::SessionDialog(QWidget *parent) : QDialog(parent), db(SessionLocal()) {}

void SessionDialog::done(int result)
{
    db.close();
    QDialog::done(result);
}
