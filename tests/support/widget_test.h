#pragma once

#include "support/test_env.h"

#include <QObject>

#include <memory>

class QLineEdit;

// The common frame of a widget test: the desktop's stand-in for "Segoe UI", and an empty
// database (tables only) of its own for every test function.
class WidgetTest : public QObject
{
    Q_OBJECT

protected:
    TestDataDir &data() { return *data_; }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

private:
    std::unique_ptr<TestDataDir> data_;
};

// Replaces a field's text as an operator does: select all, then type (or delete).
void type_into(QLineEdit *field, const QString &text);
