#pragma once

#include "support/test_env.h"

#include <QObject>

#include <memory>

// The common frame of a test without widgets: a database of its own, with empty tables,
// for every test function.
class StoreTest : public QObject
{
    Q_OBJECT

protected:
    TestDataDir &data() { return *data_; }

private Q_SLOTS:
    void init();
    void cleanup();

private:
    std::unique_ptr<TestDataDir> data_;
};
