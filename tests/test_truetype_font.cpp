// The fallback font: character lookup, the small font files cut from it with HarfBuzz,
// drawn by libharu and rasterised by poppler (pdftoppm) side by side with the whole font.

#include "utils/truetype_font.h"

#include "services/receipt_page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <hpdf.h>

#include <memory>
#include <type_traits>

namespace {

const QString kBoldPath = QStringLiteral(TAVOLIX_RECEIPT_FONT_BOLD);

std::shared_ptr<const TrueTypeFont> bold() { return TrueTypeFont::load_cached(kBoldPath); }

std::vector<char32_t> chars_of(const QString &text)
{
    std::vector<char32_t> chars;
    for (char32_t ch : text.toUcs4())
        chars.push_back(ch);
    return chars;
}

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

// `text` drawn at 40 points with the font file through libharu's UTF-8 encoder, as the
// receipt does: the advance width libharu measures and the page as poppler paints it.
struct Drawn
{
    double width = -1;
    QImage image;
};

Drawn draw_with(const QString &font_path, const QString &text)
{
    Drawn drawn;
    QTemporaryDir dir;
    const QString pdf_path = dir.filePath(QStringLiteral("page.pdf"));
    {
        std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, decltype(&HPDF_Free)> doc(HPDF_New(nullptr, nullptr), &HPDF_Free);
        HPDF_Doc pdf = doc.get();
        HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
        HPDF_UseUTFEncodings(pdf);
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetWidth(page, 160);
        HPDF_Page_SetHeight(page, 60);
        const char *name = HPDF_LoadTTFontFromFile(pdf, QFile::encodeName(font_path).constData(), HPDF_TRUE);
        if (!name)
            return drawn;
        HPDF_Page_SetFontAndSize(page, HPDF_GetFont(pdf, name, "UTF-8"), 40);
        const QByteArray utf8 = text.toUtf8();
        drawn.width = HPDF_Page_TextWidth(page, utf8.constData());
        HPDF_Page_BeginText(page);
        HPDF_Page_MoveTextPos(page, 10, 15);
        HPDF_Page_ShowText(page, utf8.constData());
        HPDF_Page_EndText(page);
        if (HPDF_SaveToFile(pdf, QFile::encodeName(pdf_path).constData()) != HPDF_OK || HPDF_GetError(pdf) != HPDF_OK)
            return {};
    }
    const QString prefix = dir.filePath(QStringLiteral("page"));
    QProcess pdftoppm; // its complaint about libharu's ToUnicode map stays in this buffer
    pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-gray"),
                                               QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf_path, prefix});
    pdftoppm.waitForFinished(30000);
    drawn.image.load(prefix + QStringLiteral(".png"));
    return drawn;
}

int dark_pixels(const QImage &image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

} // namespace

