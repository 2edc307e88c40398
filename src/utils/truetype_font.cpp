#include "utils/truetype_font.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <hb-subset.h>

#include <algorithm>
#include <optional>

namespace {

template <typename T, void (*Destroy)(T *)>
struct HbDeleter
{
    void operator()(T *object) const { Destroy(object); }
};
using HbBlob = std::unique_ptr<hb_blob_t, HbDeleter<hb_blob_t, hb_blob_destroy>>;
using HbFace = std::unique_ptr<hb_face_t, HbDeleter<hb_face_t, hb_face_destroy>>;
using HbSubsetInput = std::unique_ptr<hb_subset_input_t, HbDeleter<hb_subset_input_t, hb_subset_input_destroy>>;

// A till prints the same few symbols receipt after receipt: a handful of files at most.
constexpr size_t kMaxCachedFiles = 16;

// Tables the PDF library neither reads nor embeds; leaving them out also spares the
// subsetter the closure over the layout rules.
constexpr hb_tag_t kUnusedTables[] = {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                                      HB_TAG('M', 'A', 'T', 'H')};

// The folder of this run's subset files, removed with everything in it at exit. Made
// again when it could not be made before or has vanished since (a cleaner emptied it).
QString subset_folder()
{
    static std::mutex mutex;
    static std::optional<QTemporaryDir> dir;
    const std::lock_guard<std::mutex> lock(mutex);
    if (!dir || !dir->isValid() || !QFileInfo(dir->path()).isDir()) {
        // Qt names no temporary folder when TMPDIR names a missing one; never fall back
        // to the working directory, where the receipts go.
        const QString temp = QDir::tempPath();
        if (temp.isEmpty())
            return QString();
        dir.emplace(QDir(temp).filePath(QStringLiteral("tavolix-fonts-XXXXXX")));
    }
    return dir->isValid() ? dir->path() : QString();
}

} // namespace

std::shared_ptr<const TrueTypeFont> TrueTypeFont::load_cached(const QString &path)
{
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<const TrueTypeFont>> cache;
    const std::lock_guard<std::mutex> lock(mutex);
    auto &slot = cache[path];
    if (!slot)
        slot = std::make_shared<const TrueTypeFont>(path);
    return slot;
}

TrueTypeFont::TrueTypeFont(const QString &path)
    : path_(path), face_(nullptr, hb_face_destroy), unicodes_(hb_set_create(), hb_set_destroy)
{
    // HarfBuzz says only that a file failed; QFile gives the system's reason.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TrueTypeFontError(file.errorString().toStdString());
    file.close();
    const HbBlob blob(hb_blob_create_from_file_or_fail(QFile::encodeName(path).constData()));
    if (!blob)
        throw TrueTypeFontError("cannot read the font file");
    face_.reset(hb_face_create(blob.get(), 0));
    if (hb_face_get_glyph_count(face_.get()) == 0)
        throw TrueTypeFontError("not a font file");
    // The PDF library embeds TrueType outlines only.
    const HbBlob glyf(hb_face_reference_table(face_.get(), HB_TAG('g', 'l', 'y', 'f')));
    if (hb_blob_get_length(glyf.get()) == 0)
        throw TrueTypeFontError("font has no TrueType outlines");
    hb_face_collect_unicodes(face_.get(), unicodes_.get());
    if (!hb_set_allocation_successful(unicodes_.get()) || hb_set_is_empty(unicodes_.get()))
        throw TrueTypeFontError("font has no Unicode character map");
}

TrueTypeFont::~TrueTypeFont() = default;

bool TrueTypeFont::has_glyph(char32_t ch) const { return hb_set_has(unicodes_.get(), ch); }

QByteArray TrueTypeFont::subset(const std::vector<char32_t> &chars) const
{
    const HbSubsetInput input(hb_subset_input_create_or_fail());
    if (!input)
        throw TrueTypeFontError("cannot start a font subset");
    hb_set_t *unicodes = hb_subset_input_unicode_set(input.get());
    for (char32_t ch : chars)
        hb_set_add(unicodes, ch);
    hb_set_t *dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t tag : kUnusedTables)
        hb_set_add(dropped, tag);
    // The default flags keep every table the PDF library reads or embeds: outlines,
    // metrics, the Windows Unicode character map, OS/2, post, the hinting programs
    // (cvt, fpgm, prep) and name IDs 0 to 6 in English Windows records, of which it
    // takes the PostScript name (6) and the style (2).

    const HbFace cut(hb_subset_or_fail(face_.get(), input.get()));
    if (!cut)
        throw TrueTypeFontError("HarfBuzz could not subset the font");
    const HbBlob blob(hb_face_reference_blob(cut.get()));
    unsigned int length = 0;
    const char *data = hb_blob_get_data(blob.get(), &length);
    if (length == 0)
        throw TrueTypeFontError("HarfBuzz could not write the font subset");
    return QByteArray(data, qsizetype(length));
}

TrueTypeFont::File TrueTypeFont::subset_file(const std::vector<char32_t> &chars) const
{
    std::u32string key(chars.begin(), chars.end());
    std::sort(key.begin(), key.end());
    key.erase(std::unique(key.begin(), key.end()), key.end());

    const std::lock_guard<std::mutex> lock(files_mutex_);
    if (const auto found = files_.find(key); found != files_.end()) {
        if (QFileInfo::exists(found->second->fileName()))
            return {found->second->fileName(), found->second};
        files_.erase(found);
    }
    if (files_.size() >= kMaxCachedFiles)
        files_.clear(); // a caller still holding one keeps its file until done
    const File whole{path_, nullptr};
    const QString folder = subset_folder();
    if (folder.isEmpty())
        return whole;
    QByteArray bytes;
    try {
        bytes = subset(std::vector<char32_t>(key.begin(), key.end()));
    } catch (const TrueTypeFontError &) {
        return whole;
    }
    auto file = std::make_shared<QTemporaryFile>(QDir(folder).filePath(QStringLiteral("subset-XXXXXX.ttf")));
    if (!file->open() || file->write(bytes) != bytes.size() || !file->flush())
        return whole;
    file->close();
    files_.emplace(key, file);
    return {file->fileName(), file};
}
