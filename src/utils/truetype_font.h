#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

class QTemporaryFile;
struct hb_face_t;
struct hb_set_t;

class TrueTypeFontError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A TrueType font file, opened with HarfBuzz. It answers which characters the font draws
// and cuts it down (hb-subset) to the glyphs of a few characters, so that a document
// embedding it stays small and quick to write.
class TrueTypeFont
{
public:
    // A font file for the PDF library to read: the subset when it could be written, else
    // the whole font. `keep` holds the subset file on disk while the caller needs it.
    struct File
    {
        QString path;
        std::shared_ptr<const QTemporaryFile> keep;
    };

    // Opens and checks the file once per process; later calls share the same font.
    // Throws TrueTypeFontError with the reason when the file cannot be read or parsed.
    static std::shared_ptr<const TrueTypeFont> load_cached(const QString &path);

    explicit TrueTypeFont(const QString &path);
    ~TrueTypeFont();

    bool has_glyph(char32_t ch) const;

    // A complete TrueType file with the missing glyph, the glyphs of `chars` the font has
    // and the parts of composite glyphs, with the metrics, hinting programs and names
    // the PDF library reads. Throws TrueTypeFontError when HarfBuzz cannot cut the font.
    QByteArray subset(const std::vector<char32_t> &chars) const;

    // The subset for `chars` as a file in a temporary folder that is removed at exit,
    // written once per character set and kept for the run. Falls back to the whole font
    // file when no subset can be made or written.
    File subset_file(const std::vector<char32_t> &chars) const;

private:
    QString path_;
    std::unique_ptr<hb_face_t, void (*)(hb_face_t *)> face_;
    std::unique_ptr<hb_set_t, void (*)(hb_set_t *)> unicodes_;

    mutable std::mutex files_mutex_;
    mutable std::map<std::u32string, std::shared_ptr<const QTemporaryFile>> files_;
};
