#pragma once

#include <QMessageBox>
#include <QString>

// A modal message box whose text is shown as written: names the operator typed, or the
// store's and the system's descriptions, are never read as markup. Returns the button
// pressed.
QMessageBox::StandardButton show_plain_box(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                           const QString &text,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok);
