#include "utils/csv_reader.h"

#include <cstring>

namespace csv {

namespace {

// libcsv drops spaces and tabs around unquoted fields by default; the caller decides.
int no_space(unsigned char) { return 0; }

bool is_ascii(const char *data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    return true;
}

// One line of the file: up to and including its CR LF, LF or CR, or the rest.
size_t line_length(const char *pos, const char *end)
{
    const char *p = pos;
    while (p < end && *p != '\n' && *p != '\r')
        ++p;
    if (p == end)
        return size_t(p - pos);
    if (*p == '\r' && p + 1 < end && p[1] == '\n')
        ++p;
    return size_t(p - pos) + 1;
}

bool is_blank_line(const char *line, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (line[i] != '\r' && line[i] != '\n')
            return false;
    return true;
}

} // namespace

Reader::Reader(const QByteArray &bytes)
{
    if (csv_init(&parser_, 0) != 0)
        throw std::bad_alloc();
    csv_set_space_func(&parser_, no_space);
    csv_set_blk_size(&parser_, 4096);
    pos_ = bytes.constData();
    end_ = pos_ + bytes.size();
    static const char kBom[] = "\xEF\xBB\xBF";
    if (end_ - pos_ >= 3 && std::memcmp(pos_, kBom, 3) == 0)
        pos_ += 3;
}

Reader::~Reader() { csv_free(&parser_); }

void Reader::fail(const QString &what, int line) const
{
    throw ParseError(QStringLiteral("line %1: %2").arg(line).arg(what));
}

void Reader::on_field(void *data, size_t size, void *self_ptr)
{
    Reader &self = *static_cast<Reader *>(self_ptr);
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
    self.field_line_ = self.line_; // the next field starts after this one's comma
}

void Reader::on_record_end(int, void *self_ptr)
{
    static_cast<Reader *>(self_ptr)->record_done_ = true;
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
    while (pos_ < end_) {
        // Fed one line at a time, so that a record's first line is known; a line ends
        // at most one record, since its only line break is its last character.
        const size_t size = line_length(pos_, end_);
        const char *line = pos_;
        pos_ += size;
        ++line_;
        if (!in_record_) {
            record_line_ = line_;
            field_line_ = line_;
        }
        if (csv_parse(&parser_, line, size, on_field, on_record_end, this) != size)
            fail(QString::fromLatin1(csv_strerror(csv_error(&parser_))), field_line_);
        if (record_done_)
            return take_record(record);
        in_record_ = in_record_ || !is_blank_line(line, size);
    }
    if (finished_)
        return false;
    finished_ = true;
    if (in_record_) {
        // A line break ends the last record unless a quoted field is still open, which
        // would swallow it: such a file is cut short or has a stray quote.
        static const char kEnd = '\n';
        if (csv_parse(&parser_, &kEnd, 1, on_field, on_record_end, this) != 1)
            fail(QString::fromLatin1(csv_strerror(csv_error(&parser_))), field_line_);
        if (!record_done_)
            fail(QStringLiteral("a quoted field is not closed before the end of the file"), field_line_);
        return take_record(record);
    }
    return false;
}

} // namespace csv
