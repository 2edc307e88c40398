#pragma once

#include <QString>

#include <ostream>
#include <sstream>

// Captures what is written to a standard stream (std::cout, std::cerr) while it lives.
class CapturedStream
{
public:
    explicit CapturedStream(std::ostream &stream) : stream_(stream), old_(stream.rdbuf(buffer_.rdbuf())) {}
    ~CapturedStream() { stream_.rdbuf(old_); }
    CapturedStream(const CapturedStream &) = delete;
    CapturedStream &operator=(const CapturedStream &) = delete;

    std::string text() const { return buffer_.str(); }
    QString qtext() const { return QString::fromStdString(buffer_.str()); }

private:
    std::ostream &stream_;
    std::stringstream buffer_;
    std::streambuf *old_;
};
