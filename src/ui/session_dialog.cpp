#include "ui/session_dialog.h"

SessionDialog::SessionDialog(QWidget *parent) : QDialog(parent), db(SessionLocal()) {}

SessionDialog::~SessionDialog() { db.close(); }

void SessionDialog::done(int result)
{
    db.close();
    QDialog::done(result);
}
