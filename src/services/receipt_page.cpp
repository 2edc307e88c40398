#include "services/receipt_page.h"

#include "services/printer_service.h"
#include "utils/truetype_font.h"

#include <QFile>

#include <hpdf.h>
#include <hpdf_doc.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr HPDF_REAL kOutlineWidth = 0.6; // points: a stamp's stroke
double points(double mm) { return mm * kPointsPerMm; }
static_assert(ReceiptPage::kMaxHeightMm == HPDF_MAX_PAGE_SIZE * 25.4 / 72.0);

const char *const kFallbackPaths[] = {TAVOLIX_RECEIPT_FONT, TAVOLIX_RECEIPT_FONT_BOLD};
const char *const kBaseFonts[] = {"Helvetica", "Helvetica-Bold"};

// Windows-1252 for the characters Helvetica draws through WinAnsiEncoding; control
// characters become spaces, anything else has no byte.
std::optional<char> cp1252_byte(char32_t ch)
{
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
    };
    if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0))
        return ' ';
    if (ch < 0x7F || (ch >= 0xA0 && ch <= 0xFF))
        return char(ch);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] != 0 && kHigh[i] == ch)
            return char(0x80 + i);
    return std::nullopt;
}

void append_utf8(std::string &out, char32_t ch)
{
    const QByteArray utf8 = QString::fromUcs4(&ch, 1).toUtf8();
    out.append(utf8.constData(), size_t(utf8.size()));
}

// A piece of a text in one font: WinAnsi bytes for Helvetica, UTF-8 for the fallback.
struct Run
{
    bool fallback = false;
    std::string bytes;
};

// Everything one face needs: the fallback font file when some character asks for it,
// and the characters the page draws from it.
struct FaceNeeds
{
    std::shared_ptr<const TrueTypeFont> fallback;
    std::vector<char32_t> chars;
};

std::vector<Run> split_runs(const QString &text, int face, FaceNeeds &needs)
{
    std::vector<Run> runs;
    for (const ReceiptPage::Piece &piece : ReceiptPage::pieces(text, ReceiptPage::Face(face))) {
        Run run{piece.fallback, {}};
        for (char32_t ch : piece.text.toUcs4()) {
            if (piece.fallback) {
                append_utf8(run.bytes, ch);
                needs.chars.push_back(ch);
            } else {
                run.bytes.push_back(*cp1252_byte(ch));
            }
        }
        if (piece.fallback && !needs.fallback)
            needs.fallback = TrueTypeFont::load_cached(QString::fromUtf8(kFallbackPaths[face]));
        runs.push_back(std::move(run));
    }
    return runs;
}

using PdfDoc = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, decltype(&HPDF_Free)>;

void check(HPDF_Doc pdf, const char *step)
{
    const HPDF_STATUS error = HPDF_GetError(pdf);
    if (error != HPDF_OK)
        throw ReceiptError(QStringLiteral("PDF library error 0x%1 (detail %2) while %3")
                               .arg(uint(error), 4, 16, QLatin1Char('0'))
                               .arg(uint(HPDF_GetErrorDetail(pdf)))
                               .arg(QLatin1String(step))
                               .toStdString());
}

// Loads the fallback font for one face into the document: a small font file holding
// just the needed glyphs when it can be made, else the whole font file. `file` keeps
// the small file on disk until the document is written.
HPDF_Font load_fallback(HPDF_Doc pdf, const FaceNeeds &needs, TrueTypeFont::File &file)
{
    file = needs.fallback->subset_file(needs.chars);
    const char *name = HPDF_LoadTTFontFromFile(pdf, QFile::encodeName(file.path).constData(), HPDF_TRUE);
    check(pdf, "loading the fallback font");
    HPDF_Font font = HPDF_GetFont(pdf, name, "UTF-8");
    check(pdf, "loading the fallback font");
    return font;
}

