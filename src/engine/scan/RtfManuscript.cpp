/*
 * Reads RTF in one pass over its bytes, and writes a copy by editing those same bytes. The Reader
 * keeps a stack of groups, whose properties end with them, and a stack of open paragraphs, one for
 * the body and one for each note, header or text box that interrupts it. Control words and bytes
 * end up as characters of the innermost paragraph, each with the range that wrote it. Writing puts
 * marked-up citations in those ranges and the bibliography before the last closing brace.
 */
#include "engine/scan/RtfManuscript.h"

#include "engine/core/Guard.h"
#include "foundation/streams/CRTFStream.h"
#include "foundation/text/CStringConverter.h"

#include <QChar>

#include <charconv>

namespace Engine {
namespace {

// Groups that hold no text of the manuscript, besides those marked with \*. A shape's result and the
// picture beside it only stand in for the shape for readers that can't draw it.
const std::set<std::string_view> kForeignGroups = {
    "colortbl", "fldinst", "fonttbl", "info", "listtext",   "nonshppict", "object",
    "pict",     "pntext",  "shprslt", "sp",   "stylesheet", "tc",         "xe",
};
// Groups whose paragraphs stand apart from those of the text around them.
const std::set<std::string_view> kStories = {
    "footer", "footerf", "footerl", "footerr", "header", "headerf", "headerl", "headerr", "shptxt",
};
// Destinations marked with \* that hold text of the manuscript: notes, and the shapes that hold text boxes.
constexpr std::string_view kKnownDestinations[] = {"\\footnote", "\\shpinst"};
// A row's end after its last cell ends a paragraph with no text, which endParagraph drops.
const std::set<std::string_view> kParagraphEnds = {"par", "cell", "nestcell", "row", "sect"};
const std::map<std::string_view, wchar_t> kCharacterWords = {
    {"tab", L'\t'},   {"line", L'\n'},     {"emdash", L'—'},    {"endash", L'–'}, {"lquote", L'‘'},
    {"rquote", L'’'}, {"ldblquote", L'“'}, {"rdblquote", L'”'}, {"bullet", L'•'},
};
constexpr std::pair<std::uint16_t, std::string_view> kFaceWords[] = {
    {Face::Bold, "\\b"},          {Face::Italic, "\\i"},          {Face::Underline, "\\ul"},
    {Face::SmallCaps, "\\scaps"}, {Face::Superscript, "\\super"}, {Face::Subscript, "\\sub"},
};

bool isLetter(char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

// In the font of the text around it.
std::string markupOf(const CStyledString& text)
{
    std::string rtf = "{\\uc1";
    text.forEachRun([&](std::wstring_view run, const TextStyle& style) {
        std::string words;
        for (const auto& [face, word] : kFaceWords)
            words += style.face & face ? word : "";
        // The space ends the last control word, or the text would run into it: bold "Ab" becomes
        // `{\b Ab}`. Without words, a space would be text. The run's own group keeps its faces
        // from the next run.
        rtf += '{' + words + (words.empty() ? "" : " ");
        for (const wchar_t character : run)
            rtf += RtfOfCharacter(character);
        rtf += '}';
    });
    return rtf + '}';
}

} // namespace

class RtfManuscript::Reader {
public:
    explicit Reader(RtfManuscript& manuscript) : m_manuscript(manuscript), m_source(manuscript.m_source) {}

    void read()
    {
        // The first byte is the opening brace, which the one initial group stands for. Reading
        // stops when that group closes, so bytes behind it are left alone, and a source that ends
        // earlier is invalid.
        for (m_position = 1; !m_groups.empty();) {
            Require(m_position < m_source.size(), Status::ScanInvalidFormat);
            m_tokenStart = m_position;
            switch (const char byte = m_source[m_position++]) {
            case '{':
                // The new group starts as a copy of the one around it, so properties, foreignness
                // and story depth are inherited, and changes vanish when it closes.
                m_groups.push_back(group());
                m_fallbackLeft = m_leadByte = 0;
                break;
            case '}': closeGroup(); break;
            case '\\': readControl(); break;
            case '\r':
            case '\n': break;
            default: addByte(byte);
            }
        }
        // The last token is the outermost closing brace, so m_end lies just before it.
        m_manuscript.m_end = m_tokenStart;
        // Must be asked before endParagraph, which leaves an empty paragraph in place.
        m_manuscript.m_endsInsideParagraph = !m_open.back().text.empty();
        endParagraph();
        if (!m_fontUse.empty()) {
            // The bibliography takes the font and size that write most characters of the body. If
            // font 0 at 24 half-points has 900 and font 1 at 20 has 40, this gives `\f0\fs24`. A
            // font of -1 means that no \f applied, and then just the size is written.
            const auto [font, size] =
                std::ranges::max_element(m_fontUse, {}, &decltype(m_fontUse)::value_type::second)->first;
            m_manuscript.m_bodyFont =
                (font < 0 ? "" : "\\f" + std::to_string(font)) + "\\fs" + std::to_string(size);
        }
    }

private:
    static constexpr int kDefaultHalfPoints = 24;
    // A node of the map of fonts in use, with what the allocator adds to it.
    static constexpr std::size_t kFontUseBytes = 64;

