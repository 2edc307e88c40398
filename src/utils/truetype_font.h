#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

class TrueTypeFontError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A TrueType font file held in memory. It answers which characters the font draws and
// writes a small font file that holds only the glyphs of a few characters, so that a
// document embedding it stays small and quick to write.
class TrueTypeFont
{
public:
    // Reads and checks the file once per process; later calls share the same font.
    // Throws TrueTypeFontError with the reason when the file cannot be read or parsed.
    static std::shared_ptr<const TrueTypeFont> load_cached(const QString &path);

    explicit TrueTypeFont(QByteArray data);

    // Glyph index of a character, 0 (the missing-glyph box) when the font lacks it.
    quint16 glyph_of(char32_t ch) const;
    bool has_glyph(char32_t ch) const { return glyph_of(ch) != 0; }

    // A complete TrueType file with the missing glyph, the glyphs of `chars` (characters
    // of the Basic Multilingual Plane that the font has) and the parts of composite
    // glyphs, with metrics, hinting programs and names of the original.
    QByteArray subset(const std::vector<char32_t> &chars) const;

private:
    struct Table
    {
        quint32 offset = 0;
        quint32 length = 0;
    };

    Table table(const char *tag) const;
    bool has_table(const char *tag) const;
    QByteArray table_bytes(const char *tag) const;
    QByteArray glyph_bytes(quint16 glyph) const;
    std::vector<quint16> glyph_components(const QByteArray &glyph) const;
    QByteArray subset_names() const;

    QByteArray data_;
    std::vector<std::pair<quint32, Table>> tables_;
    quint32 cmap_offset_ = 0; // absolute offset of the chosen cmap subtable
    quint16 cmap_format_ = 0;
    quint16 glyph_count_ = 0;
    quint16 metric_count_ = 0;
    bool long_offsets_ = false;
};