class TestTrueTypeFont : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void looks_up_characters()
    {
        const auto font = bold();
        QVERIFY(font->has_glyph(U'\u20B9'));
        QVERIFY(font->has_glyph(U'A'));
        QVERIFY(!font->has_glyph(U'\u0915')); // Devanagari is not in DejaVu Sans
        QVERIFY(font == bold());              // read once, shared afterwards
    }

    void an_unreadable_font_gives_the_reason()
    {
        try {
            TrueTypeFont::load_cached(QStringLiteral("/nonexistent/font.ttf"));
            QFAIL("no error");
        } catch (const TrueTypeFontError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("No such file or directory"));
        }
        QTemporaryDir dir;
        QFile text(dir.filePath(QStringLiteral("notes.ttf")));
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not a font") > 0);
        text.close();
        QVERIFY_THROWS_EXCEPTION(TrueTypeFontError, TrueTypeFont(text.fileName()));
    }

    void the_subset_draws_like_the_whole_font_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("glyphs");
        QTest::newRow("rupee") << QStringLiteral("\u20B9") << 2; // with the missing glyph
        // Ǻ is built from other glyphs (A, ring, acute): its parts come along.
        QTest::newRow("composite") << QStringLiteral("\u01FA\u20B9\u03A9") << 6;
    }

    void the_subset_draws_like_the_whole_font()
    {
        QFETCH(QString, text);
        QFETCH(int, glyphs);
        std::vector<char32_t> wanted = chars_of(text);
        wanted.push_back(U'\u0915'); // absent characters are left out
        const QByteArray bytes = bold()->subset(wanted);
        QVERIFY(bytes.size() < 20000);
        QCOMPARE(glyph_count(bytes), glyphs);

        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("subset.ttf")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        const TrueTypeFont small(file.fileName());
        for (char32_t ch : chars_of(text))
            QVERIFY(small.has_glyph(ch));
        QVERIFY(!small.has_glyph(U'A'));

        const Drawn cut = draw_with(file.fileName(), text), whole = draw_with(kBoldPath, text);
        QVERIFY2(cut.width > 0, "libharu did not load the subset");
        QCOMPARE(cut.width, whole.width);
        QVERIFY(!cut.image.isNull() && dark_pixels(cut.image) > 100);
        QCOMPARE(cut.image, whole.image);
    }

    void a_subset_file_is_written_once_per_character_set()
    {
        const auto font = bold();
        const TrueTypeFont::File first = font->subset_file({U'\u20B9', U'\u03A9', U'\u20B9'});
        QVERIFY(first.keep);
        QVERIFY(first.path != kBoldPath);
        QVERIFY(QFileInfo(first.path).isFile());
        QVERIFY(QFileInfo(first.path).size() < 20000);
        QCOMPARE(font->subset_file({U'\u03A9', U'\u20B9'}).path, first.path); // order and repeats do not matter
        const TrueTypeFont::File other = font->subset_file({U'\u20B9'});
        QVERIFY(other.path != first.path);
        QCOMPARE(QFileInfo(other.path).path(), QFileInfo(first.path).path());
        QVERIFY(draw_with(other.path, QStringLiteral("\u20B9")).width > 0);
    }

    void without_a_subset_the_whole_font_is_used_data()
    {
        QTest::addColumn<QString>("tmpdir"); // under a fresh folder
        QTest::newRow("TMPDIR names a plain file") << QStringLiteral("blocker");
        QTest::newRow("TMPDIR names a missing folder") << QStringLiteral("missing/folder");
    }

    void without_a_subset_the_whole_font_is_used()
    {
        QFETCH(QString, tmpdir);
        const auto font = bold();
        const QString folder = QFileInfo(font->subset_file({U'\u20B9'}).path).path();
        QVERIFY(folder.contains(QLatin1String("tavolix-fonts-")));

        // The folder vanishes (a cleaner emptied the temporary folder) and none can be
        // made in its place.
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QByteArray saved_tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(dir.filePath(tmpdir)));
        QVERIFY(QDir(folder).removeRecursively());
        const TrueTypeFont::File whole = font->subset_file({U'\u20B9'});
        // A receipt page drawn meanwhile embeds the whole font.
        ReceiptPage page(80, 40);
        page.text(20, 75, ReceiptPage::Align::Right, ReceiptPage::Face::Bold, 11, QStringLiteral("\u20B9104.20"));
        QFile pdf(dir.filePath(QStringLiteral("receipt.pdf")));
        QVERIFY(pdf.open(QIODevice::WriteOnly) && pdf.write(page.render()) > 0);
        pdf.close();
        const QStringList stray = QDir::current().entryList({QStringLiteral("tavolix-fonts-*")});
        if (saved_tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", saved_tmpdir);
        QCOMPARE(whole.path, kBoldPath);
        QVERIFY(!whole.keep);
        QVERIFY(stray.isEmpty()); // nothing made in the working directory instead
        QProcess pdffonts;
        pdffonts.start(QStringLiteral("pdffonts"), {pdf.fileName()});
        QVERIFY(pdffonts.waitForFinished(30000));
        const QString fonts = QString::fromUtf8(pdffonts.readAllStandardOutput());
        QVERIFY2(fonts.contains(QRegularExpression(QStringLiteral("\\+DejaVuSans-Bold[ ,].* yes "))), qPrintable(fonts));

        // Once a folder can be made again, subsets are back.
        const TrueTypeFont::File again = font->subset_file({U'\u20B9'});
        QVERIFY(again.keep && QFileInfo(again.path).isFile());
        QVERIFY(QFileInfo(again.path).path() != folder);
    }
};

QTEST_MAIN(TestTrueTypeFont)
#include "test_truetype_font.moc"