// The map from the fallback font's character codes to text. libharu's UTF-8 encoder
// draws each character by its 16-bit Unicode value as code and glyph id (Identity-H),
// but names its encoding CMap, a CID map, as the font's ToUnicode map, which readers
// reject. The valid map says each drawn code is that character, in bfchar blocks of at
// most 100 entries, as the CMap format allows.
QByteArray to_unicode_cmap(std::vector<char32_t> chars)
{
    std::sort(chars.begin(), chars.end());
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n"
                      "12 dict begin\n"
                      "begincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n"
                      "/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (size_t from = 0; from < chars.size(); from += 100) {
        const size_t to = std::min(chars.size(), from + 100);
        cmap += QByteArray::number(qulonglong(to - from)) + " beginbfchar\n";
        for (size_t i = from; i < to; ++i) {
            const QByteArray hex = QByteArray::number(uint(chars[i]), 16).toUpper().rightJustified(4, '0');
            cmap += '<' + hex + "> <" + hex + ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\n"
            "CMapName currentdict /CMap defineresource pop\n"
            "end\n"
            "end\n";
    return cmap;
}

// Gives the fallback font the valid ToUnicode map of the characters the page draws
// from it. The encoder's map stays in the file for its Encoding role only.
void replace_to_unicode(HPDF_Doc pdf, HPDF_Font font, const std::vector<char32_t> &chars)
{
    HPDF_Dict stream = HPDF_DictStream_New(pdf->mmgr, pdf->xref);
    if (!stream)
        return check(pdf, "writing the text map");
    stream->filter = HPDF_STREAM_FILTER_FLATE_DECODE;
    const QByteArray cmap = to_unicode_cmap(chars);
    HPDF_Stream_Write(stream->stream, reinterpret_cast<const HPDF_BYTE *>(cmap.constData()), HPDF_UINT(cmap.size()));
    HPDF_Dict_Add(font, "ToUnicode", stream);
    check(pdf, "writing the text map");
}

QByteArray saved_bytes(HPDF_Doc pdf)
{
    HPDF_SaveToStream(pdf);
    check(pdf, "writing the document");
    QByteArray bytes(qsizetype(HPDF_GetStreamSize(pdf)), Qt::Uninitialized);
    HPDF_ResetStream(pdf);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        HPDF_UINT32 size = HPDF_UINT32(bytes.size() - filled);
        HPDF_ReadFromStream(pdf, reinterpret_cast<HPDF_BYTE *>(bytes.data() + filled), &size);
        if (size == 0)
            break;
        filled += size;
    }
    if (filled != bytes.size())
        throw ReceiptError("PDF library returned a short document");
    return bytes;
}

} // namespace

ReceiptPage::ReceiptPage(double width_mm, double height_mm) : width_(width_mm), height_(height_mm) {}

std::vector<ReceiptPage::Piece> ReceiptPage::pieces(const QString &text, Face face)
{
    std::vector<Piece> out;
    auto piece = [&](bool fallback) -> QString & {
        if (out.empty() || out.back().fallback != fallback)
            out.push_back({fallback, {}});
        return out.back().text;
    };
    std::shared_ptr<const TrueTypeFont> fallback;
    const char *path = kFallbackPaths[int(face)];
    for (char32_t ch : text.toUcs4()) {
        if (const std::optional<char> byte = cp1252_byte(ch)) {
            // Control characters are drawn as spaces.
            piece(false) += *byte == ' ' ? QChar(u' ') : QString::fromUcs4(&ch, 1);
            continue;
        }
        if (!fallback) {
            try {
                fallback = TrueTypeFont::load_cached(QString::fromUtf8(path));
            } catch (const TrueTypeFontError &e) {
                throw ReceiptError(std::string("Cannot read the receipt font ") + path + ": " + e.what());
            }
        }
        // The fallback is reached through 16-bit character codes; beyond them, or for a
        // character the fallback lacks as well, a question mark keeps the gap visible.
        if (ch > 0xFFFF || !fallback->has_glyph(ch)) {
            piece(false) += QLatin1Char('?');
            continue;
        }
        piece(true) += QString::fromUcs4(&ch, 1);
    }
    return out;
}

double ReceiptPage::base_width(const QString &piece, Face face, double size)
{
    // Helvetica's widths per WinAnsi byte, in thousandths of the size, as libharu
    // measures them for the PDF: taken from it once.
    using Widths = std::array<std::array<double, 256>, 2>;
    static const Widths widths = [] {
        Widths table{};
        PdfDoc doc(HPDF_New(nullptr, nullptr), &HPDF_Free);
        for (int f = 0; doc && f < 2; ++f) {
            HPDF_Font font = HPDF_GetFont(doc.get(), kBaseFonts[f], "WinAnsiEncoding");
            for (int b = 1; font && b < 256; ++b) {
                const HPDF_BYTE byte[2] = {HPDF_BYTE(b), 0};
                table[size_t(f)][size_t(b)] = HPDF_Font_TextWidth(font, byte, 1).width;
            }
        }
        return table;
    }();
    double width = 0.0;
    for (char32_t ch : piece.toUcs4())
        if (const std::optional<char> byte = cp1252_byte(ch))
            width += widths[size_t(face)][quint8(*byte)];
    return width * size / 1000.0;
}

double ReceiptPage::bottom_mm() const
{
    double bottom = 0.0;
    for (const Text &t : texts_)
        bottom = std::max(bottom, t.top);
    for (const Rule &r : rules_)
        bottom = std::max(bottom, r.top);
    return bottom;
}

void ReceiptPage::text(double top_mm, double x_mm, Align align, Face face, double size, const QString &text)
{
    texts_.push_back({top_mm, x_mm, align, face, size, text});
}

void ReceiptPage::stamp(double top_mm, double x_mm, Face face, double size, const QString &text, double angle_deg)
{
    texts_.push_back({top_mm, x_mm, Align::Centre, face, size, text, angle_deg, true});
}

void ReceiptPage::rule(double top_mm, double from_x_mm, double to_x_mm) { rules_.push_back({top_mm, from_x_mm, to_x_mm}); }

