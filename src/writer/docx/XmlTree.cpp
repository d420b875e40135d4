/*
 * Parses one XML part into a tree whose elements keep views of their own source text, so that
 * untouched markup can be copied out byte for byte. The constructor makes the bytes UTF-8 and
 * parses them; if the root has the word-processing namespace under another prefix than "w", it
 * rewrites the text and parses again. TreeBuilder fills the tree from the reader's events and
 * charges the optional budget. The markup views point into the string that the tree owns and must
 * not outlive it. The free functions at the end write small pieces of markup and complete a part's
 * namespace declarations.
 */
#include "writer/docx/XmlTree.h"

#include "foundation/xml/CXmlReader.h"
#include "foundation/xml/CXmlWriter.h"
#include "writer/docx/FileError.h"

#include <QStringDecoder>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>

namespace Writer {

namespace {

constexpr std::string_view kMainNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// Accepted when reading, and left as it is: renaming changes the prefix, not the address, which is
// a quoted value.
constexpr std::string_view kStrictMainNamespace = "http://purl.oclc.org/ooxml/wordprocessingml/main";
constexpr std::string_view kDeclares = "xmlns:";

// The prefixes that DeclareMissingPrefixes can supply. One that isn't listed here stays
// undeclared.
constexpr std::pair<std::string_view, std::string_view> kKnownPrefixes[] = {
    {"r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    {"m", "http://schemas.openxmlformats.org/officeDocument/2006/math"},
    {"mc", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
    {"wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
    {"o", "urn:schemas-microsoft-com:office:office"},
    {"v", "urn:schemas-microsoft-com:vml"},
    {"w10", "urn:schemas-microsoft-com:office:word"},
    {"w14", "http://schemas.microsoft.com/office/word/2010/wordml"},
    {"w15", "http://schemas.microsoft.com/office/word/2012/wordml"},
    {"w16se", "http://schemas.microsoft.com/office/word/2015/wordml/symex"},
    {"w16du", "http://schemas.microsoft.com/office/word/2023/wordml/word16du"},
    {"wp14", "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing"},
    {"wpc", "http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas"},
    {"wpg", "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup"},
    {"wps", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape"},
};

std::string_view withoutPrefix(std::string_view name)
{
    // Without a colon, find answers npos, and npos + 1 wraps to 0, so the whole name is kept.
    return name.substr(name.find(':') + 1);
}

// The position behind the tag that starts at `start`.
std::size_t endOfTag(std::string_view text, std::size_t start)
{
    for (std::size_t index = start; index < text.size(); ++index) {
        if (text[index] == '>')
            return index + 1;
        // A '>' within a quoted value doesn't end the tag, so the index jumps to the closing quote
        // and the loop steps past it. Without a closing quote the tag runs to the end of the text.
        if (text[index] == '"' || text[index] == '\'')
            index = std::min(text.find(text[index], index + 1), text.size());
    }
    return text.size();
}

std::string asUtf8(std::string_view bytes)
{
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Only the declaration is searched for an encoding's name, as the same characters in the body
    // would mean nothing.
    const std::string_view declaration = bytes.substr(0, bytes.starts_with("<?xml") ? bytes.find('>') : 0);
    auto encoding = QStringConverter::encodingForData(view, u'<');
    if (declaration.find("8859-1") != bytes.npos)
        encoding = QStringConverter::Latin1;
    // No encoding is found when there is neither a byte order mark nor a '<' in a wider encoding;
    // the bytes then count as UTF-8.
    if (!encoding || *encoding == QStringConverter::Utf8)
        return std::string(bytes);
    const std::string text = QString(QStringDecoder(*encoding)(view)).toStdString();
    // The old declaration names an encoding that the text no longer has, so it is cut off and
    // replaced.
    return std::string(kXmlDeclaration) + text.substr(text.starts_with("<?xml") ? endOfTag(text, 0) : 0);
}

// Only in tags, and not in their quoted values.
std::string withPrefixRenamed(std::string_view text, const std::string& prefix)
{
    // With the prefix "ns0", <ns0:p ns0:x="ns0:y"> becomes <w:p w:x="ns0:y">, and xmlns:ns0=
    // becomes xmlns:w=.
    const std::string used = prefix + ':';
    const std::string declared = std::string(kDeclares) + prefix + '=';
    std::string renamed;
    std::size_t tagEnd = 0;
    for (std::size_t index = 0; index < text.size();) {
        const char character = text[index];
        if (character == '<' && index >= tagEnd)
            tagEnd = endOfTag(text, index);
        const bool inTag = index < tagEnd;
        // A quoted value is copied in one step, so nothing in it is taken for a name. If its quote
        // is never closed, the rest of the text is copied.
        const std::size_t next = inTag && (character == '"' || character == '\'')
                                     ? std::min(text.find(character, index + 1), text.size() - 1) + 1
                                     : index + 1;
        renamed += text.substr(index, next - index);
        index = next;
        // A name can only begin behind one of these characters. Elsewhere the same letters may be
        // the tail of a longer prefix, as "a:" is in "wpa:".
        if (!inTag || !std::strchr("</ \t\r\n", character))
            continue;
        if (text.substr(index).starts_with(used)) {
            renamed += "w:";
            index += used.size();
        } else if (text.substr(index).starts_with(declared)) {
            renamed += "xmlns:w=";
            index += declared.size();
        }
    }
    return renamed;
}

// The prefixes of the names that follow a '<' or a space within a tag, as a use of one must: in one pass,
// where looking for each prefix in turn would stop at every "w" of a document's tags for each of those that
// begin so. The text between tags, most of a document, is passed over whole.
std::set<std::string_view> namedPrefixes(std::string_view text)
{
    std::set<std::string_view> prefixes;
    // Neighbouring names mostly share a prefix, so remembering the last one saves a search of the
    // set.
    std::string_view last;
    for (std::size_t start = text.find('<'); start != text.npos;) {
        const std::size_t tagEnd = endOfTag(text, start);
        for (std::size_t at = start; at < tagEnd; ++at) {
            if (text[at] != '<' && text[at] != ' ')
                continue;
            std::size_t end = at + 1;
            while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end])))
                ++end;
            const std::string_view prefix = text.substr(at + 1, end - at - 1);
            // A closing tag gives an empty prefix here, as '/' isn't alphanumeric, and is left
            // out. Words in quoted values may get in; that costs only a closer look by
            // usesUndeclared.
            if (end > at + 1 && end < text.size() && text[end] == ':' && prefix != last)
                last = *prefixes.insert(prefix).first;
        }
        start = text.find('<', tagEnd);
    }
    return prefixes;
}

// Elements that declare the prefix themselves are passed over.
bool usesUndeclared(std::string_view text, const std::string& prefix)
{
    const std::string used = prefix + ':';
    // The search begins at 1 so that there is a character in front of each match.
    for (std::size_t at = text.find(used, 1); at != text.npos; at = text.find(used, at + 1)) {
        if (text[at - 1] != '<' && text[at - 1] != ' ')
            continue;
        const std::size_t start = text.rfind('<', at);
        const std::size_t end = start == text.npos ? 0 : endOfTag(text, start);
        // The nearest tag ends before the match, which is therefore text between tags.
        if (end <= at)
            continue;
        const std::string_view tag = text.substr(start, end - start);
        if (tag.find(std::string(kDeclares) + prefix + '=') == tag.npos)
            return true;
        const std::string name(tag.substr(1, tag.find_first_of(" \t\r\n") - 1));
        // What the declaring element holds is covered by its declaration, so the search goes on at
        // its closing tag. Behind an empty element it goes on at the next tag, whose name starts
        // one character later and is still found.
        at = tag.ends_with("/>") ? end : std::min(text.find("</" + name + '>', end), text.size());
    }
    return false;
}

// The text of one element, as a run or a field's code: what a document of a thousand pages holds in one is
// far less, and what the editor makes of each byte of it takes many more.
constexpr std::size_t kLongestText = std::size_t(16) << 20;

class TreeBuilder : public Orvane::XmlHandler {
public:
    TreeBuilder(std::string_view text, XmlElement& root, ReadingBudget* budget)
        : m_text(text), m_root(root), m_budget(budget)
    {
    }

