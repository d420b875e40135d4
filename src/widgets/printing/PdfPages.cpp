/*
 * Turns laid out text into a PDF that is written from front to back while pages are still being
 * made. Glyph runs become text operators in a Drawing, which place copies into m_content; endPage
 * hands that to the pool for compression, and writePackedPages writes the results in page order.
 * Fonts gather in m_fonts as runs use them, and are written only in finish, once it is known which
 * glyphs were drawn. Each object gets its number from reserveObject and its offset from
 * beginObject, and the table that finish writes at the end relies on both. So what was drawn has
 * to go through place and keepDrawn before finish, which comes last.
 */
#include "widgets/printing/PdfPages.h"

#include "foundation/files/CFileReplacement.h"

#include <QCoreApplication>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextBlock>
#include <QTextLine>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>

namespace {

constexpr double kPointsPerInch = 72;
// In thousandths of the font's size: a glyph that is less than this away from where the one before leaves the
// pen is left there (for 12 points, 1/40 of a point, less than a dot of a printer of 1,200 dots an inch), and
// the next that is further is put back in place. Laid out text is placed to 1/64 of a pixel, 1.3 thousandths
// of 9 points, so that a smaller bound moves nearly every glyph by what was rounded.
constexpr double kLeastAdjustment = 2;
// zlib's quickest, which is four times as quick as its usual level for a file a tenth larger.
constexpr int kCompression = 1;
// Also sets how many ended pages may wait: endPage passes the pool's thread count to
// writePackedPages, so that two at most are left in memory when it returns.
constexpr int kPackingThreads = 2;

// Appends the value with so many decimals at most, as std::to_chars rounds it, without the zeros at its end.
void appendNumber(std::string& out, double value, int decimals = 2)
{
    // The index is the number of decimals, which therefore must be from 0 to 3.
    static constexpr long long kScales[] = {1, 10, 100, 1000};
    const long long scale = kScales[decimals];
    const double scaled = value * static_cast<double>(scale), whole = std::nearbyint(scaled);
    // Away from a half, rounding the scaled value rounds the number as its decimals would.
    if (std::abs(scaled) > 1e9 || std::abs(std::abs(scaled - whole) - 0.5) < 1e-6) {
        // The slow way, for values too large to scale and for those so near a half that scaling
        // might tip the rounding.
        std::array<char, 40> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                       std::chars_format::fixed, decimals)
                             .ptr;
        std::string text(digits.data(), end);
        // Zeros may only go after a decimal point, or 100 would become 1. So 3.10 gives 3.1, and
        // 3.00 gives first "3." and then 3.
        if (text.find('.') != std::string::npos) {
            text.erase(text.find_last_not_of('0') + 1);
            if (text.back() == '.')
                text.pop_back();
        }
        // A small negative value can round to nothing and keep its sign: -0.5 with no decimals
        // comes out as -0.
        out += text == "-0" ? "0" : text;
        return;
    }
    auto units = static_cast<long long>(whole);
    if (units < 0)
        out += '-', units = -units;
    std::array<char, 24> digits{};
    out.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), units / scale).ptr);
    long long fraction = units % scale;
    if (fraction == 0)
        return;
    // Takes the zeros off the end and counts the places left: 12.5 with two decimals has the
    // fraction 50, which becomes 5 with one place.
    int places = decimals;
    for (; fraction % 10 == 0; fraction /= 10)
        --places;
    out += '.';
    // Starting at the unit of the first place keeps the zeros after the point: 0.05 has the
    // fraction 5 with two places, so 5 / 10 gives 0 and 5 / 1 gives 5.
    for (long long unit = kScales[places - 1]; unit > 0; unit /= 10)
        out += static_cast<char>('0' + fraction / unit % 10);
}

std::string number(double value, int decimals = 2)
{
    std::string text;
    appendNumber(text, value, decimals);
    return text;
}

// The generation is 0 here and in beginObject, as each object is written just once.
std::string reference(int object)
{
    return std::to_string(object) + " 0 R";
}

// Writes exactly so many digits, filled up with zeros: 0x41 in four digits is 0041. Higher digits
// of a larger value are dropped.
void appendHex(std::string& out, unsigned value, int digits)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kHex[(value >> shift) & 0xF];
}

// A text string of the file, in UTF-16 with its byte order mark.
std::string textString(const QString& text)
{
    // Goes by UTF-16 units, so that a character beyond the first plane comes out as its two
    // surrogates. "A" gives <FEFF0041>.
    std::string out = "<FEFF";
    for (const QChar c : text)
        appendHex(out, c.unicode(), 4);
    return out + '>';
}

// A name of the file: letters and digits only, which is all that font names need here.
std::string nameOf(const QString& text)
{
    // An empty style, or a family with no plain letter or digit, becomes "Font", so that no part
    // of the name is ever empty.
    std::string out;
    for (const QChar c : text)
        if (c.isLetterOrNumber() && c.unicode() < 0x80)
            out += static_cast<char>(c.unicode());
    return out.empty() ? "Font" : out;
}

