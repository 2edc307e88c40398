#include "ui/field_names.h"

#include "ui/text_label.h"

#include <QLabel>
#include <QLineEdit>

QLabel *field_label(const QString &text, QWidget *field, QWidget *parent)
{
    // With a buddy, a label reads a single "&" as a mnemonic mark; doubled, it shows.
    QLabel *label = text_label(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
    label->setBuddy(field);
    QString name = text.trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    field->setAccessibleName(name.trimmed());
    return label;
}

void name_after_placeholder(QLineEdit *field) { field->setAccessibleName(field->placeholderText()); }
