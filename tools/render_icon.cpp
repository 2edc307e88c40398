// Draws the Tavolix icon, a white serving cloche on an orange tile, and writes it as
// icon.svg (the vector form) and as PNG files of the given sizes. Both forms come from
// the one list of shapes below, so they cannot drift apart.
//
//   tavolix-icon <output dir> <size>...   e.g. tavolix-icon assets 256 48 32 16

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace {

// Side of the square canvas whose units all coordinates below use. The SVG header states 256 as
// literal text, so a change here has to be made there too.
constexpr double kCanvas = 256.0;

// The tile: a rounded square with the program's orange gradient, top-left to bottom-right.
constexpr double kTileInset = 8, kTileRadius = 52;
const char *const kTileFrom = "#FF6B35";
const char *const kTileTo = "#FF8C00";
// The cloche: a half disc on a base bar, a knob on top and a soft highlight arc.
constexpr double kDomeX = 128, kDomeY = 170, kDomeRadius = 78;
// The knob ends at 78 + 13 = 91 and the dome begins at 170 - 78 = 92, so moving either one opens a
// gap or makes them overlap.
constexpr double kKnobY = 78, kKnobRadius = 13;
constexpr double kShineRadius = 56, kShineFrom = 160, kShineTo = 118, kShineWidth = 9; // degrees, counter-clockwise
const char *const kWhite = "#FFFFFF";
const char *const kShine = "#FFC9B3";
// The base spans x 32 to 224, centred on 128 like the dome. It starts at 176, which leaves a
// 6-unit strip of tile showing under the dome's flat edge at 170.
constexpr double kBaseX = 32, kBaseY = 176, kBaseW = 192, kBaseH = 18;
const char *const kBase = "#1E293B";

struct Point
{
    double x, y;
};

// The sine is subtracted because y grows downwards while the angles run counter-clockwise. For the
// highlight's start, 160 degrees at radius 56 around (128, 170) gives about (75.38, 150.85).
Point on_circle(double cx, double cy, double r, double degrees)
{
    const double a = degrees * M_PI / 180.0;
    return {cx + r * std::cos(a), cy - r * std::sin(a)};
}

// Paints back to front, so later shapes cover earlier ones. Scaling maps canvas units to pixels:
// at size 32 one unit is 0.125 pixel and the tile's inset of 8 becomes one pixel.
void paint(QPainter &p, double size)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / kCanvas, size / kCanvas);
    p.setPen(Qt::NoPen);

    const QRectF tile(kTileInset, kTileInset, kCanvas - 2 * kTileInset, kCanvas - 2 * kTileInset);
    QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
    gradient.setColorAt(0, QColor(kTileFrom));
    gradient.setColorAt(1, QColor(kTileTo));
    p.setBrush(gradient);
    p.drawRoundedRect(tile, kTileRadius, kTileRadius);

    p.setBrush(QColor(kWhite));
    p.drawEllipse(QPointF(kDomeX, kKnobY), kKnobRadius, kKnobRadius);
    QPainterPath dome;
    dome.moveTo(kDomeX - kDomeRadius, kDomeY);
    // Qt measures angles counter-clockwise from three o'clock, so 180 with a sweep of -180 runs
    // from the left end over the top to the right end. Closing the path draws the flat bottom.
    dome.arcTo(QRectF(kDomeX - kDomeRadius, kDomeY - kDomeRadius, 2 * kDomeRadius, 2 * kDomeRadius), 180, -180);
    dome.closeSubpath();
    p.drawPath(dome);

    QPen shine(QColor(kShine), kShineWidth, Qt::SolidLine, Qt::RoundCap);
    p.setPen(shine);
    p.setBrush(Qt::NoBrush);
    // drawArc takes sixteenths of a degree: the start is 118 * 16 = 1888 and the counter-clockwise
    // span is 42 * 16 = 672.
    p.drawArc(QRectF(kDomeX - kShineRadius, kDomeY - kShineRadius, 2 * kShineRadius, 2 * kShineRadius),
              static_cast<int>(kShineTo * 16), static_cast<int>((kShineFrom - kShineTo) * 16));

    // Without this reset the base would be outlined with the highlight's wide pen.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kBase));
    p.drawRoundedRect(QRectF(kBaseX, kBaseY, kBaseW, kBaseH), kBaseH / 2, kBaseH / 2);
}