// Gives 0 for what lies past the end, so that a table that is absent or cut short reads as zeros
// and the parsing below needs no checks of its own. The offset must not be negative.
unsigned readU16(const QByteArray& table, qsizetype offset)
{
    return offset + 2 <= table.size() ? qFromBigEndian<quint16>(table.constData() + offset) : 0;
}

int readS16(const QByteArray& table, qsizetype offset)
{
    return static_cast<qint16>(readU16(table, offset));
}

quint32 readU32(const QByteArray& table, qsizetype offset)
{
    return offset + 4 <= table.size() ? qFromBigEndian<quint32>(table.constData() + offset) : 0;
}

void appendU16(QByteArray& out, unsigned value)
{
    out.append(static_cast<char>(value >> 8)).append(static_cast<char>(value));
}

void appendU32(QByteArray& out, quint32 value)
{
    appendU16(out, value >> 16);
    appendU16(out, value & 0xFFFF);
}

// The sum of the table's big-endian words, wrapping at 32 bits. A last word that is incomplete
// counts as if filled with zeros, the same filling that sfnt puts after the data: 00 01 00 02 FF
// gives 00010002 + FF000000 = FF010002.
quint32 checksum(const QByteArray& table)
{
    quint32 sum = 0;
    for (qsizetype offset = 0; offset < table.size(); offset += 4) {
        quint32 word = 0;
        for (int index = 0; index < 4; ++index)
            word =
                word << 8 | (offset + index < table.size() ? static_cast<quint8>(table[offset + index]) : 0u);
        sum += word;
    }
    return sum;
}

// A font file made of the given tables.
QByteArray sfnt(quint32 version, const std::map<QByteArray, QByteArray>& tables)
{
    // The header holds figures for a binary search of the directory: ten tables give the power 8
    // and its logarithm 3, so 128, 3 and 160 - 128 = 32 are written. That search needs the tags in
    // order, which the map provides. Each tag must be four bytes long, hence the space in "cvt ".
    const auto count = static_cast<unsigned>(tables.size());
    unsigned power = 1, log = 0;
    while (power * 2 <= count)
        power *= 2, ++log;
    QByteArray out;
    appendU32(out, version);
    appendU16(out, count);
    appendU16(out, power * 16);
    appendU16(out, log);
    appendU16(out, count * 16 - power * 16);
    // The data begins after the header of 12 bytes and 16 bytes for each table.
    quint32 offset = 12 + 16 * count;
    for (const auto& [tag, data] : tables) {
        out.append(tag);
        appendU32(out, checksum(data));
        appendU32(out, offset);
        appendU32(out, static_cast<quint32>(data.size()));
        // Has to agree with the filling that the last loop appends: 10 bytes of data take up 12,
        // so two zeros follow them. The directory itself keeps the true size of 10.
        offset += (data.size() + 3) & ~3;
    }
    for (const auto& [tag, data] : tables)
        out.append(data).append((4 - data.size() % 4) % 4, '\0');
    return out;
}

// The glyphs of a TrueType font that are used, and the parts that those made of others are made of; the
// others are left empty. Returns the new glyph table and fills the new index to it, in its long form.
QByteArray keepGlyphs(const QByteArray& glyf, const QByteArray& loca, bool longLoca, unsigned count,
                      std::set<quint32> used, QByteArray& newLoca)
{
    // The short form holds half the offset, so a stored 50 means byte 100. The index has one entry
    // more than there are glyphs, which makes glyph + 1 valid for the last one too.
    const auto offsetOf = [&](quint32 glyph) -> quint32 {
        return longLoca ? readU32(loca, glyph * 4) : readU16(loca, glyph * 2) * 2u;
    };
    // Glyph 0, drawn for missing characters, has to be in every font. The set is a copy, so the
    // glyphs added here don't appear among the caller's, for which the widths are written.
    used.insert(0);
    std::vector<quint32> pending(used.begin(), used.end());
    while (!pending.empty()) {
        const quint32 glyph = pending.back();
        pending.pop_back();
        if (glyph >= count)
            continue;
        const quint32 start = offsetOf(glyph), end = offsetOf(glyph + 1);
        // Passes over glyphs that are empty, reach outside the table or are simple: only a
        // composite has a negative count of contours.
        if (end <= start + 10 || end > static_cast<quint32>(glyf.size()) || readS16(glyf, start) >= 0)
            continue;
        // A composite glyph: its parts follow the header.
        for (quint32 at = start + 10; at + 4 <= end;) {
            const unsigned flags = readU16(glyf, at), part = readU16(glyf, at + 2);
            // A part is queued only when it is new to the set, so that parts which refer to each
            // other can't keep the loop going.
            if (used.insert(part).second)
                pending.push_back(part);
            // The flags tell how long this part's record is: 0x1 makes its two arguments words
            // instead of bytes, 0x8, 0x40 and 0x80 add one, two or four scale values, and 0x20
            // says that another part follows. With 0x21 the next record is 4 + 4 = 8 bytes on.
            at += 4 + (flags & 0x1 ? 4 : 2) + (flags & 0x8 ? 2 : flags & 0x40 ? 4 : flags & 0x80 ? 8 : 0);
            if (!(flags & 0x20))
                break;
        }
    }
    QByteArray out;
    newLoca.clear();
    // Every glyph keeps its number, since the pages name glyphs by it. One that is left out gets
    // the same offset as the one after it, which means an empty outline.
    for (quint32 glyph = 0; glyph < count; ++glyph) {
        appendU32(newLoca, static_cast<quint32>(out.size()));
        const quint32 start = offsetOf(glyph), end = offsetOf(glyph + 1);
        if (used.contains(glyph) && end > start && end <= static_cast<quint32>(glyf.size())) {
            out.append(glyf.mid(start, end - start));
            out.append((4 - out.size() % 4) % 4, '\0');
        }
    }
    // The extra entry at the end tells where the last glyph stops.
    appendU32(newLoca, static_cast<quint32>(out.size()));
    return out;
}

