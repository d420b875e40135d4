/*
 * Reads the text of an OpenDocument archive into passages and writes a copy with citations
 * replaced and a bibliography added. The constructor keeps the archive's entries and runs a Reader
 * over the content and then the styles, under one shared budget. Reader notes for each character
 * the bytes that wrote it, and in the Part where new styles and the bibliography can go. On
 * writing, Markup makes the styled text and collects the automatic styles it needs, which
 * Part::write drains into the entry being written, so the content must be finished before the
 * styles' citations are marked up.
 */
#include "engine/scan/OdtManuscript.h"

#include "engine/core/Guard.h"
#include "foundation/text/Utf8.h"
#include "foundation/xml/CXmlReader.h"
#include "foundation/xml/CXmlWriter.h"
#include "foundation/zip/CZipReader.h"
#include "foundation/zip/CZipWriter.h"
#include "foundation/zip/ZipError.h"

namespace Engine {
namespace {

constexpr std::string_view kContentEntry = "content.xml";
constexpr std::string_view kStylesEntry = "styles.xml";
constexpr std::string_view kTypeEntry = "mimetype";
// What the entries may say they hold, all of which the manuscript keeps to write them back: as much as a
// document of the word processor's. A small archive can claim far more, as entries that share their data.
constexpr std::uint64_t kLargestArchive = std::uint64_t(1) << 30;

const std::set<std::string_view> kParagraphs = {"text:p", "text:h"};
// Their text is not the manuscript's.
const std::set<std::string_view> kForeignElements = {"office:annotation",  "office:binary-data",
                                                     "svg:desc",           "svg:title",
                                                     "text:note-citation", "text:tracked-changes"};
const std::map<std::string_view, wchar_t> kCharacterElements = {
    {"text:s", L' '}, {"text:tab", L'\t'}, {"text:line-break", L'\n'}};

// Each attribute begins with a space, so that those of several faces can be joined straight behind
// the element's name.
constexpr std::pair<std::uint16_t, std::string_view> kFaceProperties[] = {
    {Face::Bold, R"( fo:font-weight="bold")"},
    {Face::Italic, R"( fo:font-style="italic")"},
    {Face::Underline, R"( style:text-underline-style="solid")"},
    {Face::SmallCaps, R"( fo:font-variant="small-caps")"},
    {Face::Superscript, R"( style:text-position="super 58%")"},
    {Face::Subscript, R"( style:text-position="sub 58%")"},
};
// Declared on each style that is written, so that the two prefixes hold whatever the entry itself
// binds them to.
constexpr std::string_view kStyleNamespaces =
    R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
    R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")";

} // namespace

// Follows the parser's events with a stack of open paragraphs: text goes to the innermost one, and
// a paragraph joins the passages when it ends. A note's paragraphs therefore come before the
// paragraph that holds the note.
class OdtManuscript::Reader : public Orvane::XmlHandler {
public:
    Reader(Part& part, PassageBudget& budget) : m_part(part), m_source(part.xml), m_budget(budget) {}

