/*
 * Packs a file into one zstd frame and unpacks it again, block by block, so memory use does not
 * grow with the file. Both directions share a shape: open source and target, loop over read, zstd
 * call and write, then sync and close the target. Failures and a raised stop flag end in one
 * throwing helper, which leaves the target as far as it was written. The two functions that only
 * look into a file report trouble by their return value instead.
 */
#include "utils/compressed_file.h"

#include <QFile>

#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace compressed_file {

namespace {

// A level that keeps a year of trade to about a fifth of its size while a copy still
// takes seconds, not minutes; two worker threads beside the caller's.
constexpr int kLevel = 6;
constexpr int kWorkers = 2;
// The zstd magic number 0xFD2FB528 as it stands in the file, low byte first.
constexpr unsigned char kMagic[4] = {0x28, 0xB5, 0x2F, 0xFD};

[[noreturn]] void fail(const QString &path, const QString &reason)
{
    // The two-argument arg() fills both places in one pass, so a path that itself contains "%2"
    // stays intact.
    throw std::runtime_error(QStringLiteral("%1: %2").arg(path, reason).toStdString());
}

// zstd returns errors inside the same size_t that otherwise carries a count or a hint, so each
// result must pass through here before it is used as a number.
void check_zstd(size_t rc, const QString &path)
{
    if (ZSTD_isError(rc))
        fail(path, QString::fromUtf8(ZSTD_getErrorName(rc)));
}

// Polled once per block read, so a stop takes effect after the block in hand; a null pointer means
// the work cannot be stopped.
void check_stop(const std::atomic<bool> *stop, const QString &path)
{
    if (stop && stop->load())
        fail(path, QStringLiteral("the copy was stopped"));
}

void open_or_fail(QFile &file, QIODevice::OpenMode mode)
{
    if (!file.open(mode))
        fail(file.fileName(), file.errorString());
}

// zstd often takes input without giving output yet, so a size of 0 is normal; a short write counts
// as a failure.
void write_all(QFile &file, const char *data, size_t size)
{
    if (size > 0 && file.write(data, qint64(size)) != qint64(size))
        fail(file.fileName(), file.errorString());
}

// Written data reaches the disk before the caller renames the file into place.
void finish_file(QFile &file)
{
    // fsync sees only what the system already has, so QFile's own buffer must be emptied first.
    if (!file.flush())
        fail(file.fileName(), file.errorString());
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0)
        fail(file.fileName(), QString::fromLocal8Bit(strerror(errno)));
#endif
    file.close();
    // close() returns nothing; a failure while closing shows only in error().
    if (file.error() != QFileDevice::NoError)
        fail(file.fileName(), file.errorString());
}

struct CCtxFree
{
    void operator()(ZSTD_CCtx *c) const { ZSTD_freeCCtx(c); }
};
struct DCtxFree
{
    void operator()(ZSTD_DCtx *d) const { ZSTD_freeDCtx(d); }
};

} // namespace

// A file that cannot be opened or is shorter than four bytes counts as not compressed.
bool is_compressed(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = file.read(4);
    return start.size() == 4 && std::equal(start.begin(), start.end(), reinterpret_cast<const char *>(kMagic));
}

void compress(const QString &source, const QString &target, const std::atomic<bool> *stop)
{
    QFile in(source);
    open_or_fail(in, QIODevice::ReadOnly);
    QFile out(target);
    open_or_fail(out, QIODevice::WriteOnly | QIODevice::Truncate);
    std::unique_ptr<ZSTD_CCtx, CCtxFree> cctx(ZSTD_createCCtx());
    if (!cctx)
        fail(target, QStringLiteral("out of memory"));
    check_zstd(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, kLevel), target);
    check_zstd(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 1), target);
    // A library built without threads refuses workers; it then compresses on this thread.
    (void)ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_nbWorkers, kWorkers);
    // Stores the size in the frame header, where content_size() finds it. It also binds the run:
    // if the source yields more or fewer bytes than this, zstd reports an error.
    check_zstd(ZSTD_CCtx_setPledgedSrcSize(cctx.get(), static_cast<unsigned long long>(in.size())), target);

    std::vector<char> in_buffer(ZSTD_CStreamInSize() * 8);
    std::vector<char> out_buffer(ZSTD_CStreamOutSize() * 8);
    for (;;) {
        check_stop(stop, target);
        const qint64 read = in.read(in_buffer.data(), qint64(in_buffer.size()));
        if (read < 0)
            fail(source, in.errorString());
        // The end of the file is a round of its own with empty input, which closes the frame; an
        // empty source therefore still gives a valid frame.
        const bool last = read == 0;
        ZSTD_inBuffer input{in_buffer.data(), size_t(read), 0};
        for (;;) {
            ZSTD_outBuffer output{out_buffer.data(), out_buffer.size(), 0};
            const size_t left = ZSTD_compressStream2(cctx.get(), &output, &input, last ? ZSTD_e_end : ZSTD_e_continue);
            check_zstd(left, target);
            write_all(out, out_buffer.data(), output.pos);
            // Before the end, a block is done once zstd has taken all of it, though output may
            // still be held inside. At the end, only 0 says that everything is flushed, checksum
            // included.
            if (last ? left == 0 : input.pos == input.size)
                break;
        }
        if (last)
            break;
    }
    finish_file(out);
}

