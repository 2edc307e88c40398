#include "utils/truetype_font.h"

#include <QFile>

#include <algorithm>
#include <map>
#include <mutex>

namespace {

quint32 tag_value(const char *tag)
{
    return (quint32(quint8(tag[0])) << 24) | (quint32(quint8(tag[1])) << 16) | (quint32(quint8(tag[2])) << 8)
        | quint32(quint8(tag[3]));
}

// Big-endian reads that refuse to leave the buffer: a damaged font must not crash us.
quint16 read16(const QByteArray &data, quint64 at)
{
    if (at + 2 > quint64(data.size()))
        throw TrueTypeFontError("font data ends early");
    const auto *p = reinterpret_cast<const quint8 *>(data.constData()) + at;
    return quint16((p[0] << 8) | p[1]);
}

quint32 read32(const QByteArray &data, quint64 at)
{
    return (quint32(read16(data, at)) << 16) | read16(data, at + 2);
}

void put16(QByteArray &out, quint16 v)
{
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, quint16(v >> 16));
    put16(out, quint16(v & 0xFFFF));
}

void set16(QByteArray &out, int at, quint16 v)
{
    if (at + 2 > out.size())
        throw TrueTypeFontError("font table too short");
    out[at] = char(v >> 8);
    out[at + 1] = char(v & 0xFF);
}

void set32(QByteArray &out, int at, quint32 v)
{
    set16(out, at, quint16(v >> 16));
    set16(out, at + 2, quint16(v & 0xFFFF));
}

void pad4(QByteArray &out)
{
    while (out.size() % 4)
        out.append('\0');
}

quint32 checksum(const QByteArray &padded)
{
    quint32 sum = 0;
    for (int i = 0; i + 4 <= padded.size(); i += 4)
        sum += read32(padded, quint64(i));
    return sum;
}

// The binary-search fields of the table directory and of cmap format 4.
struct SearchFields
{
    quint16 range, selector, shift;
};

SearchFields search_fields(quint16 count, quint16 unit)
{
    quint16 power = 1, selector = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    return {quint16(power * unit), selector, quint16(count * unit - power * unit)};
}

// Composite glyph record flags.
constexpr quint16 kArgsAreWords = 0x0001;
constexpr quint16 kHaveScale = 0x0008;
constexpr quint16 kMoreComponents = 0x0020;
constexpr quint16 kHaveXYScale = 0x0040;
constexpr quint16 kHaveTwoByTwo = 0x0080;

int component_size(quint16 flags)
{
    int size = 4 + ((flags & kArgsAreWords) ? 4 : 2);
    if (flags & kHaveScale)
        size += 2;
    else if (flags & kHaveXYScale)
        size += 4;
    else if (flags & kHaveTwoByTwo)
        size += 8;
    return size;
}

// Calls fn(position of the glyph index field) for each component of a composite glyph.
template <typename Fn>
void for_each_component(const QByteArray &glyph, Fn fn)
{
    if (glyph.size() < 10 || qint16(read16(glyph, 0)) >= 0)
        return;
    quint64 at = 10;
    for (;;) {
        const quint16 flags = read16(glyph, at);
        fn(at + 2);
        if (!(flags & kMoreComponents))
            break;
        at += quint64(component_size(flags));
    }
}

} // namespace

std::shared_ptr<const TrueTypeFont> TrueTypeFont::load_cached(const QString &path)
{
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<const TrueTypeFont>> cache;
    const std::lock_guard<std::mutex> lock(mutex);
    auto &slot = cache[path];
    if (!slot) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw TrueTypeFontError(file.errorString().toStdString());
        slot = std::make_shared<const TrueTypeFont>(file.readAll());
    }
    return slot;
}

