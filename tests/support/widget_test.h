#pragma once

#include "support/test_env.h"

#include <QObject>

#include <memory>

class QColor;
class QLineEdit;
class QWidget;

// The common frame of a widget test: the program's fonts, and a database of its own for
// every test function: empty tables, or the first-run content.
class WidgetTest : public QObject
{
    Q_OBJECT

public:
    enum class Start { EmptyTables, Seeded };
    explicit WidgetTest(Start start = Start::EmptyTables) : start_(start) {}

protected:
    TestDataDir &data() { return *data_; }

    // A test that needs more per-function setup defines its own init()/cleanup() slots
    // and calls these first.
protected Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

private:
    Start start_;
    std::unique_ptr<TestDataDir> data_;
};

// Replaces a field's text as an operator does: select all, then type (or delete).
void type_into(QLineEdit *field, const QString &text);

// Puts `screen` into `frame` as the main window's page stack holds it, with the page
// background and text colour the stack gives it; for rendering a page on its own.
void frame_as_page(QWidget &frame, QWidget *screen);

// Whether any pixel of the widget as drawn has exactly this colour (bold text has some
// fully covered pixels in its own colour).
bool drawn_in(QWidget *widget, const QColor &colour);

// Names and currency symbols that an operator may type, made of markup: read as markup,
// each would paint a huge pure red word (#FF0000, a colour no screen uses).
inline const QString kMarkupName = QStringLiteral("<font color='red' size='7'>FREE</font>");
inline const QString kMarkupSymbol = QStringLiteral("<font color='red' size='7'>Rs</font>");

// Stores kMarkupSymbol as the currency symbol and drops the cached one.
void use_markup_currency();
