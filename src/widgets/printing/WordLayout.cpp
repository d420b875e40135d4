#include "widgets/printing/WordLayout.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <unordered_map>

namespace {

// Lengths as Qt's text layout keeps them, in 64ths of a pixel, to which it cuts what it is given.
using Fixed = qint64;
Fixed fixed(qreal value)
{
    return static_cast<int>(value * 64);
}
qreal real(Fixed value)
{
    return static_cast<qreal>(value) / 64;
}
Fixed ceiling(Fixed value)
{
    return (value + 63) & ~Fixed(63);
}

// What the words kept may take, in 16 bits each, beyond which new words are shaped for their document alone.
constexpr std::size_t kMostKept = 600'000;
// Well within the longest piece of text that Qt's layout shapes at once.
constexpr std::size_t kWordsShapedTogether = 100;

// As the layout breaks lines: at a space, but not at one that doesn't break.
bool isBreakingSpace(QChar c)
{
    return c.isSpace() && c.decompositionTag() != QChar::NoBreak;
}

// Text that the document's own layout lays out in ways of its own.
bool needsDocumentLayout(QChar c)
{
    const char16_t code = c.unicode();
    if (code >= 0x20 && code < 0x7F)
        return false;
    if (code < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
        c == QChar::ObjectReplacementCharacter || c == QChar::SoftHyphen || c.isSurrogate())
        return true;
    // Qt's layout breaks lines of Korean only at spaces, where its rules for breaking lines alone would
    // between any two syllables.
    if (c.script() == QChar::Script_Hangul)
        return true;
    switch (c.direction()) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirPDF:
    case QChar::DirRLI:
    case QChar::DirLRI:
    case QChar::DirFSI:
    case QChar::DirPDI: return true;
    default: return false;
    }
}

bool needsDocumentLayout(const QTextCharFormat& format)
{
    return format.isImageFormat() || format.verticalAlignment() != QTextCharFormat::AlignNormal ||
           format.fontCapitalization() != QFont::MixedCase || format.fontUnderline() ||
           format.fontStrikeOut() || format.fontOverline() ||
           format.hasProperty(QTextFormat::FontLetterSpacing) ||
           format.hasProperty(QTextFormat::FontWordSpacing) || format.hasProperty(QTextFormat::FontStretch) ||
           format.hasProperty(QTextFormat::TextUnderlineStyle) || format.isAnchor();
}

bool needsDocumentLayout(const QTextBlock& block, const QTextDocument& document)
{
    const QTextBlockFormat format = block.blockFormat();
    const Qt::Alignment alignment = format.hasProperty(QTextFormat::BlockAlignment)
                                        ? format.alignment()
                                        : document.defaultTextOption().alignment();
    if ((alignment & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute) != Qt::AlignLeft ||
        format.indent() != 0 || format.nonBreakableLines() || block.textList() ||
        block.textDirection() != Qt::LeftToRight ||
        (format.lineHeightType() != QTextBlockFormat::SingleHeight &&
         format.lineHeightType() != QTextBlockFormat::ProportionalHeight) ||
        format.topMargin() < 0 || format.bottomMargin() < 0)
        return true;
    const QString text = block.text();
    if (text.isEmpty() || std::ranges::any_of(text, [](QChar c) { return needsDocumentLayout(c); }))
        return true;
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
        if (needsDocumentLayout(fragment.fragment().charFormat()))
            return true;
    return false;
}

// Before which characters Qt's layout may end a line within a word, but for its first and the spaces at its
// end: where a word of letters of the alphabet alone has none, it asks Qt's rules.
std::vector<quint16> breaksWithin(QStringView word)
{
    std::vector<quint16> breaks;
    if (std::ranges::all_of(word, [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isBreakingSpace(c);
        }))
        return breaks;
    qsizetype end = word.size();
    while (end > 0 && isBreakingSpace(word[end - 1]))
        --end;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, word.data(), static_cast<int>(word.size()));
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < end; at = finder.toNextBoundary())
        breaks.push_back(static_cast<quint16>(at));
    return breaks;
}

