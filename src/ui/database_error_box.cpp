#include "ui/database_error_box.h"

#include "database/db.h"

#include <QMessageBox>

void show_database_error(QWidget *parent, const DatabaseError &error)
{
    QMessageBox::critical(parent, QStringLiteral("Database Error"), error.message());
}