    // Answers the paragraphs that it has read, unless the entry can't be read.
    std::optional<std::vector<Passage>> read()
    {
        // Places are counted by encoding characters as UTF-8 again, which gives the source's
        // offsets only if the source is UTF-8.
        const bool parsed = Common::IsValidUTF8(m_source) && m_xml.parse(m_source);
        // Comes before the test of `parsed`, since a parser stopped for the budget must be told as
        // too large, not as unreadable.
        Require(!m_budget.isSpent(), Status::ScanTooLarge);
        if (!parsed)
            return std::nullopt;
        // Only the passages' places are shifted. What the Part notes for itself stays relative to
        // its own XML.
        for (Passage& passage : m_passages)
            passage.places.shift(m_part.offset);
        return std::move(m_passages);
    }

private:
    void startElement(std::string_view name, const Orvane::XmlAttributeList&) override
    {
        // The tag's own bytes, from its `<` to just after its `>`. The byte before the last tells
        // `<a/>` from `<a>`.
        const SourceRange tag{position(), m_source.find('>', position()) + 1};
        m_elementIsEmpty = m_source[tag.end - 2] == '/';
        // Inside a foreign element every start adds one and every end takes one away, so the depth
        // is back at 0 just when the outermost foreign element closes, whatever its children are
        // called.
        if (m_foreignDepth > 0 || kForeignElements.contains(name)) {
            ++m_foreignDepth;
        } else if (kParagraphs.contains(name)) {
            // The paragraph takes the note's number when it opens, so the one around the note
            // keeps its own. The exchange lets the first paragraph of a note alone open it.
            m_open.push_back({.noteId = m_noteId, .opensNote = std::exchange(m_noteIsNew, false)});
        } else if (name == "text:note-body") {
            m_noteId = ++m_noteCount;
            m_noteIsNew = true;
        } else if (name == "office:automatic-styles") {
            m_part.stylesAreEnclosed = !m_elementIsEmpty;
            // An empty element is replaced whole by one with content; otherwise the new styles are
            // inserted right behind the start tag.
            m_part.stylesPlace = m_elementIsEmpty ? tag : SourceRange{tag.end, tag.end};
        } else if ((name == "office:body" || name == "office:master-styles") && m_part.stylesPlace.end == 0) {
            // Without automatic styles, their element is to go before whichever of these two comes
            // first. An end of 0 means that no place has been found yet.
            m_part.stylesPlace = {tag.begin, tag.begin};
        } else if (kCharacterElements.contains(name) && m_elementIsEmpty && !m_open.empty()) {
            hold(m_open.back().append(kCharacterElements.at(name), tag));
        }
    }

    void endElement(std::string_view name) override
    {
        if (m_foreignDepth > 0) {
            --m_foreignDepth;
        } else if (kParagraphs.contains(name)) {
            // The paragraph is charged before it moves to the passages. A spent budget only stops
            // the parser, so the stack is still popped in step.
            hold(m_open.back().finish());
            m_passages.push_back(std::move(m_open.back()));
            m_open.pop_back();
        } else if (name == "text:note-body") {
            m_noteId = 0;
        } else if (name == "office:text") {
            m_part.textEnd = position();
        }
    }

    void characters(std::string_view text) override
    {
        if (m_foreignDepth > 0 || m_open.empty())
            return;
        // A piece is written as it reads, or it is one reference or one line end.
        std::size_t begin = position();
        // A reference such as `&amp;` stands for one character with five bytes, and what it yields
        // gets that whole range. In plain text the range moves on by each character's length in
        // UTF-8: an "é" at 10 takes 10 to 12, and the next character begins at 12.
        const bool isReference = m_source[begin] == '&';
        for (const wchar_t character : Common::UTF8ToWide(text)) {
            if (m_budget.isSpent())
                return;
            const std::size_t end =
                isReference ? m_source.find(';', begin) + 1 : begin + Common::ToUTF8({&character, 1}).size();
            // A line end in the source is mere white space in XML text, so it reads as a space.
            // Real line breaks come from text:line-break.
            hold(m_open.back().append(character == L'\n' ? L' ' : character, {begin, end}));
            begin = isReference ? begin : end;
        }
    }

    std::size_t position() const { return static_cast<std::size_t>(m_xml.byteIndex()); }

    // The parser is told to stop, rather than thrown through.
    void hold(std::size_t bytes)
    {
        if (!m_budget.tryTake(bytes))
            m_xml.stop();
    }