    struct Group {
        bool foreign = false;
        bool deleted = false;
        // How many stories this group lies in, which is also how many entries of m_open lie above
        // the body's.
        int storyDepth = 0;
        int fallbackLength = 1; // How many characters after \u stand in for it.
        int font = -1;
        int halfPoints = kDefaultHalfPoints;
    };

    Group& group() { return m_groups.back(); }

    void closeGroup()
    {
        m_groups.pop_back();
        m_fallbackLeft = m_leadByte = 0;
        // Ends the stories that the closed group had opened. A group nested in a note has the
        // note's depth of 1, so closing it changes nothing; closing the note returns to depth 0,
        // and the note's paragraph is ended and popped.
        while (std::ssize(m_open) - 1 > (m_groups.empty() ? 0 : group().storyDepth)) {
            endParagraph();
            m_open.pop_back();
        }
    }

    void readControl()
    {
        const std::size_t wordStart = m_position;
        while (m_position < m_source.size() && isLetter(m_source[m_position]))
            ++m_position;
        if (m_position == wordStart)
            return readSymbol();

        // A character's bytes follow each other, or else formatting would replace the markup between them.
        m_leadByte = 0;
        const std::string_view word = m_source.substr(wordStart, m_position - wordStart);
        int number = 1;
        m_position =
            std::from_chars(m_source.data() + m_position, m_source.data() + m_source.size(), number).ptr -
            m_source.data();
        // One space after a control word belongs to it and is not text. Being inside the token, it
        // is replaced along with the character that the word writes.
        if (m_source.substr(m_position).starts_with(' '))
            ++m_position;
        obey(word, number);
    }

    void readSymbol()
    {
        Require(m_position < m_source.size(), Status::ScanInvalidFormat);
        switch (const char symbol = m_source[m_position++]) {
        case '\'': {
            const std::string_view digits = m_source.substr(m_position, 2);
            // Remains if no hexadecimal digit follows, in which case nothing more is consumed.
            // `\'e9` gives the byte 0xE9.
            unsigned char byte = '?';
            m_position +=
                std::from_chars(digits.data(), digits.data() + digits.size(), byte, 16).ptr - digits.data();
            return addByte(static_cast<char>(byte));
        }
        case '\\':
        case '{':
        case '}': return addByte(symbol);
        case '~': return add(L'\u00A0');
        case '_': return add(L'-');
        case '\r':
        case '\n': return obey("par", 1);
        case '*':
            // Marks the group as foreign unless a known destination follows at once. An inherited
            // mark stays, since it is only ever added to.
            group().foreign |= std::ranges::none_of(kKnownDestinations, [&](std::string_view destination) {
                return m_source.substr(m_position).starts_with(destination);
            });
            return;
        default: return;
        }
    }

    void obey(std::string_view word, int number)
    {
        // Comes first, even in foreign groups: the raw bytes may contain braces, which would upset
        // the stack of groups if they were read as such. The skip is kept within the source.
        if (word == "bin")
            m_position += std::min<std::size_t>(std::max(number, 0), m_source.size() - m_position);
        else if (kForeignGroups.contains(word) || group().foreign)
            group().foreign = true;
        else if (word == "u")
            addUnicode(static_cast<char16_t>(number));
        else if (const auto character = kCharacterWords.find(word); character != kCharacterWords.end())
            add(character->second);
        else if (kParagraphEnds.contains(word))
            endParagraph();
        else if (word == "footnote")
            openStory(++m_noteCount);
        else if (kStories.contains(word))
            openStory(0);
        else
            setProperty(word, number);
    }

    void setProperty(std::string_view word, int number)
    {
        if (word == "uc")
            group().fallbackLength = number;
        else if (word == "deleted")
            group().deleted = number != 0;
        else if (word == "f")
            group().font = number;
        else if (word == "fs")
            group().halfPoints = number;
        else if (word == "plain")
            group() = {.storyDepth = group().storyDepth, .fallbackLength = group().fallbackLength};
        else if (word == "ansicpg")
            m_codePage = CStringConverter(Orvane::CP::enc_code_page, number);
    }

    // A note (from 1), a header, a footer or a text box.
    void openStory(int noteId)
    {
        ++group().storyDepth;
        m_open.push_back({.noteId = noteId, .opensNote = noteId != 0});
    }