    Orvane::CXmlReader reader{*this};
    bool hasDocumentType = false;

    void startElement(std::string_view name, const Orvane::XmlAttributeList& attributes) override
    {
        const auto start = static_cast<std::size_t>(reader.byteIndex());
        // Entities would make an element's markup differ from its place in the text, and can be a bomb.
        if (m_open.empty() && m_text.substr(0, start).find("<!DOCTYPE") != m_text.npos) {
            hasDocumentType = true;
            reader.stop();
        }
        if (!hold(ReadingBudget::kElementBytes))
            return;
        XmlElement& element = m_open.empty() ? m_root : m_open.back()->children.emplace_back();
        element.name = name;
        element.attributes.reserve(attributes.end() - attributes.begin());
        for (const auto& attribute : attributes)
            element.attributes.emplace_back(attribute.name, attribute.value);
        element.openingLength = endOfTag(m_text, start) - start;
        // For now the markup is the opening tag alone; endElement extends it to the whole element.
        element.markup = m_text.substr(start, element.openingLength);
        m_open.push_back(&element);
    }

    void endElement(std::string_view) override
    {
        // An element that the budget refused was never put on m_open, so an end that is still
        // reported must not take another one off.
        if (isTooLong)
            return;
        XmlElement& element = *m_open.back();
        m_open.pop_back();
        // An empty element was complete with its opening tag, and keeps a closing length of 0.
        if (element.markup.ends_with("/>"))
            return;
        // For <a>hi</a> at position 10, the closing tag is at 15 and 4 long, so the markup gets 15
        // + 4 - 10 = 9 bytes.
        const auto closing = static_cast<std::size_t>(reader.byteIndex());
        const std::size_t start = element.markup.data() - m_text.data();
        element.closingLength = endOfTag(m_text, closing) - closing;
        element.markup = m_text.substr(start, closing + element.closingLength - start);
    }