// The first character that the font's own map gives each glyph, from its table for all of Unicode or, where
// it has none, for the first plane.
std::map<quint32, char32_t> charactersOf(const QByteArray& cmap)
{
    std::map<quint32, char32_t> characters;
    qsizetype full = -1, basic = -1;
    // Each record has eight bytes: platform, encoding and the offset of a map. When several maps
    // of a kind fit, the last one is taken.
    for (unsigned index = 0, count = readU16(cmap, 2); index < count; ++index) {
        const unsigned platform = readU16(cmap, 4 + index * 8), encoding = readU16(cmap, 6 + index * 8);
        const qsizetype offset = readU32(cmap, 8 + index * 8);
        const unsigned format = readU16(cmap, offset);
        if (format == 12 && (platform == 0 || (platform == 3 && encoding == 10)))
            full = offset;
        else if (format == 4 && (platform == 0 || (platform == 3 && encoding == 1)))
            basic = offset;
    }
    if (full >= 0) {
        // A group of 12 bytes holds its first and last character and the glyph of the first: 0x41
        // to 0x43 with glyph 36 makes 36, 37 and 38 stand for A, B and C. The last character is
        // capped at the end of Unicode, which also keeps the inner loop from wrapping round.
        for (quint32 group = 0, groups = readU32(cmap, full + 12); group < groups; ++group) {
            const qsizetype at = full + 16 + group * 12;
            const quint32 first = readU32(cmap, at),
                          last = std::min<quint32>(readU32(cmap, at + 4), 0x10FFFF);
            for (quint32 c = first, glyph = readU32(cmap, at + 8); c <= last; ++c, ++glyph)
                characters.try_emplace(glyph, c);
        }
    } else if (basic >= 0) {
        // The table holds twice the number of segments. Its four arrays follow one another, with
        // two bytes of filling after the ends.
        const unsigned segments = readU16(cmap, basic + 6) / 2;
        const qsizetype ends = basic + 14, starts = ends + segments * 2 + 2, deltas = starts + segments * 2,
                        ranges = deltas + segments * 2;
        for (unsigned segment = 0; segment < segments; ++segment) {
            const unsigned first = readU16(cmap, starts + segment * 2),
                           last = readU16(cmap, ends + segment * 2);
            const unsigned delta = readU16(cmap, deltas + segment * 2),
                           range = readU16(cmap, ranges + segment * 2);
            // 0xFFFF only closes the list of segments and is no character.
            for (unsigned c = first; c <= last && c != 0xFFFF; ++c) {
                unsigned glyph = c;
                if (range != 0) {
                    // A range is counted in bytes from its own place in the table to the glyph of
                    // the segment's first character. A 0 found there means no glyph, and must be
                    // skipped before the delta makes another number of it.
                    glyph = readU16(cmap, ranges + segment * 2 + range + (c - first) * 2);
                    if (glyph == 0)
                        continue;
                }
                // The delta is added modulo 65536, so it can lower the number too: 0x41 + 0xFFE3
                // gives glyph 36.
                characters.try_emplace((glyph + delta) & 0xFFFF, c);
            }
        }
    }
    // Glyph 0 stands for whatever the font lacks, so no single character can be named for it.
    characters.erase(0);
    return characters;
}

} // namespace

// One font of the file, shared by the runs of every size. Drawings hold plain pointers to it,
// which stay good because m_fonts owns each one in an allocation of its own.
struct PdfPages::Font {
    // What is needed of the font at the end, read at once, since a font of another thread goes with it.
    QString family, style;
    std::map<QByteArray, QByteArray> tables;
    std::string name; // As the pages name it.
    // Stays 0 until finish reserves the number, which writeFont needs to have.
    int object = 0;
    double unitsPerEm = 1000;
    std::vector<unsigned> advances; // By glyph, in the font's units.
    // Filled by keepDrawn alone; a drawing marks its glyphs in a list of its own until then.
    std::vector<bool> used;         // By glyph.

