#pragma once

#include <QFont>
#include <QString>

// The program's one look: named colours, the font family and sizes, and the style
// sheets of the looks that recur on several screens.

struct ColorTable
{
    const char *sidebar_bg = "#2A2D34";
    const char *sidebar_text = "#B0B3B8";
    const char *sidebar_active = "#FF6B35";
    const char *sidebar_active_text = "#FFFFFF";
    const char *main_bg = "#F4F6F8";
    const char *card_bg = "#FFFFFF";
    const char *text_dark = "#333333";
    const char *text_light = "#777777";
    const char *btn_primary = "#FF6B35";
    const char *btn_secondary = "#FFFFFF";
    const char *btn_cash = "#2ECC71";
    const char *btn_upi = "#3498DB";
    const char *btn_card = "#9B59B6";
    const char *btn_danger = "#E74C3C";
};
inline constexpr ColorTable COLORS{};

struct FontSizes
{
    int h1 = 24;
    int h2 = 18;
    int h3 = 14;
    int body = 12;
    int small = 10;
};

struct FontTable
{
    const char *main = "Segoe UI";
    FontSizes sizes{};
};
inline constexpr FontTable FONTS{};

// The program's font family at a point size, regular or bold.
QFont main_font(int points, bool bold = false);

// Stand-ins for "Segoe UI" on systems that lack it, in order of preference: humanist
// sans families with the rupee sign.
inline constexpr const char *kFallbackFontFamilies[] = {"Noto Sans", "DejaVu Sans"};

namespace looks {

// A named colour of COLORS as style-sheet text.
inline QString colour(const char *name) { return QString::fromLatin1(name); }

enum class Tone { Orange, Green, Blue, Red, Grey };
// Where a gradient button stands; the place fixes its radius, padding and text size.
enum class Place {
    Header,      // radius 8, 14 px text
    TableRow,    // radius 5, padding 6 px by 12 px
    DialogFoot,  // 40 px high, radius 5
    Plain        // colours only
};

QString tone_start(Tone tone);
QString tone_end(Tone tone);
// "qlineargradient(...)" from the top-left to the bottom-right corner.
QString diagonal_gradient(const QString &from, const QString &to);

// A gradient button. `selector` is the widget's style-sheet selector ("QPushButton",
// "QPushButton#name"); with `hover` the two colours swap places under the mouse.
QString gradient_button(Tone tone, Place place, bool hover = true, const QString &selector = QStringLiteral("QPushButton"));

// The data table look; `outer_border` adds 1 px #E0E0E0, `cell_line` the cells' bottom line.
QString data_table(bool outer_border = false, bool cell_line = true);

// White field with a 1 px #CCC border, padding 5; radius 3 for forms, 5 above lists.
QString input_field(int radius = 3, bool dark_text = true, const QString &selector = QStringLiteral("QLineEdit"));

// The stock-limit alert box: white, bold black text, a grey button.
QString alert_box();

} // namespace looks
