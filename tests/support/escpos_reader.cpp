/*
 * Decodes a print job into a list of commands and a picture, and measures how much ink of one
 * picture is absent from another. The reader advances by the length of each command it recognises
 * and gathers raster bands on the way; they are joined only once the whole job has been read. On
 * an error it returns at once with ok still false, the commands read so far and no picture.
 */
#include "support/escpos_reader.h"

#include <algorithm>

EscPosReading read_escpos(const QByteArray &job)
{
    EscPosReading r;
    std::vector<QImage> bands;
    // Past the end this gives 0x100, which equals no real byte, so a job cut off within a command
    // matches no branch and is reported as unknown at that command's first byte.
    auto byte = [&](qsizetype at) { return at < job.size() ? quint8(job[at]) : 0x100; };
    qsizetype at = 0;
    while (at < job.size()) {
        if (byte(at) == 0x1B && byte(at + 1) == 'p' && at + 5 <= job.size()) {
            r.commands << QStringLiteral("pulse");
            r.pulse = job.mid(at + 2, 3);
            at += 5;
        } else if (byte(at) == 0x1D && byte(at + 1) == 'v' && byte(at + 2) == '0' && at + 8 <= job.size()) {
            // Both sizes are 16 bits, low byte first: 0x30 0x00 is 48 bytes, or 384 dots.
            const int row_bytes = byte(at + 4) | (byte(at + 5) << 8), rows = byte(at + 6) | (byte(at + 7) << 8);
            // Multiplied as qsizetype because two 16-bit sizes can exceed an int.
            if (at + 8 + qsizetype(row_bytes) * rows > job.size()) {
                r.error = QStringLiteral("raster band past the end");
                return r;
            }
            if (r.width_dots && r.width_dots != row_bytes * 8) {
                r.error = QStringLiteral("bands of different widths");
                return r;
            }
            r.width_dots = row_bytes * 8;
            QImage band(row_bytes * 8, rows, QImage::Format_Grayscale8);
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < row_bytes * 8; ++x) {
                    // The highest bit is the leftmost dot: x 10 is bit 0x20 of the row's second
                    // byte.
                    const bool dot = quint8(job[at + 8 + y * row_bytes + x / 8]) & (0x80 >> (x % 8));
                    band.scanLine(y)[x] = dot ? 0 : 255;
                }
            bands.push_back(band);
            // Bands that follow each other directly are listed as one "raster".
            if (r.commands.isEmpty() || r.commands.last() != QLatin1String("raster"))
                r.commands << QStringLiteral("raster");
            at += 8 + qsizetype(row_bytes) * rows;
        } else if (byte(at) == 0x1B && byte(at + 1) == 'd' && at + 3 <= job.size()) {
            r.commands << QStringLiteral("feed %1").arg(byte(at + 2));
            at += 3;
        } else if (byte(at) == 0x1D && byte(at + 1) == 'V' && at + 3 <= job.size()) {
            r.commands << QStringLiteral("cut %1").arg(byte(at + 2));
            at += 3;
        } else {
            r.error = QStringLiteral("unknown byte 0x%1 at %2").arg(byte(at), 2, 16, QLatin1Char('0')).arg(at);
            return r;
        }
    }
    int height = 0;
    for (const QImage &band : bands)
        height += band.height();
    r.picture = QImage(r.width_dots, height, QImage::Format_Grayscale8);
    int top = 0;
    for (const QImage &band : bands) {
        for (int y = 0; y < band.height(); ++y)
            std::copy_n(band.constScanLine(y), band.width(), r.picture.scanLine(top + y));
        top += band.height();
    }
    r.ok = true;
    return r;
}

// Works one way: ink that only `b` has is not counted, so a full comparison needs a second call
// with the pictures swapped. No ink in `a` gives 0; 1 unmatched pixel of 4 dark ones gives 0.25.
double unmatched_ink(const QImage &a, const QImage &b, int radius)
{
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8), gb = b.convertToFormat(QImage::Format_Grayscale8);
    const int w = std::min(ga.width(), gb.width()), h = std::min(ga.height(), gb.height());
    auto dark = [](const QImage &img, int x, int y) { return img.constScanLine(y)[x] < 128; };
    qint64 ink = 0, unmatched = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!dark(ga, x, y))
                continue;
            ++ink;
            bool near = false;
            for (int dy = -radius; dy <= radius && !near; ++dy)
                for (int dx = -radius; dx <= radius && !near; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    near = nx >= 0 && ny >= 0 && nx < w && ny < h && dark(gb, nx, ny);
                }
            unmatched += !near;
        }
    return ink ? double(unmatched) / double(ink) : 0.0;
}
