#include "support/widget_test.h"

#include "utils/constants.h"

#include <QFont>
#include <QLineEdit>
#include <QtTest>

void WidgetTest::initTestCase()
{
    QFont::insertSubstitution(QString::fromLatin1(FONTS.main), QString::fromLatin1(kFallbackFontFamily));
}

void WidgetTest::init()
{
    data_ = std::make_unique<TestDataDir>();
    data_->create_tables();
}

void WidgetTest::cleanup() { data_.reset(); }

void type_into(QLineEdit *field, const QString &text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}
