/*
 * Builds a QLabel fixed to plain text before its text is set.
 */
#include "ui/text_label.h"

#include <QLabel>

QLabel *text_label(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}