TrueTypeFont::TrueTypeFont(QByteArray data) : data_(std::move(data))
{
    const quint16 count = read16(data_, 4);
    for (quint16 i = 0; i < count; ++i) {
        const quint64 rec = 12 + quint64(i) * 16;
        const Table t{read32(data_, rec + 8), read32(data_, rec + 12)};
        if (quint64(t.offset) + t.length > quint64(data_.size()))
            throw TrueTypeFontError("font table outside the file");
        tables_.emplace_back(read32(data_, rec), t);
    }
    for (const char *tag : {"head", "hhea", "maxp", "hmtx", "loca", "glyf", "cmap"})
        if (!has_table(tag))
            throw TrueTypeFontError(std::string("font has no ") + tag + " table");

    long_offsets_ = read16(data_, table("head").offset + 50) != 0;
    glyph_count_ = read16(data_, table("maxp").offset + 4);
    metric_count_ = read16(data_, table("hhea").offset + 34);
    if (metric_count_ == 0 || metric_count_ > glyph_count_)
        throw TrueTypeFontError("font has bad metrics");

    // Prefer the full Unicode map (3,10) format 12, then the BMP map (3,1) format 4.
    const Table cmap = table("cmap");
    const quint16 subtables = read16(data_, cmap.offset + 2);
    int best = 0;
    for (quint16 i = 0; i < subtables; ++i) {
        const quint64 rec = cmap.offset + 4 + quint64(i) * 8;
        const quint16 platform = read16(data_, rec), encoding = read16(data_, rec + 2);
        const quint32 at = cmap.offset + read32(data_, rec + 4);
        const quint16 format = read16(data_, at);
        int rank = 0;
        if (platform == 3 && encoding == 10 && format == 12)
            rank = 3;
        else if (platform == 3 && encoding == 1 && format == 4)
            rank = 2;
        else if (platform == 0 && (format == 4 || format == 12))
            rank = 1;
        if (rank > best) {
            best = rank;
            cmap_offset_ = at;
            cmap_format_ = format;
        }
    }
    if (best == 0)
        throw TrueTypeFontError("font has no Unicode character map");
}

TrueTypeFont::Table TrueTypeFont::table(const char *tag) const
{
    const quint32 want = tag_value(tag);
    for (const auto &[t, entry] : tables_)
        if (t == want)
            return entry;
    return {};
}

bool TrueTypeFont::has_table(const char *tag) const
{
    const quint32 want = tag_value(tag);
    return std::any_of(tables_.begin(), tables_.end(), [&](const auto &e) { return e.first == want; });
}

QByteArray TrueTypeFont::table_bytes(const char *tag) const
{
    const Table t = table(tag);
    return data_.mid(int(t.offset), int(t.length));
}

quint16 TrueTypeFont::glyph_of(char32_t ch) const
{
    const quint64 at = cmap_offset_;
    quint32 glyph = 0;
    if (cmap_format_ == 12) {
        const quint32 groups = read32(data_, at + 12);
        quint32 lo = 0, hi = groups;
        while (lo < hi) {
            const quint32 mid = (lo + hi) / 2;
            const quint64 g = at + 16 + quint64(mid) * 12;
            const quint32 start = read32(data_, g), end = read32(data_, g + 4);
            if (ch < start)
                hi = mid;
            else if (ch > end)
                lo = mid + 1;
            else {
                glyph = read32(data_, g + 8) + (ch - start);
                break;
            }
        }
    } else {
        if (ch > 0xFFFF)
            return 0;
        const quint16 segments = read16(data_, at + 6) / 2;
        const quint64 ends = at + 14, starts = ends + 2 * quint64(segments) + 2;
        const quint64 deltas = starts + 2 * quint64(segments), ranges = deltas + 2 * quint64(segments);
        quint16 lo = 0, hi = segments;
        while (lo < hi) { // first segment whose end is >= ch
            const quint16 mid = quint16((lo + hi) / 2);
            if (read16(data_, ends + 2 * quint64(mid)) < ch)
                lo = quint16(mid + 1);
            else
                hi = mid;
        }
        if (lo == segments || read16(data_, starts + 2 * quint64(lo)) > ch)
            return 0;
        const quint16 delta = read16(data_, deltas + 2 * quint64(lo));
        const quint16 range = read16(data_, ranges + 2 * quint64(lo));
        if (range == 0) {
            glyph = quint16(ch + delta);
        } else {
            const quint64 slot = ranges + 2 * quint64(lo) + range + 2 * (ch - read16(data_, starts + 2 * quint64(lo)));
            const quint16 raw = read16(data_, slot);
            glyph = raw ? quint16(raw + delta) : 0;
        }
    }
    return glyph < glyph_count_ ? quint16(glyph) : 0;
}

