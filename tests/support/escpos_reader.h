#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// A raw ESC/POS job read back command by command, knowing only what the program sends:
// ESC p (drawer pulse), GS v 0 (raster bands), ESC d (feed) and GS V (cut).
struct EscPosReading
{
    bool ok = false;
    QString error;          // the first byte that is none of those commands
    QStringList commands;   // "pulse", "raster", "feed 4", "cut 1", in order
    QByteArray pulse;       // the pulse's three parameters
    int width_dots = 0;     // 8 per byte of a raster row; every band the same
    QImage picture;         // the bands stacked, a dot black
};

EscPosReading read_escpos(const QByteArray &job);

// The share of `a`'s black pixels with no black pixel of `b` within `radius` pixels
// across and down; both pictures are compared over the rows and columns they share.
double unmatched_ink(const QImage &a, const QImage &b, int radius = 0);
