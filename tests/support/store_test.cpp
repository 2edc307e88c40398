/*
 * Builds a new TestDataDir with empty tables before each test function and destroys it afterwards.
 */
#include "support/store_test.h"

void StoreTest::init()
{
    data_ = std::make_unique<TestDataDir>();
    data_->create_tables();
}

void StoreTest::cleanup() { data_.reset(); }
