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

bool confirm_delete(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm Delete"), text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}
