#include "ui/page_header.h"

#include "ui/text_label.h"
#include "utils/constants.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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

QHBoxLayout *search_page_header(QWidget *page, const QString &title, const QString &placeholder, QLineEdit **search)
{
    auto *header = new QHBoxLayout();
    auto *label = new QLabel(title, page);
    label->setFont(main_font(20, true));
    header->addWidget(label);
    auto *field = new QLineEdit(page);
    field->setObjectName(QStringLiteral("search_input"));
    field->setFixedWidth(300);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    header->addWidget(field);
    header->addStretch();
    *search = field;
    return header;
}
