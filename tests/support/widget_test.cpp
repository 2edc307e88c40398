#include "support/widget_test.h"

#include "ui/program_fonts.h"
#include "utils/constants.h"

#include <QFont>
#include <QLineEdit>
#include <QtTest>

void WidgetTest::initTestCase()
{
    apply_program_fonts();
}

void WidgetTest::init()
{
    data_ = std::make_unique<TestDataDir>();
    if (start_ == Start::Seeded)
        data_->seed();
    else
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
