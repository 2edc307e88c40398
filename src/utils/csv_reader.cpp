#include "utils/csv_reader.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace csv {

namespace {

// Large enough that reading costs a few calls per megabyte, small enough to be nothing
// beside the record being read.
constexpr size_t kBlockSize = 64 * 1024;
constexpr size_t kParserBlock = 4096;

// libcsv drops spaces and tabs around unquoted fields by default; the caller decides.
int no_space(unsigned char) { return 0; }

bool is_ascii(const char *data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    return true;
}

bool is_blank(const char *text, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (text[i] != '\r' && text[i] != '\n')
            return false;
    return true;
}

} // namespace

Reader::Reader(QIODevice &device) : device_(device), block_(kBlockSize)
{
    // Strict: a double quote out of place is a fault in the file, never text that
    // swallows the records after it.
    if (csv_init(&parser_, CSV_STRICT) != 0)
        throw std::bad_alloc();
    csv_set_space_func(&parser_, no_space);
    csv_set_blk_size(&parser_, kParserBlock);
    if (device_.peek(3) == QByteArrayLiteral("\xEF\xBB\xBF"))
        device_.skip(3);
}

Reader::~Reader() { csv_free(&parser_); }

void Reader::fail(const QString &what, int line) const
{
    throw ParseError(QStringLiteral("line %1: %2").arg(line).arg(what));
}

void Reader::fail_memory()
{
    const int line = record_line_;
    current_.release(); // room for the report
    fail(QStringLiteral("not enough memory to read the record that starts on this line"), line);
}

void Reader::fail_parse()
{
    const int error = csv_error(&parser_);
    if (error == CSV_ENOMEM || error == CSV_ETOOBIG)
        fail_memory();
    const int field = current_.size() + 1;
    // libcsv stops at the character out of place: after the closing quote of a quoted
    // field, or at a quote inside a field that did not begin with one.
    if (parser_.quoted)
        fail(QStringLiteral("field %1 has text after its closing double quote; a double quote inside a quoted "
                            "field must be written twice")
                 .arg(field),
             line_);
    fail(QStringLiteral("field %1 holds a double quote but does not begin with one; to keep a double quote in a "
                        "field, put the whole field in double quotes and write each quote inside it twice")
             .arg(field),
         line_);
}

void Reader::on_field(void *data, size_t size, void *self_ptr)
{
    Reader &self = *static_cast<Reader *>(self_ptr);
    // Called from C: nothing may be thrown through it. A failed allocation is told after
    // csv_parse returns.
    if (self.out_of_memory_)
        return;
    try {
        const char *text = static_cast<const char *>(data);
        // A field that ends inside a UTF-8 sequence is an error, not held over to the next.
        if (size > 0 && !is_ascii(text, size) && self.bad_text_line_ == 0
            && !QByteArrayView(text, qsizetype(size)).isValidUtf8())
            self.bad_text_line_ = self.field_line_;
        std::string &buffer = self.current_.data_;
        const size_t offset = buffer.size();
        if (size > 0 && std::memchr(text, '\r', size)) {
            // Inside quotes: CR LF and a lone CR are one line feed each.
            for (size_t i = 0; i < size; ++i) {
                if (text[i] != '\r')
                    buffer += text[i];
                else if (i + 1 < size && text[i + 1] == '\n')
                    continue;
                else
                    buffer += '\n';
            }
        } else {
            buffer.append(text, size);
        }
        self.current_.spans_.emplace_back(offset, buffer.size() - offset);
    } catch (...) {
        self.out_of_memory_ = true;
    }
    self.field_line_ = self.line_; // the next field starts after this one's comma
}

void Reader::on_record_end(int, void *self_ptr)
{
    static_cast<Reader *>(self_ptr)->record_done_ = true;
}

void Reader::feed(const char *data, size_t size)
{
    // libcsv grows its field buffer by the block size: grown by what it holds already,
    // a long field costs few copies.
    csv_set_blk_size(&parser_, std::max(kParserBlock, csv_get_buffer_size(&parser_)));
    const size_t fed = csv_parse(&parser_, data, size, on_field, on_record_end, this);
    if (out_of_memory_)
        fail_memory();
    if (fed != size)
        fail_parse();
}

bool Reader::fill()
{
    const qint64 n = device_.read(block_.data(), qint64(block_.size()));
    if (n < 0)
        throw ParseError(device_.errorString());
    pos_ = block_.data();
    end_ = pos_ + n;
    return n > 0;
}

bool Reader::take_record(Record &record)
{
    if (bad_text_line_ != 0)
        fail(QStringLiteral("the text is not valid UTF-8"), bad_text_line_);
    current_.line_ = record_line_;
    std::swap(record, current_);
    current_.clear();
    record_done_ = false;
    in_record_ = false;
    return true;
}

bool Reader::next(Record &record)
{
    if (finished_)
        return false;
    while (pos_ < end_ || fill()) {
        if (after_cr_) {
            // The LF of a CR LF that the block boundary split: no line of its own.
            after_cr_ = false;
            if (*pos_ == '\n') {
                feed(pos_, 1);
                ++pos_;
                continue;
            }
        }
        // Fed up to one line break at a time, so that a record's first line is known; a
        // piece ends at most one record, since its only line break is its last character.
        const char *stop = pos_;
        while (stop < end_ && *stop != '\n' && *stop != '\r')
            ++stop;
        const bool line_ends = stop < end_;
        if (line_ends) {
            if (*stop == '\r' && stop + 1 < end_ && stop[1] == '\n')
                ++stop;
            else if (*stop == '\r' && stop + 1 == end_)
                after_cr_ = true;
            ++stop;
        }
        const char *piece = pos_;
        const size_t size = size_t(stop - pos_);
        pos_ = stop;
        if (!line_begun_) {
            line_begun_ = true;
            ++line_;
            if (!in_record_) {
                record_line_ = line_;
                field_line_ = line_;
            }
        }
        feed(piece, size);
        if (line_ends)
            line_begun_ = false;
        if (record_done_)
            return take_record(record);
        in_record_ = in_record_ || !is_blank(piece, size);
    }
    finished_ = true;
    if (!in_record_)
        return false;
    // A line break ends the last record unless a quoted field is still open, which would
    // swallow it: such a file is cut short or has a stray quote.
    static const char kEnd = '\n';
    feed(&kEnd, 1);
    if (!record_done_)
        fail(QStringLiteral("a quoted field is not closed before the end of the file"), field_line_);
    return take_record(record);
}

} // namespace csv
