/*
 * Builds the title row shared by the back-office pages, in one form with a refresh button and one
 * with a search field. Both return a layout that has no parent yet, so the caller has to add it to
 * the page's own layout; the widgets belong to the page from the start. The control handed back
 * through the last argument is written without a check, so that pointer must not be null.
 */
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
    // The stretch takes up the spare width and so pushes the button to the right edge.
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
    // 300 px wide wherever there is room (full HD); on a narrower counter screen it gives
    // way first, so that the title and the page's buttons are never cut.
    field->setMinimumWidth(160);
    field->setMaximumWidth(300);
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    header->addWidget(field, 1);
    header->addStretch(1);
    *search = field;
    return header;
}
