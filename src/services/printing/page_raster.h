#pragma once

#include <QImage>

class ReceiptPage;

namespace printing {

// The printer's picture of a receipt page: the same texts and rules the PDF draws,
// painted with QPainter at the thermal head's resolution and cut to one bit.
//
// The 72 mm printable band in the middle of the 80 mm page (4 mm to 76 mm, which holds
// everything the receipt places) spans `width_dots`: 576 dots is 8 dots per mm, the
// head's 203 dpi; 384 dots scales the layout to a 58 mm roll's 48 mm. The picture ends
// a little below the last line, so the roll carries no blank tail. Texts are placed and
// measured with the PDF's own font metrics; the glyphs come from the fonts the system
// gives for Helvetica and from the receipt's fallback fonts.
//
// Returns a Format_Mono image, colour index 1 black. Needs a QGuiApplication.
QImage draw_page_raster(const ReceiptPage &page, int width_dots);

// The printable band the picture covers, in millimetres of the page.
inline constexpr double kPrintableMm = 72.0;

} // namespace printing
