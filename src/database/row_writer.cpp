#include "database/row_writer.h"

#include "database/db.h"


RowWriter::RowWriter(Session &session, const QString &sql) : statement_(session.write_statement(sql)) {}

RowWriter &RowWriter::null()
{
    statement_.bind_null(next_++);
    return *this;
}

RowWriter &RowWriter::integer(qint64 value)
{
    statement_.bind_integer(next_++, value);
    return *this;
}

RowWriter &RowWriter::real(double value)
{
    statement_.bind_real(next_++, value);
    return *this;
}

RowWriter &RowWriter::text(std::string_view utf8)
{
    statement_.bind_utf8(next_++, utf8);
    return *this;
}

qint64 RowWriter::run()
{
    next_ = 1;
    while (statement_.step()) {
    }
    const qint64 id = statement_.last_insert_id();
    statement_.reset();
    return id;
}
