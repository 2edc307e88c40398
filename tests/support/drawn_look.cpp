/*
 * Grabs a widget once into an image, then walks the style declarations and compares each
 * recognised one with sampled pixels or with the palette. The first mismatch ends the walk: its
 * text goes to the caller and the result is false. A declaration that neither pattern matches is
 * passed over, so an empty list succeeds.
 */
#include "support/drawn_look.h"

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QRegularExpression>
#include <QWidget>

#include <cstdlib>

namespace {

// Compares channel by channel and ignores alpha: with tolerance 24, a red of 16 passes against 40
// and fails against 41.
bool close_to(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

bool drawn_with(QWidget *widget, const QString &declarations, QString *why)
{
    // Polishing applies the style sheet, which the palette colours read below depend on.
    widget->ensurePolished();
    const QImage image = widget->grab().toImage();
    const int middle = image.height() / 2;
    const auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    for (const QString &part : declarations.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString declaration = part.trimmed();
        const QRegularExpressionMatch border =
            QRegularExpression(QStringLiteral("^border: (\\d+)px solid (#[0-9A-Fa-f]{6})$")).match(declaration);
        const QRegularExpressionMatch fill =
            QRegularExpression(QStringLiteral("^(background-color|background|color): (#[0-9A-Fa-f]{6})$")).match(declaration);
        if (border.hasMatch()) {
            const QColor want(border.captured(2));
            // "3px" checks x 0, 1 and 2 at half height; "0px" checks nothing.
            for (int x = 0; x < border.captured(1).toInt(); ++x)
                if (image.pixelColor(x, middle) != want)
                    return fail(QStringLiteral("left edge at x %1 is %2").arg(x).arg(image.pixelColor(x, middle).name()));
        } else if (fill.hasMatch()) {
            const QString what = fill.captured(1);
            const QColor want(fill.captured(2));
            if (what == QLatin1String("color")) {
                const QPalette::ColorRole role =
                    qobject_cast<QAbstractButton *>(widget) ? QPalette::ButtonText : QPalette::WindowText;
                if (widget->palette().color(role) != want)
                    return fail(QStringLiteral("text colour is %1").arg(widget->palette().color(role).name()));
            } else if (what == QLatin1String("background-color")) {
                // Column 3 lies inside only while the left border is at most 3 pixels wide.
                const QColor got = image.pixelColor(3, middle);
                if (got != want)
                    return fail(QStringLiteral("inside is %1").arg(got.name()));
            } else {
                const QColor got = image.pixelColor(7, 6);
                if (!close_to(got, want, 24))
                    return fail(QStringLiteral("top left is %1").arg(got.name()));
            }
        }
    }
    return true;
}