    Part& m_part;
    std::string_view m_source;
    Orvane::CXmlReader m_xml{*this};
    std::vector<Passage> m_passages;
    std::vector<Passage> m_open; // A note's or a frame's paragraphs lie inside another.
    PassageBudget& m_budget;
    int m_foreignDepth = 0;
    int m_noteId = 0;
    int m_noteCount = 0;
    bool m_noteIsNew = false;
    bool m_elementIsEmpty = false;
};

// Writes styled text, and the automatic styles that it has needed.
class OdtManuscript::Markup {
public:
    explicit Markup(std::initializer_list<std::string_view> entries)
    {
        // Lengthens the prefix until neither entry contains it, so that new names can't clash with
        // old ones. A document that already holds "QMScan0", as one formatted before does, gets
        // names from "QMScanQ0" on.
        while (std::ranges::any_of(entries,
                                   [&](std::string_view xml) { return xml.find(m_prefix) != xml.npos; }))
            m_prefix += 'Q';
    }

    std::string spans(const CStyledString& text)
    {
        std::string xml;
        text.forEachRun([&](std::wstring_view run, const TextStyle& style) {
            std::string properties;
            // Both positions are written as the same attribute, and XML forbids an element to have
            // it twice. Subscript wins where a style has both.
            const int face = style.face & Face::Subscript ? style.face & ~Face::Superscript : style.face;
            for (const auto& [bit, property] : kFaceProperties)
                properties += face & bit ? property : "";
            // The definition is left open after its properties; styles() closes both elements.
            // Plain runs need no span and so no style.
            if (properties.empty())
                xml += escaped(run);
            else
                xml += "<text:span" + styled(R"(style:family="text"><style:text-properties)" + properties) +
                       escaped(run) + "</text:span>";
        });
        return xml;
    }

    std::string paragraph(const CStyledString& text, bool hangs)
    {
        const std::string definition = R"(style:family="paragraph" style:parent-style-name="Standard">)"
                                       R"(<style:paragraph-properties fo:margin-bottom="6pt")";
        return "<text:p" +
               styled(definition + (hangs ? R"( fo:margin-left="36pt" fo:text-indent="-36pt")" : "")) +
               spans(text) + "</text:p>";
    }

    // Those needed since the last call.
    std::string styles()
    {
        // Emptying the map makes a definition that is used again in the next entry get a new style
        // there, as the two entries don't share their automatic styles.
        std::string xml;
        for (const auto& [definition, name] : std::exchange(m_names, {}))
            xml += "<style:style" + std::string(kStyleNamespaces) + " style:name=\"" + name + "\" " +
                   definition + "/></style:style>";
        return xml;
    }

private:
    // The end of a start tag that names the style.
    std::string styled(const std::string& definition)
    {
        // Equal definitions share a name. The first bold run makes QMScan0, a second one uses it
        // again, and an italic run makes QMScan1. After styles() has emptied the map, bold becomes
        // QMScan2, because the count goes on.
        const auto [style, isNew] = m_names.try_emplace(definition, m_prefix + std::to_string(m_made));
        m_made += isNew ? 1 : 0;
        return " text:style-name=\"" + style->second + "\">";
    }

    static std::string escaped(std::wstring_view text)
    {
        std::string xml;
        wchar_t previous = 0;
        for (const wchar_t character : text) {
            // OpenDocument collapses white space, so tabs, breaks and further spaces need
            // elements. "a  b" becomes `a <text:s/>b`.
            if (character == L'\t')
                xml += "<text:tab/>";
            else if (character == L'\r' || character == L'\n')
                xml += "<text:line-break/>";
            else if (character == L' ' && previous == L' ')
                xml += "<text:s/>";
            else
                xml += Common::ToUTF8(MakeEscaped(std::wstring_view(&character, 1)));
            previous = character;
        }
        return xml;
    }

