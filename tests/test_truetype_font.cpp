// The fallback font reader: character lookup and the small font files it writes.

#include "utils/truetype_font.h"

#include <QtTest>

namespace {

// numGlyphs of the maxp table, read straight from the file's table directory.
int glyph_count(const QByteArray &font)
{
    auto u16 = [&](int at) { return (quint8(font[at]) << 8) | quint8(font[at + 1]); };
    auto u32 = [&](int at) { return (quint32(u16(at)) << 16) | quint32(u16(at + 2)); };
    for (int i = 0; i < u16(4); ++i)
        if (font.mid(12 + 16 * i, 4) == "maxp")
            return u16(int(u32(12 + 16 * i + 8)) + 4);
    return -1;
}

} // namespace

class TestTrueTypeFont : public QObject
{
    Q_OBJECT

private:
    static std::shared_ptr<const TrueTypeFont> bold()
    {
        return TrueTypeFont::load_cached(QStringLiteral(TAVOLIX_RECEIPT_FONT_BOLD));
    }

private Q_SLOTS:
    void looks_up_characters()
    {
        const auto font = bold();
        QVERIFY(font->has_glyph(U'\u20B9'));
        QVERIFY(font->has_glyph(U'A'));
        QVERIFY(!font->has_glyph(U'\u0915')); // Devanagari is not in DejaVu Sans
        QVERIFY(font == bold());              // read once, shared afterwards
    }

    void a_missing_file_gives_the_system_reason()
    {
        try {
            TrueTypeFont::load_cached(QStringLiteral("/nonexistent/font.ttf"));
            QFAIL("no error");
        } catch (const TrueTypeFontError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("No such file or directory"));
        }
        QVERIFY_THROWS_EXCEPTION(TrueTypeFontError, TrueTypeFont(QByteArray("not a font")));
    }

    void subset_keeps_just_the_asked_glyphs_data()
    {
        QTest::addColumn<QString>("chars");
        QTest::addColumn<int>("glyphs");
        QTest::newRow("rupee") << QStringLiteral("\u20B9") << 2; // with the missing glyph
        // Ǻ is built from other glyphs: its parts come along.
        QTest::newRow("composite") << QStringLiteral("\u01FA\u20B9\u03A9") << 6;
    }

    void subset_keeps_just_the_asked_glyphs()
    {
        QFETCH(QString, chars);
        QFETCH(int, glyphs);
        const auto font = bold();
        std::vector<char32_t> wanted;
        for (char32_t ch : chars.toUcs4())
            wanted.push_back(ch);
        wanted.push_back(U'\u0915'); // absent characters are left out
        const QByteArray bytes = font->subset(wanted);
        QVERIFY(bytes.size() < 20000);
        QCOMPARE(glyph_count(bytes), glyphs);

        const TrueTypeFont small(bytes);
        for (char32_t ch : chars.toUcs4())
            QVERIFY(small.has_glyph(ch));
        QVERIFY(!small.has_glyph(U'A'));
        QVERIFY(!small.has_glyph(U'\u0915'));
        // The small font is itself a complete font: it can be cut again to the same file.
        QCOMPARE(small.subset(wanted), bytes);
    }
};

QTEST_MAIN(TestTrueTypeFont)
#include "test_truetype_font.moc"
