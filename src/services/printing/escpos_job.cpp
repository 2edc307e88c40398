#include "services/printing/escpos_job.h"

#include <QImage>

#include <algorithm>

namespace printing {

EscPosJob &EscPosJob::drawer_pulse()
{
    bytes_.append("\x1B\x70\x00\x19\xFA", 5);
    return *this;
}

EscPosJob &EscPosJob::raster(const QImage &picture)
{
    // One bit per dot, the leftmost in the high bit, 1 for a dot: a mono image whose
    // colour 1 is the darker one, as it is or inverted.
    QImage mono = picture.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
    if (mono.colorCount() == 2 && qGray(mono.color(0)) < qGray(mono.color(1)))
        mono.invertPixels();
    const int row_bytes = (mono.width() + 7) / 8;
    const uchar pad = mono.width() % 8 ? uchar(0xFF >> (mono.width() % 8)) : 0; // bits past the width
    for (int top = 0; top < mono.height(); top += kBandRows) {
        const int rows = std::min(kBandRows, mono.height() - top);
        const char header[8] = {'\x1D', 'v', '0', '\x00', char(row_bytes & 0xFF), char(row_bytes >> 8),
                                char(rows & 0xFF), char(rows >> 8)};
        bytes_.append(header, 8);
        for (int y = top; y < top + rows; ++y) {
            bytes_.append(reinterpret_cast<const char *>(mono.constScanLine(y)), row_bytes);
            bytes_.back() = char(uchar(bytes_.back()) & ~pad);
        }
    }
    return *this;
}

EscPosJob &EscPosJob::feed(int lines)
{
    const char command[3] = {'\x1B', 'd', char(std::clamp(lines, 0, 255))};
    bytes_.append(command, 3);
    return *this;
}

EscPosJob &EscPosJob::partial_cut()
{
    bytes_.append("\x1D\x56\x01", 3);
    return *this;
}

} // namespace printing