    std::set<quint32> usedGlyphs() const
    {
        std::set<quint32> glyphs;
        for (quint32 glyph = 0; glyph < used.size(); ++glyph)
            if (used[glyph])
                glyphs.insert(glyph);
        return glyphs;
    }

    QByteArray table(const char* tag) const
    {
        const auto found = tables.find(tag);
        return found == tables.end() ? QByteArray() : found->second;
    }

    // Fonts may leave out advances at the end that are all alike, so the last one counts for every
    // glyph after it: with three advances, glyph 7 has the third.
    double advance(quint32 glyph) const
    {
        if (advances.empty())
            return 0;
        return advances[std::min<std::size_t>(glyph, advances.size() - 1)];
    }
};

// The scale turns units of the layout into points: at 1,200 units an inch it is 72 / 1200 = 0.06.
// The first two objects reserved must be the catalogue and the tree of pages, as their numbers 1
// and 2 are written out literally elsewhere.
PdfPages::PdfPages(Orvane::CP::CFileReplacement& file, const QPageLayout& layout, double unitsPerInch,
                   const QString& title)
    : m_file(file),
      m_scale(kPointsPerInch / unitsPerInch),
      m_paperHeight(layout.fullRect(QPageLayout::Point).height()),
      m_paperSize(layout.fullRect(QPageLayout::Point).size()),
      m_title(title)
{
    m_packers.setMaxThreadCount(kPackingThreads);
    // The bytes above 127 in the second line mark the file as binary for programs that would
    // otherwise treat it as text.
    write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    reserveObject(); // The catalogue.
    reserveObject(); // The tree of pages.
    m_resources = reserveObject();
}

PdfPages::~PdfPages()
{
    m_packers.waitForDone();
}

// An object's number is one more than its index here. The -1 stays until beginObject replaces it,
// so every number reserved must also be written before finish makes its table.
int PdfPages::reserveObject()
{
    m_offsets.push_back(-1);
    return static_cast<int>(m_offsets.size());
}

// After the first failure nothing more is written, and only finish reports it. The count of bytes
// is what all offsets in the file are taken from, so everything has to be written through here.
void PdfPages::write(std::string_view bytes)
{
    m_failed = m_failed || !m_file.write(bytes);
    m_written += static_cast<long long>(bytes.size());
}

void PdfPages::beginObject(int number)
{
    m_offsets[number - 1] = m_written;
    write(std::to_string(number) + " 0 obj\n");
}

void PdfPages::writeStream(int number, const std::string& dictionary, const QByteArray& data)
{
    writePacked(number, dictionary, pack(data));
}

// Runs on the pool's threads for pages and on the caller's for fonts, so it must not touch any
// member.
QByteArray PdfPages::pack(const QByteArray& data)
{
    // zlib's own form, without the length that Qt puts before it.
    return qCompress(data, kCompression).mid(4);
}

// The dictionary is given without its brackets. The length is that of the packed bytes, without
// the line break before endstream.
void PdfPages::writePacked(int number, const std::string& dictionary, const QByteArray& packed)
{
    beginObject(number);
    write("<<" + dictionary + "/Filter/FlateDecode/Length " + std::to_string(packed.size()) + ">>\nstream\n");
    write({packed.constData(), static_cast<std::size_t>(packed.size())});
    write("\nendstream\nendobj\n");
}

void PdfPages::newPage()
{
    endPage();
    m_pageOpen = true;
}

void PdfPages::endPage()
{
    // Does nothing when no page is open, as on the first call of newPage, so that no empty page is
    // made.
    if (!std::exchange(m_pageOpen, false))
        return;
    // Compressed on a thread of its own, and written in turn.
    auto packing = std::make_shared<std::promise<QByteArray>>();
    // The future is queued before the job starts, and in page order, so it doesn't matter which
    // thread is done first. The promise is shared because it can't be copied, while the job that
    // holds it may be.
    m_packing.push_back(packing->get_future());
    m_packers.start(
        [packing, content = QByteArray::fromStdString(m_content)] { packing->set_value(pack(content)); });
    // The job has its own copy of the content, so the next page can begin at once.
    m_content.clear();
    writePackedPages(m_packers.maxThreadCount());
}

// Writes the oldest pages until no more than this many are left, waiting for each to be packed.
// With two left waiting, ending the third page waits for the first one only; finish passes 0 to
// get them all out.
void PdfPages::writePackedPages(std::size_t leaving)
{
    while (m_packing.size() > leaving) {
        const QByteArray packed = m_packing.front().get();
        m_packing.pop_front();
        // Numbers are taken only when a page is written: the first page has its contents in object
        // 4 and is itself object 5. The order of m_pages becomes the order of the pages in the
        // file.
        const int contents = reserveObject(), page = reserveObject();
        writePacked(contents, {}, packed);
        beginObject(page);
        // All pages point to one object of resources, which can be written last, when all the
        // fonts are known.
        write("<</Type/Page/Parent 2 0 R/MediaBox[0 0 " + number(m_paperSize.width()) + ' ' +
              number(m_paperSize.height()) + "]/Resources " + reference(m_resources) + "/Contents " +
              reference(contents) + ">>\nendobj\n");
        m_pages.push_back(page);
    }
}

