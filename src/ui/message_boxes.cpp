#include "ui/message_boxes.h"

#include "services/stock_limit.h"
#include "utils/constants.h"

#include <QMessageBox>

void show_stock_limit_message(QWidget *parent, double limit)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Limit Reached"), stock_limit_text(limit), QMessageBox::Ok, parent);
    box.setStyleSheet(looks::alert_box());
    box.exec();
}

void show_plain_message(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
