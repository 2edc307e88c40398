#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// One page of the receipt as a list of texts and rules, placed in millimetres from the
// left and top edges (a text by its baseline), written out as a PDF with libharu.
//
// Texts use Helvetica and Helvetica-Bold; characters those fonts lack are drawn from
// the DejaVu fallback fonts, embedded with only the glyphs the page needs. A text that
// mixes both is measured as a whole, so centred and right-aligned texts stay in place.
class ReceiptPage
{
public:
    enum class Face { Regular, Bold };
    enum class Align { Left, Centre, Right };

    // The tallest page PDF readers accept: 14400 points.
    static constexpr double kMaxHeightMm = 5080.0;

    ReceiptPage(double width_mm, double height_mm);

    void text(double top_mm, double x_mm, Align align, Face face, double size, const QString &text);
    // A word stamped across the page: centred on (x, top), turned counter-clockwise by
    // `angle_deg`, drawn in outline so that the lines beneath stay readable.
    void stamp(double top_mm, double x_mm, Face face, double size, const QString &text, double angle_deg);
    void rule(double top_mm, double from_x_mm, double to_x_mm);

    // The complete PDF file. Throws ReceiptError when the document cannot be made.
    QByteArray render() const;

    // The page as described, for drawing it elsewhere (the printer's picture).
    struct Text
    {
        double top, x;
        Align align;
        Face face;
        double size;
        QString text;
        double angle = 0.0;   // degrees, counter-clockwise
        bool outline = false; // stroked, not filled
    };
    struct Rule
    {
        double top, from, to;
    };
    double width_mm() const { return width_; }
    double height_mm() const { return height_; }
    const std::vector<Text> &texts() const { return texts_; }
    const std::vector<Rule> &rules() const { return rules_; }
    // The lowest baseline or rule, in millimetres from the top.
    double bottom_mm() const;

    // A text cut where its font changes: pieces Helvetica draws, and pieces drawn from the
    // fallback font (characters neither draws come out as "?" in a Helvetica piece).
    struct Piece
    {
        bool fallback = false;
        QString text;
    };
    static std::vector<Piece> pieces(const QString &text, Face face);
    // A Helvetica piece's width in points, from the PDF's own font metrics.
    static double base_width(const QString &piece, Face face, double size);

private:
    double width_, height_;
    std::vector<Text> texts_;
    std::vector<Rule> rules_;
};
