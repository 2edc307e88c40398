/*
 * Paints a receipt page in 8-bit grey at the resolution of the thermal head, then thresholds it to
 * one bit per dot. Millimetres of the page are mapped to dots, with the side margins outside the
 * printable band dropped. Rules are drawn first; then each text is split into pieces by font,
 * measured, aligned as a whole, and drawn piece by piece. The grey step lets the glyphs be
 * antialiased before the final choice between black and white.
 */
#include "services/printing/page_raster.h"

#include "services/receipt_page.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace printing {

namespace {

using Face = ReceiptPage::Face;
using Align = ReceiptPage::Align;

constexpr double kMmPerPoint = 25.4 / 72.0;
// Below the last baseline: its descenders and a little paper before the feed.
constexpr double kTailMm = 3.0;

// The family of a fallback font file, added to the application's fonts once.
QString fallback_family(Face face)
{
    // Indexed by the value of Face, so the regular file must stay first and the bold one second. A
    // font file that does not load leaves an empty family name here, because value(0) of an empty
    // list is an empty string.
    static const QString families[2] = {
        QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(QStringLiteral(TAVOLIX_RECEIPT_FONT))).value(0),
        QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(QStringLiteral(TAVOLIX_RECEIPT_FONT_BOLD)))
            .value(0)};
    return families[int(face)];
}

QFont font_for(bool fallback, Face face, double size)
{
    QFont font(fallback ? fallback_family(face) : QStringLiteral("Helvetica"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(face == Face::Bold);
    // Without hinting, glyph advances are not fitted to the pixel grid, which keeps the measured
    // widths proportional to the point size.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPointSizeF(size);
    return font;
}

} // namespace

QImage draw_page_raster(const ReceiptPage &page, int width_dots)
{
    // One scale serves both directions: 576 dots give 8 dots per mm, 384 give about 5.33. On an 80
    // mm page left_mm is 4, so x = 40 mm lands on dot (40 - 4) * 8 = 288, the middle of the head.
    const double dots_per_mm = width_dots / kPrintableMm;
    const double left_mm = (page.width_mm() - kPrintableMm) / 2.0;
    // A last line at 100 mm on a 200 mm page gives 103 mm, or 824 dots at 8 per mm. The lower
    // bound of one row avoids a null image, which could not be painted on.
    const double height_mm = std::min(page.bottom_mm() + kTailMm, page.height_mm());
    const int height_dots = std::max(1, int(std::ceil(height_mm * dots_per_mm)));

    QImage grey(width_dots, height_dots, QImage::Format_Grayscale8);
    // Point sizes then map to the head's dots.
    grey.setDotsPerMeterX(qRound(dots_per_mm * 1000.0));
    grey.setDotsPerMeterY(qRound(dots_per_mm * 1000.0));
    grey.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read below.
        QPainter painter(&grey);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const auto x_dots = [&](double mm) { return (mm - left_mm) * dots_per_mm; };
        const double dots_per_point = dots_per_mm * kMmPerPoint;

        painter.setPen(QPen(Qt::black, dots_per_point)); // the PDF's default line width, 1 point
        for (const ReceiptPage::Rule &r : page.rules()) {
            const double y = r.top * dots_per_mm;
            painter.drawLine(QPointF(x_dots(r.from), y), QPointF(x_dots(r.to), y));
        }

        for (const ReceiptPage::Text &t : page.texts()) {
            struct Drawn
            {
                QFont font;
                QString text;
                double width_dots;
            };
            // All pieces are measured before the first is drawn, since centring and right
            // alignment need the width of the whole text.
            std::vector<Drawn> drawn;
            double total = 0.0;
            for (const ReceiptPage::Piece &piece : ReceiptPage::pieces(t.text, t.face)) {
                QFont font = font_for(piece.fallback, t.face, t.size);
                // Helvetica pieces are as wide as the PDF's metrics say; the fallback
                // pieces are the same font file the PDF embeds.
                const double width = piece.fallback ? QFontMetricsF(font, &grey).horizontalAdvance(piece.text)
                                                    : ReceiptPage::base_width(piece.text, t.face, t.size) * dots_per_point;
                drawn.push_back({font, piece.text, width});
                total += width;
            }
            double shift = 0.0;
            if (t.align == Align::Centre)
                shift = total / 2.0;
            else if (t.align == Align::Right)
                shift = total;
            // A stamp turns about its anchor, as the PDF's text matrix does; level text
            // has no turn.
            painter.save();
            painter.translate(x_dots(t.x), t.top * dots_per_mm);
            // QPainter turns clockwise for positive angles because its y axis points down; the
            // sign is flipped to turn counter-clockwise as PDF does.
            if (t.angle != 0.0)
                painter.rotate(-t.angle);
            double x = -shift;
            for (const Drawn &d : drawn) {
                painter.setFont(d.font);
                // The font the system supplies may be wider or narrower than the metrics used for
                // the layout, so each piece is stretched to its planned width: 110 natural dots in
                // a 100 dot slot are scaled by 0.91. A piece without any advance is left unscaled,
                // which avoids a division by zero.
                const double natural = QFontMetricsF(d.font, &grey).horizontalAdvance(d.text);
                painter.save();
                painter.translate(x, 0.0);
                if (natural > 0.0)
                    painter.scale(d.width_dots / natural, 1.0);
                if (t.outline) {
                    QPainterPath path;
                    path.addText(QPointF(0.0, 0.0), d.font, d.text);
                    painter.strokePath(path, QPen(Qt::black, 0.6 * dots_per_point));
                } else {
                    painter.drawText(QPointF(0.0, 0.0), d.text);
                }
                painter.restore();
                x += d.width_dots;
            }
            painter.restore();
        }
    }

    QImage mono(width_dots, height_dots, QImage::Format_Mono);
    // Index 0 is white, so filling with 0 clears the paper and the loop only has to set the black
    // bits.
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    for (int y = 0; y < height_dots; ++y) {
        const uchar *in = grey.constScanLine(y);
        uchar *out = mono.scanLine(y);
        // Format_Mono keeps the leftmost dot in the highest bit: x = 10 is byte 1, mask 0x80 >> 2
        // = 0x20. Grey values from 128 up stay white.
        for (int x = 0; x < width_dots; ++x)
            if (in[x] < 128)
                out[x >> 3] |= uchar(0x80 >> (x & 7));
    }
    return mono;
}

} // namespace printing