// Null means that the run can't be drawn. The last eight fonts are remembered in the drawing, not
// in this object, so that most runs need neither the lock nor a key built from the font's names.
PdfPages::Font* PdfPages::fontOf(const QRawFont& raw, Drawing& drawing)
{
    // A run is most often in one of the fonts of the line before.
    for (const auto& [recent, font] : drawing.recent)
        if (recent == raw)
            return font;
    // Characters that no font has are drawn in Qt's font of boxes, which has no family and no tables to put
    // into the file.
    if (raw.fontTable("head").isEmpty())
        return nullptr;
    Font& font = fontNamed(raw);
    if (drawing.recent.size() == 8)
        drawing.recent.erase(drawing.recent.begin());
    drawing.recent.emplace_back(raw, &font);
    return &font;
}

PdfPages::Font& PdfPages::fontNamed(const QRawFont& raw)
{
    // Lines may be drawn on several threads, which all add to the same map. The lock covers
    // filling in a new font as well, so that no other thread gets one that is half read.
    const std::lock_guard lock(m_fontsInUse);
    // The size is left out, so that text of 9 and of 12 points shares one font in the file.
    const QString key = raw.familyName() + '\n' + raw.styleName() + '\n' + QString::number(raw.weight()) +
                        '\n' + QString::number(raw.style());
    auto& font = m_fonts[key];
    if (font)
        return *font;
    font = std::make_unique<Font>();
    font->family = raw.familyName();
    font->style = raw.styleName();
    for (const char* tag : {"CFF ", "OS/2", "cmap", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca",
                            "maxp", "name", "post", "prep"})
        if (const QByteArray table = raw.fontTable(tag); !table.isEmpty())
            font->tables[tag] = table;
    // The new entry is already in the map and counted, so the first font is /F1.
    font->name = "/F" + std::to_string(m_fonts.size());
    const QByteArray head = raw.fontTable("head"), hhea = raw.fontTable("hhea"), hmtx = raw.fontTable("hmtx");
    if (const unsigned units = readU16(head, 18))
        font->unitsPerEm = units;
    // Each full entry is four bytes long, the advance and then a bearing that isn't needed here. A
    // table shorter than its stated count ends the loop early.
    const unsigned metrics = readU16(hhea, 34);
    for (unsigned glyph = 0; glyph < metrics && (glyph + 1) * 4 <= hmtx.size(); ++glyph)
        font->advances.push_back(readU16(hmtx, glyph * 4));
    return *font;
}

void PdfPages::drawLine(const QTextLine& line, const QTextBlock& block, QPointF position)
{
    Drawing drawing;
    drawLine(line, block, position, drawing);
    place(drawing.content, {});
    keepDrawn(drawing);
}

// Content is already in the page's coordinates, so moving it takes only a shift, undone by Q at
// the end. The file counts upwards, hence the minus: 100 units down at a scale of 0.06 becomes "1
// 0 0 1 0 -6 cm".
void PdfPages::place(std::string_view content, QPointF offset)
{
    if (offset.isNull()) {
        m_content += content;
        return;
    }
    m_content += "q 1 0 0 1 ";
    appendNumber(m_content, offset.x() * m_scale, 3);
    m_content += ' ';
    appendNumber(m_content, -offset.y() * m_scale, 3);
    m_content += " cm\n";
    m_content += content;
    m_content += "Q\n";
}

// Glyphs not passed on here get no width, and a TrueType font loses their outlines. Neither this
// nor place takes a lock, so unlike drawing into separate Drawings they have to be called by one
// thread at a time.
void PdfPages::keepDrawn(const Drawing& drawing)
{
    for (const auto& [font, glyphs] : drawing.used) {
        if (font->used.size() < glyphs.size())
            font->used.resize(glyphs.size());
        for (std::size_t glyph = 0; glyph < glyphs.size(); ++glyph)
            if (glyphs[glyph])
                font->used[glyph] = true;
    }
}

