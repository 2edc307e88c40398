#pragma once

#include <QByteArray>

class QImage;

namespace printing {

// The bytes of a raw ESC/POS job, built from the few documented commands a receipt
// needs: the drawer pulse, raster bit images, a feed and the partial cut.
class EscPosJob
{
public:
    // ESC p 0 25 250: a pulse on drawer pin 2, 50 ms on and 500 ms off.
    EscPosJob &drawer_pulse();
    // GS v 0 in normal density, in bands of at most kBandRows rows, which every printer's
    // buffer takes. A dark pixel prints a dot (a picture not yet one bit is cut at half
    // grey); the width is rounded up to whole bytes with white.
    EscPosJob &raster(const QImage &picture);
    // ESC d n: prints what is buffered and feeds n lines.
    EscPosJob &feed(int lines);
    // GS V 1: the partial cut.
    EscPosJob &partial_cut();

    const QByteArray &bytes() const { return bytes_; }

    static constexpr int kBandRows = 240;

private:
    QByteArray bytes_;
};

} // namespace printing
