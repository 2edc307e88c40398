/*
 * Forces plain text on a message box, because Qt would otherwise guess from the text whether it is
 * markup.
 */
#include "ui/plain_message_box.h"

QMessageBox::StandardButton show_plain_box(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                           const QString &text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