// The number of the run of one script that each character is in, as Qt's layout divides a text into items:
// characters common to scripts, and marks, are in the run of those before them, or at the start in the first
// run of a script of its own.
std::vector<int> scriptRuns(QStringView text)
{
    std::vector<int> runs(text.size());
    QChar::Script script = QChar::Script_Common;
    int run = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar c = text[index];
        const QChar::Script next =
            c.unicode() < 0x80 ? (c.isLetter() ? QChar::Script_Latin : QChar::Script_Common) : c.script();
        if (next != script && next > QChar::Script_Common) {
            if (script <= QChar::Script_Common)
                script = next;
            else if (!c.isMark())
                ++run, script = next;
        }
        runs[index] = run;
    }
    return runs;
}

// Where a line ends, in Qt's layout's terms: the most that it holds and the least that each line takes.
struct Metrics {
    Fixed ascent = 0, descent = 0, leading = 0;

    void add(Fixed otherAscent, Fixed otherDescent, Fixed otherLeading)
    {
        leading = std::max(leading + ascent, otherLeading + otherAscent) - std::max(ascent, otherAscent);
        descent = std::max(descent, otherDescent);
        ascent = std::max(ascent, otherAscent);
    }
};

} // namespace

struct WordLayout::Font {
    QString key;                   // The font as it is written down.
    Fixed minimumRightBearing = 0; // Of all its glyphs, at most 0.
};

// A word as it is kept: its font, characters, glyphs, where each character begins and where the word ends,
// where a line may end within it and the right bearings there and at its end, the metrics of its line and,
// where its glyphs aren't one to a character, where each glyph is; in one record of 16 bits each, lengths in
// 64ths of a pixel.
class WordLayout::Word {
public:
    Word() = default;
    explicit Word(const char16_t* record) : m_record(record) {}

    struct Shaped {
        QStringView text;
        Fixed ascent, descent, leading;
        bool oneToOne;
        std::vector<Fixed> xs; // A character's each, and the end.
        std::vector<quint32> glyphs;
        std::vector<QPointF> positions; // Where glyphs aren't one to a character.
        std::vector<quint16> breaks;
        std::vector<Fixed> bearings; // Before each break, and at the end.
    };
    // Nothing where the word is too long or too wide to be kept so.
    static std::vector<char16_t> record(int font, const Shaped& word)
    {
        const auto fits = [](Fixed value, Fixed least = 0) { return value >= least && value <= 0xFFFF; };
        const qsizetype length = word.text.size(), glyphs = static_cast<qsizetype>(word.glyphs.size());
        if (!fits(length) || !fits(word.xs.back()) || !fits(word.ascent) || !fits(word.descent) ||
            !fits(word.leading + 0x8000) ||
            std::ranges::any_of(word.glyphs, [&](quint32 g) { return !fits(g); }) ||
            std::ranges::any_of(word.bearings, [&](Fixed b) { return !fits(-b); }) ||
            std::ranges::any_of(word.positions, [&](const QPointF& at) {
                return !fits(fixed(at.x())) || !fits(fixed(at.y()) + 0x8000);
            }))
            return {};
        std::vector<char16_t> out;
        out.reserve(kHeader + 2 * length + 1 + glyphs + 2 * word.breaks.size() + 1 +
                    2 * word.positions.size());
        const auto add = [&](Fixed value) { out.push_back(static_cast<char16_t>(value)); };
        add(font), add(length), add(glyphs), add(word.oneToOne), add(static_cast<Fixed>(word.breaks.size()));
        add(word.ascent), add(word.descent), add(word.leading + 0x8000);
        out.insert(out.end(), word.text.utf16(), word.text.utf16() + length);
        for (const Fixed x : word.xs)
            add(x);
        for (const quint32 glyph : word.glyphs)
            add(glyph);
        for (const quint16 at : word.breaks)
            add(at);
        for (const Fixed bearing : word.bearings)
            add(-bearing);
        for (const QPointF& at : word.positions)
            add(fixed(at.x())), add(fixed(at.y()) + 0x8000);
        return out;
    }
    std::size_t size() const
    {
        return kHeader + 2 * length() + 1 + glyphCount() + 2 * breakCount() + 1 +
               (oneToOne() ? 0 : 2 * glyphCount());
    }