QByteArray TrueTypeFont::glyph_bytes(quint16 glyph) const
{
    const Table loca = table("loca"), glyf = table("glyf");
    quint64 start, end;
    if (long_offsets_) {
        start = read32(data_, loca.offset + 4 * quint64(glyph));
        end = read32(data_, loca.offset + 4 * quint64(glyph) + 4);
    } else {
        start = 2 * quint64(read16(data_, loca.offset + 2 * quint64(glyph)));
        end = 2 * quint64(read16(data_, loca.offset + 2 * quint64(glyph) + 2));
    }
    if (end < start || end > glyf.length)
        throw TrueTypeFontError("font glyph outside its table");
    return data_.mid(int(glyf.offset + start), int(end - start));
}

std::vector<quint16> TrueTypeFont::glyph_components(const QByteArray &glyph) const
{
    std::vector<quint16> parts;
    for_each_component(glyph, [&](quint64 at) { parts.push_back(read16(glyph, at)); });
    return parts;
}

QByteArray TrueTypeFont::subset_names() const
{
    // Keep the records naming the font (copyright to PostScript name); drop the long
    // licence and description texts.
    QByteArray out;
    if (!has_table("name"))
        return out;
    const QByteArray name = table_bytes("name");
    const quint16 count = read16(name, 2), storage = read16(name, 4);
    QByteArray records, strings;
    quint16 kept = 0;
    for (quint16 i = 0; i < count; ++i) {
        const quint64 rec = 6 + quint64(i) * 12;
        if (read16(name, rec + 6) > 6)
            continue;
        const quint16 length = read16(name, rec + 8), offset = read16(name, rec + 10);
        if (quint64(storage) + offset + length > quint64(name.size()))
            throw TrueTypeFontError("font name outside its table");
        records.append(name.mid(int(rec), 8));
        put16(records, length);
        put16(records, quint16(strings.size()));
        strings.append(name.mid(storage + offset, length));
        ++kept;
    }
    put16(out, 0);
    put16(out, kept);
    put16(out, quint16(6 + records.size()));
    return out + records + strings;
}