void decompress(const QString &source, const QString &target, const std::atomic<bool> *stop)
{
    QFile in(source);
    open_or_fail(in, QIODevice::ReadOnly);
    QFile out(target);
    open_or_fail(out, QIODevice::WriteOnly | QIODevice::Truncate);
    std::unique_ptr<ZSTD_DCtx, DCtxFree> dctx(ZSTD_createDCtx());
    if (!dctx)
        fail(source, QStringLiteral("out of memory"));
    std::vector<char> in_buffer(ZSTD_DStreamInSize() * 8);
    std::vector<char> out_buffer(ZSTD_DStreamOutSize() * 8);
    // Starting at 1 makes an empty source fail the check after the loop.
    size_t frame_left = 1; // 0 once the last frame read is complete
    bool any = false;
    for (;;) {
        check_stop(stop, source);
        const qint64 read = in.read(in_buffer.data(), qint64(in_buffer.size()));
        if (read < 0)
            fail(source, in.errorString());
        if (read == 0)
            break;
        any = true;
        ZSTD_inBuffer input{in_buffer.data(), size_t(read), 0};
        while (input.pos < input.size) {
            ZSTD_outBuffer output{out_buffer.data(), out_buffer.size(), 0};
            // Gives 0 when a frame is complete and fully written out; further input then begins
            // the next frame, so frames placed one after another unpack into one target.
            frame_left = ZSTD_decompressStream(dctx.get(), &output, &input);
            check_zstd(frame_left, source);
            write_all(out, out_buffer.data(), output.pos);
        }
    }
    // Input that ends in mid-frame raises no zstd error, so the last hint is what reveals it.
    if (!any || frame_left != 0)
        fail(source, QStringLiteral("the compressed file is cut short"));
    finish_file(out);
}

QByteArray content_start(const QString &path, int count)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    if (!is_compressed(path))
        return in.read(count);
    std::unique_ptr<ZSTD_DCtx, DCtxFree> dctx(ZSTD_createDCtx());
    if (!dctx)
        return {};
    QByteArray content;
    std::vector<char> in_buffer(ZSTD_DStreamInSize());
    std::vector<char> out_buffer(size_t(std::max<int>(count, 1)));
    while (content.size() < count) {
        const qint64 read = in.read(in_buffer.data(), qint64(in_buffer.size()));
        if (read <= 0)
            break;
        ZSTD_inBuffer input{in_buffer.data(), size_t(read), 0};
        while (input.pos < input.size && content.size() < count) {
            // Room is only what is still wanted: with count 100 and 60 bytes held, 40 are offered,
            // so the content cannot pass count.
            ZSTD_outBuffer output{out_buffer.data(), out_buffer.size() - size_t(content.size()), 0};
            // Damage ends the search without a throw; bytes gathered by earlier calls are still
            // returned.
            if (ZSTD_isError(ZSTD_decompressStream(dctx.get(), &output, &input)))
                return content;
            content.append(out_buffer.data(), qsizetype(output.pos));
        }
    }
    return content.left(count);
}

qint64 content_size(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    // Magic 4, descriptor 1, window 1, dictionary id 4 and content size 8 bytes make 18; a shorter
    // file simply gives fewer.
    const QByteArray header = in.read(18); // the longest frame header
    const unsigned long long size = ZSTD_getFrameContentSize(header.constData(), size_t(header.size()));
    if (size == ZSTD_CONTENTSIZE_UNKNOWN || size == ZSTD_CONTENTSIZE_ERROR)
        return -1;
    return qint64(size);
}

} // namespace compressed_file