void PdfPages::drawLine(const QTextLine& line, const QTextBlock& block, QPointF position, Drawing& drawing)
{
    // Glyph runs leave out where superscripts and subscripts rise and fall; the runs of each piece of text
    // that does are asked for on their own, and moved as QTextLine::draw moves them.
    std::vector<std::pair<QList<QGlyphRun>, QTextCharFormat::VerticalAlignment>> pieces;
    const int start = line.textStart(), end = start + line.textLength();
    bool shifted = false;
    for (auto fragment = block.begin(); !fragment.atEnd() && !shifted; ++fragment) {
        const QTextFragment piece = fragment.fragment();
        const int first = piece.position() - block.position();
        // Tests whether the piece overlaps the line, both counted from the start of the block: a
        // piece from 10 to 20 touches a line from 15 to 40.
        shifted = first < end && first + piece.length() > start &&
                  piece.charFormat().verticalAlignment() != QTextCharFormat::AlignNormal;
    }
    if (!shifted) {
        pieces.emplace_back(line.glyphRuns(), QTextCharFormat::AlignNormal);
    } else {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            // Cuts the piece to the part on this line: 10 to 20 on a line from 15 to 40 leaves 15
            // to 20, so five characters.
            const int first = std::max(start, piece.position() - block.position()),
                      last = std::min(end, piece.position() - block.position() + piece.length());
            if (first < last)
                pieces.emplace_back(line.glyphRuns(first, last - first),
                                    piece.charFormat().verticalAlignment());
        }
    }

    // Underlines and the like are rectangles, which may not stand between BT and ET, so they are
    // gathered here and added after the text.
    std::string decorations;
    drawing.content += "BT\n";
    for (const auto& [runs, alignment] : pieces)
        for (const QGlyphRun& run : runs)
            drawRun(run, alignment, position, decorations, drawing);
    drawing.content += "ET\n" + decorations;
}

void PdfPages::drawRuns(const QList<QGlyphRun>& runs, QPointF position, Drawing& drawing)
{
    std::string decorations;
    drawing.content += "BT\n";
    for (const QGlyphRun& run : runs)
        drawRun(run, QTextCharFormat::AlignNormal, position, decorations, drawing);
    drawing.content += "ET\n" + decorations;
}

void PdfPages::drawRun(const QGlyphRun& run, QTextCharFormat::VerticalAlignment alignment, QPointF position,
                       std::string& decorations, Drawing& drawing)
{
    std::string& content = drawing.content;
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    if (glyphs.isEmpty())
        return;
    const QRawFont raw = run.rawFont();
    Font* const drawn = fontOf(raw, drawing);
    if (!drawn)
        return; // Nothing to draw them in.
    Font& font = *drawn;
    // Layout counts downwards, so a superscript goes up by taking away: with an ascent of 12 and a
    // descent of 4 it rises by 8, and a subscript sinks by 16 / 6. The position is this run's own
    // copy.
    if (alignment == QTextCharFormat::AlignSuperScript)
        position.ry() -= (raw.ascent() + raw.descent()) / 2;
    else if (alignment == QTextCharFormat::AlignSubScript)
        position.ry() += (raw.ascent() + raw.descent()) / 6;
    std::vector<bool>& used = drawing.used[&font];
    const double size = raw.pixelSize() * m_scale;
    content += font.name;
    content += ' ';
    appendNumber(content, size, 3);
    content += " Tf\n";

    // The glyphs go into one array of strings and adjustments, until the baseline moves.
    bool inArray = false, inString = false;
    // Where a viewer's pen will be after the glyphs written so far, in points. It must follow the
    // same steps as the viewer, or the adjustments would be wrong.
    double penX = 0, penY = 0;
    const auto endString = [&] {
        if (std::exchange(inString, false))
            content += ')';
    };
    const auto endArray = [&] {
        endString();
        if (std::exchange(inArray, false))
            content += "]TJ\n";
    };
    const auto beginArray = [&] {
        if (!std::exchange(inArray, true))
            content += '[';
    };
    for (qsizetype index = 0; index < glyphs.size(); ++index) {
        // Turns the place into points and flips it, as the file counts from the bottom of the
        // page.
        const QPointF at = (position + positions[index]) * m_scale;
        const double x = at.x(), y = m_paperHeight - at.y();
        if (index == 0 || std::abs(y - penY) > 0.001) {
            endArray();
            content += "1 0 0 1 ";
            appendNumber(content, x, 3);
            content += ' ';
            appendNumber(content, y, 3);
            content += " Tm\n";
            penX = x, penY = y;
        } else if (const double tenths = std::round((penX - x) * 1000 / size * 10);
                   std::abs(tenths) >= kLeastAdjustment * 10) {
            // Numbers in the array move the pen back, in thousandths of the size. At 12 points,
            // with the pen at 100 and the glyph due at 100.6, -50 is written and the pen goes
            // forward by 0.6.
            endString();
            beginArray();
            appendNumber(content, tenths / 10, 1);
            // Moves the pen by the rounded number instead of setting it to x, so that what
            // rounding leaves is seen at the next glyph and doesn't add up.
            penX -= tenths / 10 * size / 1000;
        }
        beginArray();
        if (!std::exchange(inString, true))
            content += '(';
        // Each glyph by its number, in two bytes.
        for (const unsigned byte : {glyphs[index] >> 8 & 0xFF, glyphs[index] & 0xFF}) {
            // Brackets and backslashes would end or change the string: glyph 0x0128 has the byte
            // 0x28, a bracket. A bare carriage return would be read as a line feed, and so as
            // another glyph.
            if (byte == '(' || byte == ')' || byte == '\\')
                content += '\\';
            if (byte == '\r')
                content += "\\r";
            else if (byte == '\n')
                content += "\\n";
            else
                content += static_cast<char>(byte);
        }
        if (glyphs[index] >= used.size())
            used.resize(glyphs[index] + 1);
        used[glyphs[index]] = true;
        // An advance of 600 in 1000 units moves the pen by 7.2 at 12 points. The widths that
        // writeFont puts into the file come from the same advances, which keeps the viewer's pen
        // in step.
        penX += font.advance(glyphs[index]) * size / font.unitsPerEm;
    }
    endArray();

    if (!run.underline() && !run.strikeOut() && !run.overline())
        return;
    // Where QPainter draws them, in whole units across.
    const QRectF box = run.boundingRect();
    const double baseline = position.y() + positions[0].y(), thickness = raw.lineThickness();
    const double left = std::floor(position.x() + box.left()), right = std::floor(position.x() + box.right());
    // A rectangle is given by its lower left corner, so the thickness is added to the top before
    // flipping.
    const auto rule = [&](double top) {
        decorations += number(left * m_scale, 3) + ' ' +
                       number(m_paperHeight - (top + thickness) * m_scale, 3) + ' ' +
                       number((right - left) * m_scale, 3) + ' ' + number(thickness * m_scale, 3) + " re f\n";
    };
    if (run.underline())
        rule(baseline + std::ceil(raw.underlinePosition()));
    if (run.strikeOut())
        rule(baseline - raw.ascent() / 3 - thickness / 2);
    if (run.overline())
        rule(baseline - raw.ascent() - thickness / 2);
}