    int font() const { return m_record[0]; }
    int length() const { return m_record[1]; }
    int glyphCount() const { return m_record[2]; }
    bool oneToOne() const { return m_record[3]; }
    int breakCount() const { return m_record[4]; }
    Fixed ascent() const { return m_record[5]; }
    Fixed descent() const { return m_record[6]; }
    Fixed leading() const { return Fixed(m_record[7]) - 0x8000; }
    QStringView text() const { return {m_record + kHeader, length()}; }
    Fixed x(int index) const { return m_record[kHeader + length() + index]; }
    quint32 glyph(int index) const { return m_record[kHeader + 2 * length() + 1 + index]; }
    int breakAt(int index) const { return m_record[kHeader + 2 * length() + 1 + glyphCount() + index]; }
    // Of the glyph before a break, or with the break count, at the end.
    Fixed bearing(int index) const
    {
        return -Fixed(m_record[kHeader + 2 * length() + 1 + glyphCount() + breakCount() + index]);
    }
    QPointF position(int index) const
    {
        const char16_t* at = m_record + kHeader + 2 * length() + 1 + glyphCount() + 2 * breakCount() + 1;
        return {real(at[2 * index]), real(Fixed(at[2 * index + 1]) - 0x8000)};
    }

private:
    static constexpr int kHeader = 8;
    const char16_t* m_record = nullptr;
};

std::size_t WordLayout::WordHash::operator()(const WordKey& key) const
{
    return qHash(key.text, static_cast<size_t>(key.font));
}

WordLayout::WordLayout(PdfPages& pdf) : m_pdf(pdf) {}

WordLayout::~WordLayout() = default;

std::pair<int, qint64> WordLayout::fontNumber(const QString& key, const QFont& font)
{
    const std::lock_guard lock(m_fontsInUse);
    auto known = std::ranges::find(m_fonts, key, &Font::key);
    if (known == m_fonts.end())
        known = m_fonts.insert(m_fonts.end(),
                               Font{key, std::min<Fixed>(fixed(QFontMetricsF(font).minRightBearing()), 0)});
    return {static_cast<int>(known - m_fonts.begin()), known->minimumRightBearing};
}

// A slot holds a word's hash, cut to 32 bits, and where its record begins, from 1; 0 where it is free.
const char16_t* WordLayout::find(std::size_t hash, int font, QStringView text) const
{
    const Words& words = m_words[(hash >> 32) % m_words.size()];
    const Table* table = words.table.load(std::memory_order_acquire);
    if (!table)
        return nullptr;
    const std::size_t mask = table->size - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const quint64 taken = table->cells[slot].load(std::memory_order_acquire);
        if (!taken)
            return nullptr;
        if (static_cast<quint32>(taken >> 32) != static_cast<quint32>(hash))
            continue;
        const char16_t* record = m_kept.get() + static_cast<quint32>(taken) - 1;
        if (const Word word(record); word.font() == font && word.text() == text)
            return record;
    }
}

void WordLayout::keep(std::size_t hash, const std::vector<char16_t>& record)
{
    Words& words = m_words[(hash >> 32) % m_words.size()];
    const std::lock_guard lock(words.mutex);
    if (find(hash, Word(record.data()).font(), Word(record.data()).text()))
        return; // Kept meanwhile by another thread.
    std::size_t at = 0;
    {
        const std::lock_guard keeping(m_keptInUse);
        if (m_keptCount + record.size() > kMostKept)
            return;
        if (!m_kept)
            m_kept = std::make_unique_for_overwrite<char16_t[]>(kMostKept);
        at = m_keptCount;
        m_keptCount += record.size();
    }
    std::ranges::copy(record, m_kept.get() + at);
    const quint64 taken = quint64(static_cast<quint32>(hash)) << 32 | (at + 1);
    // A larger table is made whole before the threads are given it; the ones before stay until the end, for
    // the threads that may still look in them.
    Table* table = words.table.load(std::memory_order_relaxed);
    if (!table || (words.count + 1) * 2 > table->size) {
        auto larger = std::make_unique<Table>(table ? table->size * 2 : 64);
        for (std::size_t slot = 0; table && slot < table->size; ++slot)
            if (const quint64 old = table->cells[slot].load(std::memory_order_relaxed))
                larger->insert(old, static_cast<std::size_t>(old >> 32));
        table = words.tables.emplace_back(std::move(larger)).get();
        words.table.store(table, std::memory_order_release);
    }
    table->insert(taken, hash);
    ++words.count;
}

