#include "ui/page_header.h"

#include "ui/text_label.h"
#include "utils/constants.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

QHBoxLayout *page_header(QWidget *page, const QString &title, QPushButton **refresh)
{
    auto *header = new QHBoxLayout();
    auto *label = text_label(title, page);
    label->setFont(main_font(20, true));
    header->addWidget(label);
    header->addStretch();
    auto *button = new QPushButton(QStringLiteral("Refresh"), page);
    button->setFixedSize(120, 45);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(looks::gradient_button(looks::Tone::Orange, looks::Place::Header));
    header->addWidget(button);
    *refresh = button;
    return header;
}
