#pragma once

#include <QString>

#include <csv.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QIODevice;

// Reads CSV as spreadsheets write it (libcsv does the parsing, strictly): UTF-8 with or
// without a byte-order mark, commas between fields, double quotes around fields that
// need them (inner quotes doubled), records ended by CR LF, LF or CR. A line break
// inside a quoted field comes back as one line feed; blank lines are no records. Spaces
// are kept as they stand. The file is read block by block: only the record being read
// is held whole.
namespace csv {

// A fault in the file, or the reason it could not be read; what() names the line of a
// fault, e.g. "line 12: ...".
class ParseError : public std::runtime_error
{
public:
    explicit ParseError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// One record: its fields' UTF-8 bytes (checked) side by side in one buffer, so that
// reading a large file makes no allocation per field.
class Record
{
public:
    int line() const { return line_; } // where the record starts, from 1
    int size() const { return int(spans_.size()); }
    // Field `index`, or an empty text beyond the record's end.
    std::string_view bytes(int index) const
    {
        if (index < 0 || index >= size())
            return std::string_view();
        return std::string_view(data_.data() + spans_[size_t(index)].first, spans_[size_t(index)].second);
    }
    QString text(int index) const
    {
        const std::string_view b = bytes(index);
        return QString::fromUtf8(b.data(), qsizetype(b.size()));
    }

private:
    friend class Reader;
    void clear()
    {
        data_.clear();
        spans_.clear();
    }
    void release()
    {
        std::string().swap(data_);
        std::vector<std::pair<size_t, size_t>>().swap(spans_);
    }

    int line_ = 0;
    std::string data_;
    std::vector<std::pair<size_t, size_t>> spans_; // offset, size
};

class Reader
{
public:
    // Reads from `device`, open for reading, which must outlive the reader.
    explicit Reader(QIODevice &device);
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // The next record into `record`; false after the last one. Throws ParseError for a
    // double quote out of place, text that is not UTF-8, a quoted field still open at
    // the end of the file, a record too large for the memory left, and a failed read.
    bool next(Record &record);

private:
    static void on_field(void *data, size_t size, void *self);
    static void on_record_end(int terminator, void *self);
    [[noreturn]] void fail(const QString &what, int line) const;
    [[noreturn]] void fail_parse();
    [[noreturn]] void fail_memory();
    void feed(const char *data, size_t size);
    bool fill();
    bool take_record(Record &record);

    QIODevice &device_;
    csv_parser parser_{};
    std::vector<char> block_;
    const char *pos_ = nullptr;
    const char *end_ = nullptr;
    int line_ = 0;            // lines begun so far
    int record_line_ = 0;     // where the record being read starts
    int field_line_ = 0;      // where its current field starts
    bool line_begun_ = false; // some of line_ has been fed and its line break not yet
    bool after_cr_ = false;   // a block ended in a CR: a LF that starts the next is its pair
    bool in_record_ = false;  // some text of the current record has been fed
    bool record_done_ = false;
    bool finished_ = false;
    bool out_of_memory_ = false;
    int bad_text_line_ = 0;   // the line of a field that is not UTF-8, once one is seen
    Record current_;
};

} // namespace csv