QByteArray TrueTypeFont::subset(const std::vector<char32_t> &chars) const
{
    // New glyph order: the missing glyph, then each needed glyph with its components.
    std::vector<quint16> order{0};
    std::map<quint16, quint16> renumber{{0, 0}};
    std::vector<std::pair<char32_t, quint16>> mapping;
    std::vector<quint16> pending;
    auto want = [&](quint16 glyph) {
        if (renumber.emplace(glyph, quint16(order.size())).second) {
            order.push_back(glyph);
            pending.push_back(glyph);
        }
    };
    for (char32_t ch : chars) {
        const quint16 glyph = ch <= 0xFFFF ? glyph_of(ch) : 0;
        if (glyph == 0)
            continue;
        want(glyph);
        mapping.emplace_back(ch, glyph);
    }
    while (!pending.empty()) {
        const quint16 glyph = pending.back();
        pending.pop_back();
        for (quint16 part : glyph_components(glyph_bytes(glyph)))
            if (part < glyph_count_)
                want(part);
    }
    std::sort(mapping.begin(), mapping.end());
    mapping.erase(std::unique(mapping.begin(), mapping.end()), mapping.end());
    const quint16 count = quint16(order.size());

    QByteArray glyf, loca, hmtx;
    const quint64 hmtx_at = table("hmtx").offset;
    for (quint16 old : order) {
        put32(loca, quint32(glyf.size()));
        QByteArray glyph = glyph_bytes(old);
        for_each_component(glyph, [&](quint64 at) {
            const auto it = renumber.find(read16(glyph, at));
            set16(glyph, int(at), it == renumber.end() ? 0 : it->second);
        });
        glyf.append(glyph);
        pad4(glyf);
        const quint16 metric = std::min<quint16>(old, quint16(metric_count_ - 1));
        put16(hmtx, read16(data_, hmtx_at + 4 * quint64(metric)));
        put16(hmtx, old < metric_count_ ? read16(data_, hmtx_at + 4 * quint64(old) + 2)
                                        : read16(data_, hmtx_at + 4 * quint64(metric_count_) + 2 * quint64(old - metric_count_)));
    }
    put32(loca, quint32(glyf.size()));

    // One format-4 segment per character, then the closing 0xFFFF segment.
    const quint16 segments = quint16(mapping.size() + 1);
    QByteArray ends, starts, deltas, ranges;
    for (const auto &[ch, old] : mapping) {
        put16(ends, quint16(ch));
        put16(starts, quint16(ch));
        put16(deltas, quint16(renumber.at(old) - quint16(ch)));
        put16(ranges, 0);
    }
    put16(ends, 0xFFFF);
    put16(starts, 0xFFFF);
    put16(deltas, 1);
    put16(ranges, 0);
    QByteArray format4;
    const SearchFields seg = search_fields(segments, 2);
    put16(format4, 4);
    put16(format4, quint16(16 + 8 * segments));
    put16(format4, 0);
    put16(format4, quint16(2 * segments));
    put16(format4, seg.range);
    put16(format4, seg.selector);
    put16(format4, seg.shift);
    format4 += ends;
    put16(format4, 0);
    format4 += starts + deltas + ranges;
    QByteArray cmap;
    put16(cmap, 0);
    put16(cmap, 1);
    put16(cmap, 3);
    put16(cmap, 1);
    put32(cmap, 12);
    cmap += format4;

    QByteArray head = table_bytes("head");
    set32(head, 8, 0);
    set16(head, 50, 1);
    QByteArray hhea = table_bytes("hhea");
    set16(hhea, 34, count);
    QByteArray maxp = table_bytes("maxp");
    set16(maxp, 4, count);
    QByteArray post = table_bytes("post").left(32);
    while (post.size() < 32)
        post.append('\0');
    set32(post, 0, 0x00030000); // no glyph names

    // Sorted by tag, as the directory requires.
    const std::vector<std::pair<const char *, QByteArray>> out_tables = {
        {"OS/2", table_bytes("OS/2")}, {"cmap", cmap}, {"cvt ", table_bytes("cvt ")}, {"fpgm", table_bytes("fpgm")},
        {"glyf", glyf}, {"head", head}, {"hhea", hhea}, {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp},
        {"name", subset_names()}, {"post", post}, {"prep", table_bytes("prep")},
    };
    const quint16 table_count = quint16(out_tables.size());
    const SearchFields dir = search_fields(table_count, 16);
    QByteArray font;
    put32(font, 0x00010000);
    put16(font, table_count);
    put16(font, dir.range);
    put16(font, dir.selector);
    put16(font, dir.shift);
    QByteArray body;
    const int body_start = 12 + 16 * table_count;
    int head_at = 0;
    for (const auto &[tag, bytes] : out_tables) {
        QByteArray padded = bytes;
        pad4(padded);
        if (tag_value(tag) == tag_value("head"))
            head_at = body_start + body.size();
        put32(font, tag_value(tag));
        put32(font, checksum(padded));
        put32(font, quint32(body_start + body.size()));
        put32(font, quint32(bytes.size()));
        body += padded;
    }
    font += body;
    set32(font, head_at + 8, 0xB1B0AFBAu - checksum(font));
    return font;
}
