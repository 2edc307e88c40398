#include "support/widget_test.h"

#include "ui/program_fonts.h"
#include "utils/constants.h"

#include <QFont>
#include <QLineEdit>
#include <QVBoxLayout>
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

void frame_as_page(QWidget &frame, QWidget *screen)
{
    frame.setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                            .arg(QString::fromLatin1(COLORS.main_bg), QString::fromLatin1(COLORS.text_dark)));
    auto *layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(0, 0, 0, 0);
    screen->setParent(&frame);
    layout->addWidget(screen);
}
