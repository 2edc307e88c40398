#include "ui/pos_screen.h"

#include "utils/constants.h"

#include <QLabel>
#include <QVBoxLayout>

POSScreen::POSScreen(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    auto *title = new QLabel(QStringLiteral("Point of Sale"), this);
    title->setFont(QFont(QString::fromLatin1(FONTS.main), 20, QFont::Bold));
    layout->addWidget(title);
    layout->addStretch();
}

void POSScreen::search_products(const QString &query) { current_search_query = query; }
