/*
 * Sets up widget tests: the program's fonts are applied once per test class, and each test
 * function gets a new database, seeded or with empty tables as the constructor was told. Free
 * helpers type into fields, frame a page for rendering and search the painted pixels.
 */
#include "support/widget_test.h"

#include "database/db.h"
#include "ui/program_fonts.h"
#include "utils/constants.h"
#include "utils/settings_manager.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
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
    // With everything selected the first typed character replaces the old text; an empty text
    // sends no characters, so Backspace has to delete the selection.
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

bool drawn_in(QWidget *widget, const QColor &colour)
{
    const QImage image = widget->grab().toImage();
    // rgb() leaves transparency out, so two colours that differ only in alpha count as equal.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                return true;
    return false;
}

void use_markup_currency()
{
    Session s = SessionLocal();
    settings::upsert(s, QStringLiteral("currency_symbol"), kMarkupSymbol);
    s.commit();
    // Cleared after the commit, so that the next read finds the new symbol.
    clear_currency_cache();
}