// Writes the same shapes in the same order as paint(), so a shape added to one has to be added to
// the other.
QString svg()
{
    // SVG arcs are given by their end points, not by angles. The path runs clockwise from 160 to
    // 118 degrees, hence the flags "0 0 1": the short arc, in the clockwise direction.
    const Point shine_start = on_circle(kDomeX, kDomeY, kShineRadius, kShineFrom);
    const Point shine_end = on_circle(kDomeX, kDomeY, kShineRadius, kShineTo);
    const double tile = kCanvas - 2 * kTileInset;
    QString out;
    QTextStream s(&out);
    // Four significant digits, so a computed 75.3772 is written as 75.38.
    s.setRealNumberPrecision(4);
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<!-- Tavolix icon: a serving cloche on an orange tile. Written by tools/render_icon.cpp. -->\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
      << "  <defs>\n"
      << "    <linearGradient id=\"tile\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">\n"
      << "      <stop offset=\"0\" stop-color=\"" << kTileFrom << "\"/>\n"
      << "      <stop offset=\"1\" stop-color=\"" << kTileTo << "\"/>\n"
      << "    </linearGradient>\n"
      << "  </defs>\n"
      << "  <rect x=\"" << kTileInset << "\" y=\"" << kTileInset << "\" width=\"" << tile << "\" height=\"" << tile
      << "\" rx=\"" << kTileRadius << "\" fill=\"url(#tile)\"/>\n"
      << "  <circle cx=\"" << kDomeX << "\" cy=\"" << kKnobY << "\" r=\"" << kKnobRadius << "\" fill=\"" << kWhite << "\"/>\n"
      << "  <path d=\"M " << kDomeX - kDomeRadius << ' ' << kDomeY << " A " << kDomeRadius << ' ' << kDomeRadius
      << " 0 0 1 " << kDomeX + kDomeRadius << ' ' << kDomeY << " Z\" fill=\"" << kWhite << "\"/>\n"
      << "  <path d=\"M " << shine_start.x << ' ' << shine_start.y << " A " << kShineRadius << ' ' << kShineRadius
      << " 0 0 1 " << shine_end.x << ' ' << shine_end.y << "\" fill=\"none\" stroke=\"" << kShine
      << "\" stroke-width=\"" << kShineWidth << "\" stroke-linecap=\"round\"/>\n"
      << "  <rect x=\"" << kBaseX << "\" y=\"" << kBaseY << "\" width=\"" << kBaseW << "\" height=\"" << kBaseH
      << "\" rx=\"" << kBaseH / 2 << "\" fill=\"" << kBase << "\"/>\n"
      << "</svg>\n";
    return out;
}

} // namespace

// Returns 2 for bad arguments and 1 for a failed write. Sizes are checked one at a time, so files
// written before a bad size stay in place.
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: tavolix-icon <output dir> <size>...\n");
        return 2;
    }
    const QDir out(args.at(1));
    QFile svg_file(out.filePath(QStringLiteral("icon.svg")));
    if (!svg_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(svg_file.fileName()), qPrintable(svg_file.errorString()));
        return 1;
    }
    svg_file.write(svg().toUtf8());
    svg_file.close();

    for (int i = 2; i < args.size(); ++i) {
        // toInt gives 0 for text that is no number, so the one test below rejects "48px" as well
        // as 0 and negative sizes.
        const int size = args.at(i).toInt();
        if (size <= 0) {
            std::fprintf(stderr, "not a size: %s\n", qPrintable(args.at(i)));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents; clearing it keeps the corners outside the rounded
        // tile transparent.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(painter, size);
        painter.end();
        const QString name = out.filePath(QStringLiteral("icon-%1.png").arg(size));
        if (!image.save(name)) {
            std::fprintf(stderr, "%s: cannot write\n", qPrintable(name));
            return 1;
        }
    }
    return 0;
}