void PdfPages::writeFont(Font& font)
{
    const QByteArray head = font.table("head"), hhea = font.table("hhea"), glyf = font.table("glyf");
    // The file wants measures in thousandths of the font's size: with 2048 units, an advance of
    // 1024 becomes 500.
    const double unit = 1000 / font.unitsPerEm;
    const int descendant = reserveObject(), descriptor = reserveObject(), program = reserveObject(),
              toUnicode = reserveObject();
    const bool trueType = !glyf.isEmpty();
    // A font with only some of its glyphs has a tag of six capitals of its own before its name.
    std::string tag = "QM";
    // Writes the object's number in base 26, lowest place first, so that fonts get different tags:
    // object 30 gives E, B, A, A and the tag QMEBAA.
    for (int index = font.object, place = 0; place < 4; ++place, index /= 26)
        tag += static_cast<char>('A' + index % 26);
    const std::string baseName =
        (trueType ? tag + '+' : std::string()) + nameOf(font.family) + '-' + nameOf(font.style);

    beginObject(font.object);
    write("<</Type/Font/Subtype/Type0/BaseFont/" + baseName + "/Encoding/Identity-H/DescendantFonts[" +
          reference(descendant) + "]/ToUnicode " + reference(toUnicode) + ">>\nendobj\n");

    std::string widths;
    const std::set<quint32> used = font.usedGlyphs();
    // Glyphs that follow one another share a list of widths: 3, 4, 5 and 9 give "3[", three widths
    // and "]", then "9[", one and "]". The bracket replaces the space after the last width.
    for (auto glyph = used.begin(); glyph != used.end();) {
        widths += std::to_string(*glyph) + '[';
        quint32 next = *glyph;
        for (; glyph != used.end() && *glyph == next; ++glyph, ++next)
            widths += number(font.advance(*glyph) * unit, 1) + ' ';
        widths.back() = ']';
    }
    beginObject(descendant);
    write(std::string("<</Type/Font/Subtype/") + (trueType ? "CIDFontType2" : "CIDFontType0") + "/BaseFont/" +
          baseName + "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor " +
          reference(descriptor) + (trueType ? "/CIDToGIDMap/Identity" : "") + "/W[" + widths +
          "]>>\nendobj\n");

    const QByteArray post = font.table("post"), os2 = font.table("OS/2");
    // Only version 2 and later of the OS/2 table has the height of capitals; the ascent takes its
    // place otherwise, also when there is no such table.
    const int ascent = readS16(hhea, 4), capHeight = readU16(os2, 0) >= 2 ? readS16(os2, 88) : ascent;
    beginObject(descriptor);
    write("<</Type/FontDescriptor/FontName/" + baseName + "/Flags 4/FontBBox[" +
          number(readS16(head, 36) * unit, 0) + ' ' + number(readS16(head, 38) * unit, 0) + ' ' +
          number(readS16(head, 40) * unit, 0) + ' ' + number(readS16(head, 42) * unit, 0) + "]/ItalicAngle " +
          number(static_cast<qint32>(readU32(post, 4)) / 65536.0, 1) + "/Ascent " + number(ascent * unit, 0) +
          "/Descent " + number(readS16(hhea, 6) * unit, 0) + "/CapHeight " + number(capHeight * unit, 0) +
          "/StemV 80" + (trueType ? "/FontFile2 " : "/FontFile3 ") + reference(program) + ">>\nendobj\n");

    std::map<QByteArray, QByteArray> tables;
    if (trueType) {
        // The font's own map of characters and its names are left out, as the pages address glyphs
        // by number.
        for (const char* tag : {"hhea", "hmtx", "maxp", "cvt ", "fpgm", "prep"})
            if (const QByteArray table = font.table(tag); !table.isEmpty())
                tables[tag] = table;
        QByteArray loca;
        tables["glyf"] = keepGlyphs(glyf, font.table("loca"), readS16(head, 50) == 1,
                                    readU16(tables["maxp"], 4), used, loca);
        tables["loca"] = loca;
        QByteArray newHead = head;
        if (newHead.size() >= 54) {
            // Clears the checksum of the whole file, which no longer fits, and marks the glyph
            // index as long, the form keepGlyphs writes whatever the font had before.
            newHead.replace(8, 4, QByteArray(4, '\0'));
            newHead[50] = 0, newHead[51] = 1;
        }
        tables["head"] = newHead;
        writeStream(program, {}, sfnt(0x00010000, tables));
    } else {
        // Fonts without TrueType outlines go in whole, so they have no tag before their name.
        for (const char* tag : {"CFF ", "OS/2", "cmap", "head", "hhea", "hmtx", "maxp", "name", "post"})
            if (const QByteArray table = font.table(tag); !table.isEmpty())
                tables[tag] = table;
        writeStream(program, "/Subtype/OpenType", sfnt(0x4F54544F, tables));
    }

    std::string map = "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                      "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
    const std::map<quint32, char32_t> characters = charactersOf(font.table("cmap"));
    std::vector<std::pair<quint32, char32_t>> known;
    // Lets viewers search and copy the text. Glyphs that the font's map doesn't reach, as may be
    // so for ligatures, are left out.
    for (const quint32 glyph : used)
        if (const auto found = characters.find(glyph); found != characters.end())
            known.emplace_back(glyph, found->second);
    // A block may hold 100 entries at most, so 250 glyphs make blocks of 100, 100 and 50.
    for (std::size_t first = 0; first < known.size(); first += 100) {
        const std::size_t last = std::min(known.size(), first + 100);
        map += std::to_string(last - first) + " beginbfchar\n";
        for (std::size_t index = first; index < last; ++index) {
            map += '<';
            appendHex(map, known[index].first, 4);
            map += "><";
            // Characters beyond the first plane are written as two surrogates: U+1F600 becomes
            // D83DDE00.
            for (const QChar unit16 : QString::fromUcs4(&known[index].second, 1))
                appendHex(map, unit16.unicode(), 4);
            map += ">\n";
        }
        map += "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
    writeStream(toUnicode, {}, QByteArray::fromStdString(map));
}

// To be called once, after everything drawn has been kept, since the fonts are cut down to the
// glyphs marked by then.
bool PdfPages::finish()
{
    endPage();
    writePackedPages(0);
    std::string fonts;
    for (auto& [key, font] : m_fonts) {
        // Numbered only now, since the pages take their numbers on other threads than the fonts are found on.
        font->object = reserveObject();
        writeFont(*font);
        fonts += font->name + ' ' + reference(font->object);
    }
    beginObject(m_resources);
    write("<</Font<<" + fonts + ">>/ProcSet[/PDF/Text]>>\nendobj\n");
    std::string kids;
    for (const int page : m_pages)
        kids += reference(page) + ' ';
    beginObject(2);
    write("<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(m_pages.size()) + ">>\nendobj\n");
    beginObject(1);
    write("<</Type/Catalog/Pages 2 0 R>>\nendobj\n");
    const int info = reserveObject();
    beginObject(info);
    write("<</Title" + textString(m_title) + "/Creator" + textString(QCoreApplication::applicationName()) +
          ">>\nendobj\n");

    // Taken before the table is written, because the end of the file must point to its first byte.
    const long long table = m_written;
    // One more than the objects reserved, for entry 0, which heads the list of free numbers.
    write("xref\n0 " + std::to_string(m_offsets.size() + 1) + "\n0000000000 65535 f \n");
    for (const long long offset : m_offsets) {
        // Readers find an entry by its number, so each must be exactly 20 bytes long, the space
        // before the line break included; the array has one more for the closing zero.
        std::array<char, 21> entry{};
        std::snprintf(entry.data(), entry.size(), "%010lld 00000 n \n", offset);
        write(entry.data());
    }
    write("trailer\n<</Size " + std::to_string(m_offsets.size() + 1) + "/Root 1 0 R/Info " + reference(info) +
          ">>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n");
    // A file without pages counts as failed too, as does one with any write that went wrong along
    // the way.
    return !m_failed && !m_pages.empty();
}
