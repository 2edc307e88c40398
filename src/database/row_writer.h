#pragma once

#include <QString>

#include <string_view>

class Session;
class StoreStatement;

// One write statement run for many rows alike inside a session's transaction, its
// values bound by type: storing thousands of rows this way builds no record and no list
// of variants per row. Bind the parameters in order, then run(); the next row starts
// again at the first parameter. Failures throw DatabaseError with the store's message.
class RowWriter
{
public:
    // Writes the session's pending changes first and begins its transaction.
    RowWriter(Session &session, const QString &sql);

    RowWriter &null();
    RowWriter &integer(qint64 value);
    RowWriter &real(double value);
    // UTF-8 text that stays valid until run() returns.
    RowWriter &text(std::string_view utf8);

    // Runs the statement; for an INSERT, returns the new row's id.
    qint64 run();

private:
    StoreStatement &statement_;
    int next_ = 1;
};
