/*
 * Passes the error's own text to the shared message box, unchanged.
 */
#include "ui/database_error_box.h"

#include "database/db.h"
#include "ui/message_boxes.h"

void show_database_error(QWidget *parent, const DatabaseError &error)
{
    show_message(parent, QMessageBox::Critical, QStringLiteral("Database Error"), error.message());
}