QByteArray ReceiptPage::render() const
{
    // Checked in millimetres: the tallest page, 5080 mm, converts to a hair above the
    // 14400 points of the limit, and is then held to them.
    const double smallest_mm = HPDF_MIN_PAGE_SIZE / kPointsPerMm;
    if (!(width_ >= smallest_mm && width_ <= kMaxHeightMm && height_ >= smallest_mm && height_ <= kMaxHeightMm))
        throw ReceiptError(QStringLiteral("A receipt of %1 mm by %2 mm does not fit on one PDF page")
                               .arg(width_)
                               .arg(height_)
                               .toStdString());
    auto page_points = [](double mm) { return std::clamp(points(mm), double(HPDF_MIN_PAGE_SIZE), double(HPDF_MAX_PAGE_SIZE)); };
    const double width = page_points(width_), height = page_points(height_);

    std::array<FaceNeeds, 2> needs;
    std::vector<std::vector<Run>> runs;
    runs.reserve(texts_.size());
    for (const Text &t : texts_)
        runs.push_back(split_runs(t.text, int(t.face), needs[int(t.face)]));

    PdfDoc doc(HPDF_New(nullptr, nullptr), &HPDF_Free);
    if (!doc)
        throw ReceiptError("PDF library could not start a document");
    HPDF_Doc pdf = doc.get();
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_Page page = HPDF_AddPage(pdf);
    HPDF_Page_SetWidth(page, HPDF_REAL(width));
    HPDF_Page_SetHeight(page, HPDF_REAL(height));
    check(pdf, "setting up the page");

    // The subset font files must outlive the document: libharu reads them when saving.
    std::array<TrueTypeFont::File, 2> font_files;
    std::array<HPDF_Font, 2> base{}, fallback{};
    for (int face = 0; face < 2; ++face) {
        base[face] = HPDF_GetFont(pdf, kBaseFonts[face], "WinAnsiEncoding");
        if (needs[face].chars.empty())
            continue;
        if (!fallback[0] && !fallback[1])
            HPDF_UseUTFEncodings(pdf);
        fallback[face] = load_fallback(pdf, needs[face], font_files[face]);
        replace_to_unicode(pdf, fallback[face], needs[face].chars);
    }
    check(pdf, "loading the fonts");

    for (size_t i = 0; i < texts_.size(); ++i) {
        const Text &t = texts_[i];
        const int face = int(t.face);
        auto select = [&](const Run &run) {
            HPDF_Page_SetFontAndSize(page, run.fallback ? fallback[face] : base[face], HPDF_REAL(t.size));
        };
        double text_width = 0.0;
        for (const Run &run : runs[i]) {
            select(run);
            text_width += HPDF_Page_TextWidth(page, run.bytes.c_str());
        }
        // The alignment shifts the start along the text's own direction.
        double shift = 0.0;
        if (t.align == Align::Centre)
            shift = text_width / 2.0;
        else if (t.align == Align::Right)
            shift = text_width;
        const bool stamped = t.outline || t.angle != 0.0;
        if (t.outline)
            HPDF_Page_SetLineWidth(page, kOutlineWidth);
        HPDF_Page_BeginText(page);
        if (stamped) {
            const double turn = t.angle * M_PI / 180.0;
            const double cos_turn = std::cos(turn), sin_turn = std::sin(turn);
            HPDF_Page_SetTextRenderingMode(page, t.outline ? HPDF_STROKE : HPDF_FILL);
            HPDF_Page_SetTextMatrix(page, HPDF_REAL(cos_turn), HPDF_REAL(sin_turn), HPDF_REAL(-sin_turn),
                                    HPDF_REAL(cos_turn), HPDF_REAL(points(t.x) - shift * cos_turn),
                                    HPDF_REAL(height - points(t.top) - shift * sin_turn));
        } else {
            // Level text is written as it always was, so an unmarked receipt's file stays
            // the same to the byte.
            HPDF_Page_MoveTextPos(page, HPDF_REAL(points(t.x) - shift), HPDF_REAL(height - points(t.top)));
        }
        for (const Run &run : runs[i]) {
            select(run);
            HPDF_Page_ShowText(page, run.bytes.c_str());
        }
        if (stamped)
            HPDF_Page_SetTextRenderingMode(page, HPDF_FILL);
        HPDF_Page_EndText(page);
        if (t.outline)
            HPDF_Page_SetLineWidth(page, HPDF_DEF_LINEWIDTH); // the rules keep the library's default
    }
    for (const Rule &r : rules_) {
        const auto y = HPDF_REAL(height - points(r.top));
        HPDF_Page_MoveTo(page, HPDF_REAL(points(r.from)), y);
        HPDF_Page_LineTo(page, HPDF_REAL(points(r.to)), y);
        HPDF_Page_Stroke(page);
    }
    check(pdf, "drawing the receipt");
    return saved_bytes(pdf);
}
