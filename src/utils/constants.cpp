/*
 * Builds the program's fonts and style sheets as text from the shared colour and font tables. Each
 * tone has a start and an end colour, which the gradient helper joins and the button sheet uses
 * forwards at rest and backwards under the mouse. The functions keep no state, so calls may come
 * in any order.
 */
#include "utils/constants.h"

QFont main_font(int points, bool bold)
{
    return QFont(QString::fromLatin1(FONTS.main), points, bold ? QFont::Bold : QFont::Normal);
}

namespace looks {

QString tone_start(Tone tone)
{
    switch (tone) {
    case Tone::Orange: return QString::fromLatin1(COLORS.btn_primary);
    case Tone::Green: return QString::fromLatin1(COLORS.btn_cash);
    case Tone::Blue: return QString::fromLatin1(COLORS.btn_upi);
    case Tone::Red: return QString::fromLatin1(COLORS.btn_danger);
    case Tone::Grey: return QStringLiteral("#95A5A6");
    }
    // Reached only by a value outside the enumerators. With no default label, compilers can warn
    // when a new tone is left out here.
    return QString();
}

QString tone_end(Tone tone)
{
    switch (tone) {
    case Tone::Orange: return QStringLiteral("#FF8C00");
    case Tone::Green: return QStringLiteral("#27AE60");
    case Tone::Blue: return QStringLiteral("#2980B9");
    case Tone::Red: return QStringLiteral("#C0392B");
    case Tone::Grey: return QStringLiteral("#7F8C8D");
    }
    return QString();
}

// The coordinates are fractions of the painted box, so one text fits a widget of any size.
QString diagonal_gradient(const QString &from, const QString &to)
{
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2)").arg(from, to);
}

// Tone::Green in a table row runs from #2ECC71 to #27AE60, with radius 5 and padding 6px 12px;
// hovering runs it from #27AE60 to #2ECC71.
QString gradient_button(Tone tone, Place place, bool hover, const QString &selector)
{
    QString sizing;
    switch (place) {
    case Place::Header: sizing = QStringLiteral("border-radius: 8px; font-size: 14px;"); break;
    case Place::TableRow: sizing = QStringLiteral("border-radius: 5px; padding: 6px 12px;"); break;
    case Place::DialogFoot: sizing = QStringLiteral("border-radius: 5px; min-height: 40px; max-height: 40px;"); break;
    case Place::Plain: break;
    }
    const QString from = tone_start(tone);
    const QString to = tone_end(tone);
    QString sheet = QStringLiteral("%1 { background: %2; color: white; font-weight: bold; border: none; %3 }")
                        .arg(selector, diagonal_gradient(from, to), sizing);
    // Only the background is restated; text colour, border and sizing still come from the first
    // rule.
    if (hover)
        sheet += QStringLiteral(" %1:hover { background: %2; }").arg(selector, diagonal_gradient(to, from));
    return sheet;
}

// %2 stands twice, so cells and header share one text colour; without cell_line, %4 becomes empty
// and the item rule keeps its padding alone.
QString data_table(bool outer_border, bool cell_line)
{
    return QStringLiteral(
               "QTableWidget { background-color: %1; border-radius: 10px; color: %2; font-size: 13px; "
               "gridline-color: #F0F0F0; border: %3; }"
               " QTableWidget::item { padding: 10px; %4 }"
               " QHeaderView::section { background-color: #F8F9FA; padding: 12px; border: none; "
               "border-bottom: 2px solid #E0E0E0; font-weight: bold; color: %2; font-size: 13px; }")
        .arg(QString::fromLatin1(COLORS.card_bg), QString::fromLatin1(COLORS.text_dark),
             outer_border ? QStringLiteral("1px solid #E0E0E0") : QStringLiteral("none"),
             cell_line ? QStringLiteral("border-bottom: 1px solid #F0F0F0;") : QString());
}

// Each arg() fills the lowest-numbered place left, so the calls must stay in the order selector,
// radius, colour. Without dark_text the sheet sets no text colour.
QString input_field(int radius, bool dark_text, const QString &selector)
{
    return QStringLiteral("%1 { background-color: white; border: 1px solid #CCC; padding: 5px; border-radius: %2px; %3 }")
        .arg(selector)
        .arg(radius)
        .arg(dark_text ? QStringLiteral("color: %1;").arg(QString::fromLatin1(COLORS.text_dark)) : QString());
}

// The descendant selectors limit the label and button rules to widgets inside a message box.
QString alert_box()
{
    return QStringLiteral(
        "QMessageBox { background-color: white; }"
        " QMessageBox QLabel { color: black; font-weight: bold; }"
        " QMessageBox QPushButton { background-color: #E0E0E0; color: black; padding: 5px 15px; border-radius: 3px; }");
}

} // namespace looks