    void endParagraph()
    {
        // The next paragraph keeps the note's number but doesn't open the note again.
        Passage ended = std::exchange(m_open.back(), {.noteId = m_open.back().noteId});
        if (!ended.text.empty()) {
            m_budget.take(ended.finish());
            m_manuscript.m_passages.push_back(std::move(ended));
        }
    }

    bool isText() { return !group().foreign && !group().deleted; }

    void addByte(char byte)
    {
        if (!isText() || addsToLastCharacter())
            return;
        // Tested before the byte's own value, because the second byte of a pair may lie in the
        // ASCII range. In code page 932, `\'82\'a0` first adds U+FFFD for 0x82; then 0xA0 turns it
        // into "あ" and stretches its place over both escapes.
        if (m_leadByte) {
            m_open.back().text.back() = decode({std::exchange(m_leadByte, 0), byte});
            m_budget.take(m_open.back().places.extendLast(m_position));
            return;
        }
        const bool ascii = static_cast<unsigned char>(byte) < 0x80;
        add(ascii ? byte : decode({byte}));
        // A byte that a multi-byte code page can't decode alone is taken as the first of a pair.
        // It is noted after add(), which clears m_leadByte.
        if (!ascii && m_codePage.is_available() && !m_codePage.is_single_byte() &&
            m_codePage.decode({&byte, 1}).empty())
            m_leadByte = byte;
    }

    wchar_t decode(const std::string& bytes) const
    {
        const std::wstring text = m_codePage.decode(bytes);
        return text.empty() ? L'\uFFFD' : text.front();
    }

    // The fallback after \u is part of how that character is written.
    bool addsToLastCharacter()
    {
        if (m_open.back().text.empty())
            m_fallbackLeft = m_leadByte = 0;
        if (m_fallbackLeft <= 0)
            return false;
        --m_fallbackLeft;
        m_budget.take(m_open.back().places.extendLast(m_position));
        return true;
    }

    void addUnicode(char16_t unit)
    {
        if (!isText())
            return;
        Passage& passage = m_open.back();
        m_fallbackLeft = 0;
        add(unit);
        if (const auto size = passage.text.size();
            size >= 2 && QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(passage.text[size - 2])) {
            passage.text[size - 2] = QChar::surrogateToUcs4(passage.text[size - 2], unit);
            passage.text.back() = kNoCharacter;
        }
        // Set last, so that the character itself isn't counted as its own fallback.
        m_fallbackLeft = group().fallbackLength;
    }

    void add(wchar_t character)
    {
        if (!isText() || addsToLastCharacter())
            return;
        m_leadByte = 0;
        m_budget.take(m_open.back().append(character, {m_tokenStart, m_position}));
        // Notes, headers and text boxes have no say in the bibliography's font. The budget is
        // charged just for a new pair of font and size.
        if (group().storyDepth == 0) {
            const auto [use, isNew] = m_fontUse.try_emplace({group().font, group().halfPoints}, 0);
            ++use->second;
            m_budget.take(isNew ? kFontUseBytes : 0);
        }
    }

    RtfManuscript& m_manuscript;
    std::string_view m_source;
    std::size_t m_position = 0;
    std::size_t m_tokenStart = 0;
    std::vector<Group> m_groups{1};
    std::vector<Passage> m_open{1}; // The body's paragraph, then those of the stories which interrupt it.
    CStringConverter m_codePage{Orvane::CP::enc_windows_latin1};
    char m_leadByte = 0;
    int m_fallbackLeft = 0;
    int m_noteCount = 0;
    std::map<std::pair<int, int>, int> m_fontUse;
    PassageBudget m_budget;
};

RtfManuscript::RtfManuscript(std::string source) : m_source(std::move(source))
{
    // The Reader views m_source, so the bytes must have been moved there first. They are kept, as
    // write() edits them.
    Reader(*this).read();
}

std::string RtfManuscript::write(const FormattedPaper& paper) const
{
    std::vector<Edit> edits;
    // An empty group keeps a control word before the gap from running into what follows it.
    for (const Replacement& citation : paper.citations)
        Replace(edits, citation, markupOf(citation.text), "{}");

    // Text that the last paragraph still holds must be ended first, or the first entry would
    // continue it.
    std::string list = m_endsInsideParagraph && !paper.bibliography.empty() ? "\\par\n" : "";
    ForEachParagraph(paper.bibliography, [&](const CStyledString& text, bool hangs) {
        // Lengths are in twentieths of a point: 720 is a 36-point hanging indent and 120 is 6
        // points of space below. The group keeps these settings from what follows, and the brace
        // that opens the markup ends the last control word.
        list += "{\\pard\\plain\\sa120" + m_bodyFont + (hangs ? "\\li720\\fi-720" : "") + markupOf(text) +
                "\\par}\n";
    });
    edits.push_back({{m_end, m_end}, std::move(list)});
    return Apply(m_source, std::move(edits));
}

} // namespace Engine