    std::string m_prefix = "QMScan";
    std::map<std::string, std::string> m_names;
    int m_made = 0; // Names are not used again, not even in another entry.
};

OdtManuscript::OdtManuscript(std::string_view archive)
try {
    CZipReader zip;
    Require(zip.OpenBytes(archive), Status::ScanInvalidFormat);
    // Checked before the first entry is expanded, so that a refusal costs no memory.
    Require(zip.ExpandedSize() <= kLargestArchive, Status::ScanTooLarge);
    for (const std::string& name : zip.EntryNames()) {
        std::string bytes = zip.ReadEntry(name).value_or("");
        // The exchange moves the XML to its Part and leaves an empty string, so m_entries still
        // keeps the entry's name and its turn in the archive without a second copy of the bytes.
        if (name == kContentEntry)
            m_content.xml = std::exchange(bytes, {});
        else if (name == kStylesEntry)
            m_styles.xml = std::exchange(bytes, {});
        m_entries.emplace_back(name, std::move(bytes));
    }
    PassageBudget budget;
    auto passages = Reader(m_content, budget).read();
    // textEnd is set at the end of office:text, so an archive of another kind, such as a
    // spreadsheet, is refused here.
    Require(passages.has_value() && m_content.textEnd > 0, Status::ScanInvalidFormat);
    m_passages = std::move(*passages);
    // Headers and footers that can't be read are left as they are.
    m_styles.offset = m_content.xml.size();
    // One number now tells the entry as well as the place: with content of 1000 bytes, byte 40 of
    // the styles is 1040. A spent budget still throws here, unlike XML that can't be read.
    if (const auto headers = Reader(m_styles, budget).read())
        m_passages.insert(m_passages.end(), headers->begin(), headers->end());
} catch (const ZipError&) {
    Fail(Status::ScanInvalidFormat);
}

std::string OdtManuscript::Part::write(std::vector<Edit> edits, Markup& markup) const
{
    // Undoes the shift that the Reader gave the places. The styles' edit is added after this loop
    // because stylesPlace was never shifted.
    for (Edit& edit : edits)
        edit.place = {edit.place.begin - offset, edit.place.end - offset};
    if (const std::string styles = markup.styles(); !styles.empty())
        edits.push_back({stylesPlace, stylesAreEnclosed ? styles
                                                        : "<office:automatic-styles>" + styles +
                                                              "</office:automatic-styles>"});
    return Apply(xml, std::move(edits));
}

std::string OdtManuscript::write(const FormattedPaper& paper) const
{
    Markup markup({m_content.xml, m_styles.xml});
    // Each entry's citations, with the automatic styles that they need.
    const auto edits = [&](bool inStyles) {
        std::vector<Edit> edits;
        for (const Replacement& citation : paper.citations) {
            // Places from the offset on belong to the styles' entry. The first place decides for
            // the whole citation, so there must be at least one.
            if ((citation.places.front().begin >= m_styles.offset) == inStyles)
                Replace(edits, citation, markup.spans(citation.text), "");
        }
        return edits;
    };
    std::vector<Edit> content = edits(false);
    std::string list;
    ForEachParagraph(paper.bibliography,
                     [&](const CStyledString& text, bool hangs) { list += markup.paragraph(text, hangs); });
    content.push_back({{m_content.textEnd, m_content.textEnd}, std::move(list)});
    // Takes the styles gathered for the citations and the list. edits(true) runs only after this,
    // or the styles of headers and footers would land in the content.
    const std::string contentXml = m_content.write(std::move(content), markup);
    const std::string stylesXml = m_styles.write(edits(true), markup);

    CZipWriter zip;
    for (const auto& [name, bytes] : m_entries) {
        // Readers look for the type at a fixed place in the file.
        const auto method = name == kTypeEntry ? CZipWriter::Method::Store : CZipWriter::Method::Deflate;
        // The two changed entries were left empty in m_entries, so their text comes from the
        // strings just made. Other entries go back with the bytes that were read, in the same
        // order.
        const std::string& written =
            name == kContentEntry ? contentXml : (name == kStylesEntry ? stylesXml : bytes);
        zip.AddEntry(name, written, method);
    }
    return zip.SaveToBytes();
}

} // namespace Engine