    void characters(std::string_view text) override
    {
        if (isTooLong)
            return;
        // The reader may deliver one text in several pieces, so the limit is for their sum, tested
        // before a piece is added.
        std::string& kept = m_open.back()->text;
        if (kept.size() + text.size() > kLongestText) {
            isTooLong = true;
            reader.stop();
            return;
        }
        if (hold(text.size() * ReadingBudget::kTextByteBytes))
            kept += text;
    }

    bool isTooLong = false;
    std::size_t taken = 0; // Of the budget.

private:
    bool hold(std::size_t bytes)
    {
        // Without a budget only the length of a single text is limited.
        if (!m_budget)
            return true;
        if (!m_budget->take(bytes)) {
            isTooLong = true;
            reader.stop();
            return false;
        }
        taken += bytes;
        return true;
    }

    // Must be the very text that the reader parses, as the reader's byte positions are used as
    // offsets into it.
    std::string_view m_text;
    XmlElement& m_root;
    ReadingBudget* m_budget;
    // The open elements, from the root inwards. The pointers stay valid because only the innermost
    // element gets children: when its vector grows and moves them, none of those is open.
    std::vector<XmlElement*> m_open;
};

} // namespace

std::string_view XmlElement::localName() const
{
    return withoutPrefix(name);
}

std::optional<std::string_view> XmlElement::attribute(std::string_view wanted) const
{
    for (const auto& [key, value] : attributes) {
        if (key == wanted)
            return value;
    }
    return std::nullopt;
}

std::string_view XmlElement::localAttribute(std::string_view wanted) const
{
    for (const auto& [key, value] : attributes) {
        if (withoutPrefix(key) == wanted)
            return value;
    }
    return {};
}

std::optional<double> XmlElement::number(std::string_view wanted) const
{
    // Below the largest 32-bit int, so that a result can be converted to one without overflow. The
    // comparison also turns away infinity and NaN, which from_chars accepts.
    constexpr double kLargest = 2e9;
    const std::string_view text = attribute(wanted).value_or("");
    double value = 0;
    // Only the start has to be a number: "12pt" gives 12. A missing attribute is read as empty
    // text, which fails.
    const bool isNumber = std::from_chars(text.begin(), text.end(), value).ec == std::errc();
    return isNumber && std::abs(value) < kLargest ? std::optional(value) : std::nullopt;
}

const XmlElement* XmlElement::child(std::string_view wanted) const
{
    const auto found = std::ranges::find(children, wanted, &XmlElement::name);
    return found == children.end() ? nullptr : &*found;
}

const XmlElement* XmlElement::descendant(std::string_view wanted) const
{
    // Depth first, in the order of the document: an element is tried before what it holds. The
    // element that is asked is not tried itself.
    for (const XmlElement& element : children) {
        if (const XmlElement* found = element.localName() == wanted ? &element : element.descendant(wanted))
            return found;
    }
    return nullptr;
}

std::string_view XmlElement::valueOf(std::string_view wanted) const
{
    const XmlElement* element = child(wanted);
    return element ? element->attribute("w:val").value_or("") : "";
}

std::optional<bool> XmlElement::flag(std::string_view wanted) const
{
    // valueOf is empty both for a missing child and for one without w:val, so the child is looked
    // for first. Thus <w:b/> is on, <w:b w:val="0"/> is off, and no w:b at all gives no answer.
    if (!child(wanted))
        return std::nullopt;
    const std::string_view value = valueOf(wanted);
    return value != "0" && value != "false" && value != "off" && value != "none";
}

std::string XmlElement::opening() const
{
    return closingLength > 0 ? std::string(markup.substr(0, openingLength))
                             : std::string(markup.substr(0, openingLength - 2)) + '>';
}

std::string_view XmlElement::content() const
{
    return markup.substr(openingLength, markup.size() - openingLength - closingLength);
}

// The text is held by pointer so that it stays where it is when the tree is moved; the views in
// the elements would otherwise break.
XmlTree::XmlTree(std::string_view bytes, std::string_view partName, ReadingBudget* budget)
    : m_text(std::make_unique<std::string>(asUtf8(bytes)))
{
    const std::size_t taken = parse(partName, budget);
    if (m_root.attribute("xmlns:w"))
        return;
    for (const auto& [name, value] : m_root.attributes) {
        if (name.starts_with(kDeclares) && (value == kMainNamespace || value == kStrictMainNamespace)) {
            *m_text = withPrefixRenamed(*m_text, name.substr(kDeclares.size()));
            // The first tree is thrown away, so the part is charged for once, not twice.
            if (budget)
                budget->giveBack(taken);
            // This clears the attributes that the loop is walking through, so the loop must be
            // left right after it.
            parse(partName, budget);
            return;
        }
    }
}

std::size_t XmlTree::parse(std::string_view partName, ReadingBudget* budget)
{
    m_root = {};
    TreeBuilder builder(*m_text, m_root, budget);
    const bool parsed = builder.reader.parse(*m_text);
    // Tested before the result of parsing, because a reader stopped at a limit says nothing about
    // damage.
    if (builder.isTooLong)
        ThrowFileError("IDS_DOCX_TOO_LARGE");
    if (!parsed) {
        ThrowFileError("IDS_DOCX_DAMAGED_PART", partName,
                       builder.hasDocumentType ? Common::LocalString("IDS_DOCX_DOCUMENT_TYPE")
                                               : builder.reader.error());
    }
    return builder.taken;
}

std::string XmlTree::textBefore(const XmlElement& element) const
{
    // The element must belong to this tree, since its place is the distance between two pointers
    // into the text. What this answers, new content and textAfter together make a whole part.
    return m_text->substr(0, element.markup.data() - m_text->data()) + element.opening();
}

std::string XmlTree::textAfter(const XmlElement& element) const
{
    return element.closing() + m_text->substr(element.markup.data() - m_text->data() + element.markup.size());
}

std::string XmlAttribute(std::string_view name, std::wstring_view value)
{
    return XmlAttribute(name, Common::ToUTF8(value));
}

std::string XmlAttribute(std::string_view name, std::string_view value)
{
    CXmlWriter writer;
    writer.AddAttribute(name, value);
    return writer.TakeOutput();
}

std::string ValueElement(std::string_view name, std::string_view value)
{
    return '<' + std::string(name) + XmlAttribute("w:val", value) + "/>";
}

std::string EmptyPart(std::string_view rootName)
{
    return std::string(kXmlDeclaration) + '<' + std::string(rootName) +
           XmlAttribute("xmlns:w", kMainNamespace) + "/>";
}

void DeclareMissingPrefixes(std::string& part)
{
    const std::size_t root = std::min(part.find("<w:"), part.size());
    const std::size_t rootEnd = endOfTag(part, root);
    const std::string_view rootTag = std::string_view(part).substr(root, rootEnd - root);
    const std::string_view body = std::string_view(part).substr(rootEnd);
    const std::set<std::string_view> named = namedPrefixes(body);
    std::string declarations;
    for (const auto& [prefix, address] : kKnownPrefixes) {
        // The '=' is part of the search so that "xmlns:wp14=" doesn't pass for a declaration of
        // "wp".
        const std::string declared = std::string(kDeclares).append(prefix);
        if (named.contains(prefix) && rootTag.find(declared + '=') == rootTag.npos &&
            usesUndeclared(body, std::string(prefix)))
            declarations += XmlAttribute(declared, address);
    }
    // Goes in front of the root's '>'. It has to come last, as the views above point into the part
    // that it changes.
    part.insert(rootEnd - 1, declarations);
}

} // namespace Writer
