#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <csv.h>

#include <stdexcept>
#include <vector>

// Reads CSV as spreadsheets write it (libcsv does the parsing): UTF-8 with or without a
// byte-order mark, commas between fields, double quotes around fields that need them,
// records ended by CR LF, LF or CR. A line break inside a quoted field comes back as one
// line feed; blank lines are no records. Spaces are kept as they stand.
namespace csv {

// A fault in the file; what() names the line, e.g. "line 12: ...".
class ParseError : public std::runtime_error
{
public:
    explicit ParseError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

struct Record
{
    int line = 0; // where the record starts, from 1
    std::vector<QString> fields;
};

class Reader
{
public:
    // Reads from `bytes`, which must outlive the reader.
    explicit Reader(const QByteArray &bytes);
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // The next record into `record`; false after the last one. Throws ParseError for
    // text that is not UTF-8 and for a quoted field still open at the end of the file.
    bool next(Record &record);

private:
    static void on_field(void *data, size_t size, void *self);
    static void on_record_end(int terminator, void *self);
    void fail(const QString &what, int line) const;
    bool take_record(Record &record);

    csv_parser parser_{};
    QStringDecoder decoder_;
    const char *pos_ = nullptr;
    const char *end_ = nullptr;
    int line_ = 0;           // lines fed so far
    int record_line_ = 0;    // where the record being read starts
    int field_line_ = 0;     // where its current field starts
    bool in_record_ = false; // some text of the current record has been fed
    bool record_done_ = false;
    bool finished_ = false;
    int bad_text_line_ = 0;  // the line of a field that is not UTF-8, once one is seen
    std::vector<QString> fields_;
};

} // namespace csv