WordLayout::Table::Table(std::size_t size) : size(size), cells(std::make_unique<std::atomic<quint64>[]>(size))
{
}

void WordLayout::Table::insert(quint64 taken, std::size_t hash)
{
    const std::size_t mask = size - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask)
        if (!cells[slot].load(std::memory_order_relaxed)) {
            cells[slot].store(taken, std::memory_order_release);
            return;
        }
}

std::optional<double> WordLayout::layOut(const QTextDocument& document, double width, bool endsEmpty,
                                         std::vector<Line>& lines, PdfPages::Drawing& drawing)
{
    const std::size_t linesBefore = lines.size();
    auto usedBefore = drawing.used;
    const auto next = layOutLines(document, width, endsEmpty, lines, drawing);
    if (!next) {
        lines.resize(linesBefore);
        drawing.used = std::move(usedBefore);
        drawing.content.clear();
    }
    return next;
}

std::optional<double> WordLayout::layOutLines(const QTextDocument& document, double width, bool endsEmpty,
                                              std::vector<Line>& lines, PdfPages::Drawing& drawing)
{
    const QTextBlock end = endsEmpty ? document.lastBlock() : document.end();
    const QTextOption option = document.defaultTextOption();
    if (!option.useDesignMetrics() ||
        (option.flags() & ~QTextOption::Flags(QTextOption::IncludeTrailingSpaces)) != QTextOption::Flags() ||
        option.wrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere)
        return std::nullopt;
    for (QTextBlock block = document.begin(); block != end; block = block.next())
        if (needsDocumentLayout(block, document))
            return std::nullopt;

    // The fonts of this document, which are this thread's.
    struct InUse {
        QFont font;
        QRawFont raw;
        std::optional<QFontMetricsF> metrics;
        Fixed minimumRightBearing;
    };
    std::map<int, InUse> inUse;        // By the number of the font.
    std::map<int, int> fontsOfFormats; // By the index of the format in the document.
    const QFont defaultFont = document.defaultFont();
    const auto fontOf = [&](const QTextFragment& fragment) {
        const int index = fragment.charFormatIndex();
        if (const auto found = fontsOfFormats.find(index); found != fontsOfFormats.end())
            return found->second;
        const QFont font = fragment.charFormat().font().resolve(defaultFont);
        const auto [number, bearing] = fontNumber(font.toString(), font);
        if (!inUse.contains(number))
            inUse[number] = {font, QRawFont::fromFont(font), std::nullopt, bearing};
        return fontsOfFormats[index] = number;
    };
    const auto rightBearingOf = [&](int font, QChar c) -> Fixed {
        if (isBreakingSpace(c))
            return 0;
        InUse& used = inUse.at(font);
        if (!used.metrics)
            used.metrics.emplace(used.font);
        return std::min<Fixed>(fixed(used.metrics->rightBearing(c)), 0);
    };

    // Shapes the text in the font as one line, its glyphs in the order of the characters, and whether all of
    // them are in that font.
    struct Shaped {
        QTextLayout layout;
        QTextLine line;
        std::vector<quint32> glyphs;
        std::vector<QPointF> positions; // On the baseline.
        bool inFont = true;
    };
    const auto shapeLine = [&](const QString& text, int font, Shaped& shaped) {
        const InUse& used = inUse.at(font);
        shaped.layout.setText(text);
        shaped.layout.setFont(used.font);
        QTextOption shaping;
        shaping.setUseDesignMetrics(true);
        shaping.setWrapMode(QTextOption::NoWrap);
        shaped.layout.setTextOption(shaping);
        shaped.layout.beginLayout();
        shaped.line = shaped.layout.createLine();
        shaped.layout.endLayout();
        // A character that no font has is drawn in a font of boxes, which has no family to ask for.
        shaped.inFont = std::ranges::all_of(text, [&](QChar c) { return used.raw.supportsCharacter(c); });
        for (const QGlyphRun& run : shaped.line.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            shaped.inFont = shaped.inFont && raw.familyName() == used.raw.familyName() &&
                            raw.styleName() == used.raw.styleName() && raw.weight() == used.raw.weight() &&
                            raw.style() == used.raw.style() && raw.pixelSize() == used.raw.pixelSize();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            shaped.glyphs.insert(shaped.glyphs.end(), glyphs.begin(), glyphs.end());
            for (const QPointF& position : positions)
                shaped.positions.push_back(position - QPointF(0, shaped.line.ascent()));
        }
    };
    // A glyph for each character, none of them a mark, that begins where the character does.
    const auto isOneToOne = [](QStringView text, const Shaped& shaped) {
        return shaped.glyphs.size() == static_cast<std::size_t>(text.size()) &&
               std::ranges::none_of(text, [](QChar c) { return c.isMark() || c.isSurrogate(); }) &&
               std::ranges::all_of(shaped.positions, [](const QPointF& at) { return at.y() == 0; });
    };
    // The record of a word shaped, with where a line may end in it and the bearings there; nothing where a
    // glyph is in another font.
    const auto recordOf = [&](QStringView text, int font, const Shaped& shaped, Word::Shaped& word) {
        word.text = text;
        word.ascent = fixed(shaped.line.ascent());
        word.descent = fixed(shaped.line.descent());
        word.leading = fixed(shaped.line.leading());
        word.breaks = breaksWithin(text);
        for (const quint16 at : word.breaks)
            word.bearings.push_back(rightBearingOf(font, text[at - 1]));
        qsizetype last = text.size();
        while (last > 0 && isBreakingSpace(text[last - 1]))
            --last;
        word.bearings.push_back(last > 0 ? rightBearingOf(font, text[last - 1]) : 0);
        return Word::record(font, word);
    };
    const auto shape = [&](const QString& text, int font) -> std::vector<char16_t> {
        Shaped shaped;
        shapeLine(text, font, shaped);
        if (!shaped.inFont)
            return {};
        Word::Shaped word;
        word.oneToOne = isOneToOne(text, shaped);
        if (word.oneToOne) {
            for (const QPointF& position : shaped.positions)
                word.xs.push_back(fixed(position.x()));
            word.xs.push_back(fixed(shaped.line.cursorToX(static_cast<int>(text.size()))));
        } else {
            for (int index = 0; index <= text.size(); ++index)
                word.xs.push_back(fixed(shaped.line.cursorToX(index)));
            word.positions = std::move(shaped.positions);
        }
        word.glyphs = std::move(shaped.glyphs);
        return recordOf(text, font, shaped, word);
    };
    // Words that end in a space are shaped together, as they would be in a paragraph, which takes Qt's
    // layout less than shaping each alone: where each glyph is a character's, they are told apart.
    using NewWord = std::pair<QString, std::vector<char16_t>*>;
    const auto shapeTogether = [&](std::span<const NewWord> words, int font) {
        QString text;
        for (const auto& [word, kept] : words)
            text += word;
        Shaped shaped;
        shapeLine(text, font, shaped);
        if (!shaped.inFont || !isOneToOne(text, shaped)) {
            for (const auto& [word, kept] : words)
                *kept = shape(word, font);
            return;
        }
        std::size_t at = 0;
        for (const auto& [word, kept] : words) {
            const std::size_t next = at + word.size();
            const qreal origin = shaped.positions[at].x();
            Word::Shaped one;
            one.oneToOne = true;
            for (std::size_t glyph = at; glyph < next; ++glyph)
                one.xs.push_back(fixed(shaped.positions[glyph].x() - origin));
            one.xs.push_back(fixed((next < shaped.positions.size()
                                        ? shaped.positions[next].x()
                                        : shaped.line.cursorToX(static_cast<int>(text.size()))) -
                                   origin));
            one.glyphs.assign(shaped.glyphs.begin() + at, shaped.glyphs.begin() + next);
            *kept = recordOf(word, font, shaped, one);
            at = next;
        }
    };

    // A piece of a paragraph in one font, from one space to the next, and the spaces after it.
    struct Piece {
        int start, end; // In the paragraph.
        int font;
        Word word;
        const std::vector<char16_t>* shaped; // For a word new to the layout, once it is shaped.
    };
    struct Paragraph {
        QTextBlock block;
        QString text;
        std::vector<Piece> pieces;
    };
    std::vector<Paragraph> paragraphs;
    // The fonts of a paragraph's characters, and the pieces of text that Qt's layout shapes and draws apart,
    // found again where they are needed, which the thread keeps for one paragraph at a time.
    std::vector<int> fonts, formats, scripts;
    const auto readCharacters = [&](const Paragraph& paragraph) {
        const int length = static_cast<int>(paragraph.text.size());
        fonts.resize(length);
        formats.resize(length);
        for (auto fragment = paragraph.block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            const int first = piece.position() - paragraph.block.position();
            std::fill_n(fonts.begin() + first, piece.length(), fontOf(piece));
            std::fill_n(formats.begin() + first, piece.length(), piece.charFormatIndex());
        }
        scripts = scriptRuns(paragraph.text);
    };
    // The words new to the layout, by their font, to be shaped once all are known: those that end in a space
    // together.
    std::map<int, std::vector<NewWord>> together, alone;
    std::unordered_map<WordKey, std::vector<char16_t>, WordHash> newWords;
    for (QTextBlock block = document.begin(); block != end; block = block.next()) {
        Paragraph& paragraph = paragraphs.emplace_back(Paragraph{block, block.text(), {}});
        const QString& text = paragraph.text;
        const int length = static_cast<int>(text.size());
        readCharacters(paragraph);
        for (int start = 0; start < length;) {
            int end = start;
            while (end < length && !isBreakingSpace(text[end]) && fonts[end] == fonts[start])
                ++end;
            while (end < length && isBreakingSpace(text[end]) && fonts[end] == fonts[start])
                ++end;
            // Shaped on its own, a word is divided as it is in its paragraph, but where what is common to
            // scripts at its start goes with another script there.
            if (scripts[end - 1] != scripts[start]) {
                const std::vector<int> own = scriptRuns(QStringView(text).sliced(start, end - start));
                for (int at = start; at < end; ++at)
                    if (own[at - start] != scripts[at] - scripts[start])
                        return std::nullopt;
            }
            // Looked for in the paragraph's own text, and kept in a copy.
            WordKey key{fonts[start], QString::fromRawData(text.constData() + start, end - start)};
            const std::size_t hash = WordHash()(key);
            Piece piece{start, end, fonts[start], Word(), nullptr};
            if (const char16_t* record = find(hash, key.font, key.text)) {
                piece.word = Word(record);
            } else {
                auto found = newWords.find(key);
                if (found == newWords.end()) {
                    key.text = QString(text.constData() + start, end - start);
                    found = newWords.emplace(key, std::vector<char16_t>()).first;
                    (isBreakingSpace(key.text.back()) ? together : alone)[key.font].emplace_back(
                        key.text, &found->second);
                }
                piece.shaped = &found->second;
            }
            paragraph.pieces.push_back(piece);
            start = end;
        }
    }
    for (const auto& [font, words] : together)
        for (std::size_t first = 0; first < words.size(); first += kWordsShapedTogether)
            shapeTogether(
                std::span(words).subspan(first, std::min(kWordsShapedTogether, words.size() - first)), font);
    for (const auto& [font, words] : alone)
        for (const auto& [word, kept] : words)
            *kept = shape(word, font);
    // Kept for other documents, as many as may be.
    for (const auto& [key, record] : newWords) {
        if (record.empty())
            return std::nullopt;
        keep(WordHash()(key), record);
    }
    for (Paragraph& paragraph : paragraphs)
        for (Piece& piece : paragraph.pieces)
            if (piece.shaped)
                piece.word = Word(piece.shaped->data());

    std::vector<Fixed> minimumRightBearings(inUse.rbegin()->first + 1);
    for (const auto& [font, used] : inUse)
        minimumRightBearings[font] = used.minimumRightBearing;

    Fixed y = 0;
    std::optional<qreal> bottomMargin; // Of the paragraph before.
    std::vector<Fixed> xs;
    std::vector<int> pieceAt;
    std::vector<bool> breaksBefore;
    for (Paragraph& paragraph : paragraphs) {
        const QTextBlockFormat format = paragraph.block.blockFormat();
        y += fixed(bottomMargin ? std::max(*bottomMargin, format.topMargin()) : format.topMargin());
        bottomMargin = format.bottomMargin();
        const Fixed top = y;
        const QString& text = paragraph.text;
        const int length = static_cast<int>(text.size());
        readCharacters(paragraph);
        const std::vector<Piece>& pieces = paragraph.pieces;

        // Where each character begins, from the paragraph's start, and the piece that holds it.
        xs.assign(length + 1, 0);
        pieceAt.resize(length);
        for (std::size_t index = 0; index < pieces.size(); ++index) {
            const Piece& piece = pieces[index];
            for (int at = piece.start; at < piece.end; ++at) {
                xs[at + 1] = xs[piece.start] + piece.word.x(at - piece.start + 1) - piece.word.x(0);
                pieceAt[at] = static_cast<int>(index);
            }
        }
        // As kept with the word where a line may end, else as the font has it.
        const auto bearingAt = [&](int at) -> Fixed {
            if (isBreakingSpace(text[at]))
                return 0;
            const Piece& piece = pieces[pieceAt[at]];
            const Word& word = piece.word;
            for (int index = 0; index < word.breakCount(); ++index)
                if (piece.start + word.breakAt(index) == at + 1)
                    return word.bearing(index);
            if (at + 1 == piece.end || isBreakingSpace(text[at + 1]))
                return word.bearing(word.breakCount());
            return rightBearingOf(piece.font, text[at]);
        };

        // Where a line may end: before a space, and where Qt's layout breaks words, which takes the rules
        // for the paragraph where a word changes its font.
        breaksBefore.assign(length + 1, false);
        if (std::ranges::any_of(pieces, [&](const Piece& piece) {
                return piece.start > 0 && !isBreakingSpace(text[piece.start - 1]) &&
                       !isBreakingSpace(text[piece.start]);
            })) {
            QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
            for (qsizetype at = breaks.toNextBoundary(); at > 0; at = breaks.toNextBoundary())
                breaksBefore[at] = true;
        } else {
            for (const Piece& piece : pieces)
                for (int index = 0; index < piece.word.breakCount(); ++index)
                    breaksBefore[piece.start + piece.word.breakAt(index)] = true;
        }

        // The lines, each from the first character that it holds to the first of the next, and the end of
        // its last word.
        const Fixed leftMargin = fixed(format.leftMargin()), rightMargin = fixed(format.rightMargin()),
                    indent = fixed(format.textIndent()), fullWidth = fixed(width);
        struct Broken {
            int first, held, last;
        };
        std::vector<Broken> broken;
        for (int lineStart = 0; lineStart < length;) {
            const Fixed lineWidth = fullWidth - rightMargin - leftMargin - (broken.empty() ? indent : 0);
            Fixed textWidth = 0; // Of what the line holds but for the spaces at its end.
            int held = lineStart, at = lineStart;
            while (at < length && isBreakingSpace(text[at]))
                ++at;
            Fixed spaces = xs[at] - xs[lineStart];
            while (at < length) {
                int next = at + 1;
                while (next < length && !isBreakingSpace(text[next]) && !breaksBefore[next])
                    ++next;
                const Fixed newWidth = textWidth + spaces + xs[next] - xs[at];
                Fixed bearing = 0;
                if (newWidth - minimumRightBearings[fonts[next - 1]] > lineWidth)
                    bearing = bearingAt(next - 1);
                if (held > lineStart && newWidth - bearing > lineWidth)
                    break;
                textWidth = newWidth;
                held = at = next;
                while (at < length && isBreakingSpace(text[at]))
                    ++at;
                spaces = xs[at] - xs[held];
            }
            // Qt's layout breaks a word that doesn't fit on a line of its own, which isn't done here.
            if (held == lineStart || textWidth - bearingAt(at - 1) > lineWidth)
                return std::nullopt;
            broken.push_back({lineStart, held, at});
            lineStart = at;
        }

        for (std::size_t index = 0; index < broken.size(); ++index) {
            const auto [first, held, last] = broken[index];
            Metrics metrics;
            for (int piece = pieceAt[first]; piece <= pieceAt[held - 1]; ++piece)
                metrics.add(pieces[piece].word.ascent(), pieces[piece].word.descent(),
                            pieces[piece].word.leading());
            const Fixed height =
                ceiling(metrics.ascent + metrics.descent + std::max<Fixed>(metrics.leading, 0));
            const Fixed lineHeight = format.lineHeightType() == QTextBlockFormat::ProportionalHeight
                                         ? fixed(real(height) * format.lineHeight() / 100)
                                         : height;
            const Fixed x = leftMargin + (index == 0 ? indent : 0);
            const qreal baseline = real(y - top + metrics.ascent);
            // A run of glyphs for each piece of the line that Qt's layout shapes apart.
            QList<QGlyphRun> runs;
            int runFont = -1, runFormat = -1, runScript = -1;
            QList<quint32> glyphs;
            QList<QPointF> positions;
            glyphs.reserve(held - first);
            positions.reserve(held - first);
            const auto endRun = [&] {
                if (glyphs.isEmpty())
                    return;
                QGlyphRun run;
                run.setRawFont(inUse.at(runFont).raw);
                run.setGlyphIndexes(glyphs);
                run.setPositions(positions);
                runs.push_back(run);
                glyphs.clear();
                positions.clear();
            };
            // The spaces at the line's end are not drawn.
            for (int number = pieceAt[first]; number <= pieceAt[held - 1]; ++number) {
                const Piece& piece = pieces[number];
                const Word& word = piece.word;
                const int from = std::max(first, piece.start) - piece.start,
                          to = std::min(held, piece.end) - piece.start;
                const bool whole = from == 0 && to == piece.end - piece.start;
                if (!word.oneToOne() && (!whole || scripts[piece.start] != scripts[piece.end - 1]))
                    return std::nullopt;
                const qreal origin = real(x + xs[piece.start] - xs[first] - word.x(0));
                const int glyphFrom = word.oneToOne() ? from : 0,
                          glyphTo = word.oneToOne() ? to : word.glyphCount();
                for (int glyph = glyphFrom; glyph < glyphTo; ++glyph) {
                    const int at = piece.start + (word.oneToOne() ? glyph : 0);
                    if (formats[at] != runFormat || scripts[at] != runScript) {
                        endRun();
                        runFont = piece.font, runFormat = formats[at], runScript = scripts[at];
                    }
                    glyphs.push_back(word.glyph(glyph));
                    const QPointF position =
                        word.oneToOne() ? QPointF(real(word.x(glyph)), 0) : word.position(glyph);
                    positions.push_back(QPointF(origin + position.x(), baseline + position.y()));
                }
            }
            endRun();
            m_pdf.drawRuns(runs, QPointF(0, real(top)), drawing);
            lines.push_back({real(y), real(height),
                             index == 0 && (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore),
                             std::move(drawing.content)});
            drawing.content.clear();
            y += lineHeight;
        }
    }
    if (!endsEmpty)
        return 0.0;
    return real(y + fixed(std::max(bottomMargin.value_or(0), end.blockFormat().topMargin())));
}
