#include "platform/settings/PropertyList.h"

#include <QDateTime>
#include <QSet>
#include <QXmlStreamWriter>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace Platform::PropertyList {
namespace {

constexpr int kMaxDepth = 100;

// XML can't hold most control characters, and turns CR into LF.
bool survivesAsXml(const QString& text)
{
    return text.isValidUtf16() && std::ranges::none_of(text, [](QChar unit) {
               return (unit < u' ' && unit != u'\t' && unit != u'\n') || unit.unicode() >= 0xFFFE;
           });
}

void writeText(QXmlStreamWriter& xml, const char* element, const QString& text)
{
    const bool plain = survivesAsXml(text);
    xml.writeStartElement(element);
    if (!plain)
        xml.writeAttribute("encoding", "base64");
    xml.writeCharacters(plain ? text : QString(text.toUtf8().toBase64()));
    xml.writeEndElement();
}

void writeValue(QXmlStreamWriter& xml, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return xml.writeEmptyElement(value.toString());
    case QMetaType::LongLong: return xml.writeTextElement("integer", value.toString());
    case QMetaType::Double: return xml.writeTextElement("real", value.toString());
    case QMetaType::QString: return writeText(xml, "string", value.toString());
    case QMetaType::QByteArray: return xml.writeTextElement("data", value.toByteArray().toBase64());
    case QMetaType::QDateTime:
        return xml.writeTextElement("date", value.toDateTime().toUTC().toString(Qt::ISODateWithMs));
    case QMetaType::QVariantList:
        xml.writeStartElement("array");
        for (const QVariant& item : value.toList())
            writeValue(xml, item);
        return xml.writeEndElement();
    case QMetaType::QVariantMap:
        xml.writeStartElement("dict");
        for (const auto& [key, item] : value.toMap().toStdMap()) {
            writeText(xml, "key", key);
            writeValue(xml, item);
        }
        return xml.writeEndElement();
    }
}

// An element's start tag: its name, whether it is empty (`<name/>`), and whether it has an attribute named
// "encoding", which is all that a property list's attributes say.
struct Tag {
    std::string_view name;
    bool empty = false;
    bool encoded = false;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A character's UTF-8 bytes.
void appendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The XML of a property list, read from its UTF-8 bytes in one pass: elements, character data with its
// references and line ends, CDATA sections, comments and processing instructions, and a document type, whose
// declarations are not read (so an entity that they may declare is left out). Whatever is malformed fails the
// whole reading.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : m_at(bytes.constData()), m_end(m_at + bytes.size()) {}

    bool failed() const { return m_failed; }
    bool fail()
    {
        m_failed = true;
        return false;
    }

    // Up to the document's element, whose start tag it reads.
    bool prolog(Tag& root)
    {
        if (startsWith("\xEF\xBB\xBF"))
            m_at += 3;
        for (;;) {
            skipSpace();
            if (startsWith("<?xml") && m_at + 5 < m_end && isSpace(m_at[5])) {
                if (!declaration())
                    return fail();
            } else if (startsWith("<!DOCTYPE")) {
                if (!documentType())
                    return fail();
            } else if (!misc()) {
                return !m_failed && m_at < m_end && *m_at == '<' && startTag(root);
            }
        }
    }

    // The next element inside `parent`, or false at its end tag, which is read.
    bool nextChild(const Tag& parent, Tag& child)
    {
        if (parent.empty)
            return false;
        for (;;) {
            if (!characters(nullptr))
                return false;
            if (startsWith("</")) {
                endTag(parent);
                return false;
            }
            if (startsWith("<![CDATA[")) {
                if (!cdata(nullptr))
                    return false;
            } else if (!misc()) {
                return !m_failed && startTag(child);
            }
        }
    }

    // The text of an element that holds nothing else, up to and with its end tag; into `out` where given.
    bool text(const Tag& element, std::string* out)
    {
        if (element.empty)
            return true;
        for (;;) {
            if (!characters(out))
                return false;
            if (startsWith("</"))
                return endTag(element) || fail();
            if (startsWith("<![CDATA[")) {
                if (!cdata(out))
                    return false;
            } else if (!misc()) {
                return fail(); // An element inside.
            }
        }
    }

    // What `element` holds, whatever it is, and its end tag.
    bool skip(const Tag& element, int depth)
    {
        if (depth > kMaxDepth)
            return fail();
        Tag child;
        while (nextChild(element, child)) {
            if (!skip(child, depth + 1))
                return false;
        }
        return !m_failed;
    }

    // After the document's element: nothing but comments, processing instructions and white space.
    bool epilog()
    {
        for (;;) {
            skipSpace();
            if (m_at == m_end)
                return !m_failed;
            if (!misc())
                return fail();
        }
    }

private:
    bool startsWith(std::string_view text) const
    {
        return std::size_t(m_end - m_at) >= text.size() && std::string_view(m_at, text.size()) == text;
    }
    void skipSpace()
    {
        while (m_at < m_end && isSpace(*m_at))
            ++m_at;
    }
    // Past the next `terminator`; false where there is none.
    bool skipPast(std::string_view terminator)
    {
        const std::string_view rest(m_at, m_end - m_at);
        const std::size_t found = rest.find(terminator);
        if (found == std::string_view::npos)
            return fail();
        m_at += found + terminator.size();
        return true;
    }
    // A comment or a processing instruction, passed over; false where there is neither, or it is cut short.
    bool misc()
    {
        if (startsWith("<!--"))
            return skipPast("-->");
        if (startsWith("<?"))
            return skipPast("?>");
        return false;
    }
    // A quoted value, which holds no markup.
    bool quoted(std::string_view& value)
    {
        if (m_at == m_end || (*m_at != '"' && *m_at != '\''))
            return fail();
        const char* close = static_cast<const char*>(std::memchr(m_at + 1, *m_at, m_end - m_at - 1));
        if (!close)
            return fail();
        value = std::string_view(m_at + 1, close - m_at - 1);
        m_at = close + 1;
        return (value.find('<') == std::string_view::npos && holdsOnlyCharacters(value.data(), close)) ||
               fail();
    }
    // Its version, then the encoding, which is UTF-8 or its ASCII part, and whether it stands alone.
    bool declaration()
    {
        m_at += 5; // "<?xml"
        static constexpr std::string_view kNames[] = {"version", "encoding", "standalone"};
        for (std::size_t next = 0;; ++next) {
            const bool spaced = m_at < m_end && isSpace(*m_at);
            skipSpace();
            if (startsWith("?>")) {
                m_at += 2;
                return next > 0;
            }
            const std::string_view attribute = name();
            while (next > 0 && next < std::size(kNames) && kNames[next] != attribute)
                ++next;
            skipSpace();
            std::string_view value;
            if (!spaced || next == std::size(kNames) || attribute != kNames[next] || !startsWith("="))
                return fail();
            ++m_at;
            skipSpace();
            if (!quoted(value))
                return false;
            const QByteArray encoding = QByteArray(value.data(), qsizetype(value.size())).toLower();
            if (attribute == "encoding" && encoding != "utf-8" && encoding != "utf8" &&
                encoding != "us-ascii")
                return fail();
        }
    }
    // Its name, where its declarations are, and those that it holds, which are passed over.
    bool documentType()
    {
        m_at += 9; // "<!DOCTYPE"
        if (m_at == m_end || !isSpace(*m_at) || (skipSpace(), name().empty()))
            return fail();
        skipSpace();
        if (startsWith("PUBLIC") || startsWith("SYSTEM")) {
            const int literals = startsWith("PUBLIC") ? 2 : 1;
            m_at += 6;
            for (int literal = 0; literal < literals; ++literal) {
                std::string_view value;
                if (m_at == m_end || !isSpace(*m_at) || (skipSpace(), !quoted(value)))
                    return fail();
            }
            skipSpace();
        }
        if (startsWith("[")) {
            char quote = 0;
            for (++m_at; m_at < m_end && (quote || *m_at != ']'); ++m_at) {
                if (quote)
                    quote = *m_at == quote ? 0 : quote;
                else if (*m_at == '"' || *m_at == '\'')
                    quote = *m_at;
            }
            if (m_at == m_end)
                return fail();
            ++m_at;
            skipSpace();
        }
        if (!startsWith(">"))
            return fail();
        ++m_at;
        m_hasDocumentType = true;
        return true;
    }
    std::string_view name()
    {
        const char* start = m_at;
        while (m_at < m_end && !isSpace(*m_at) && *m_at != '/' && *m_at != '>' && *m_at != '=' &&
               *m_at != '<' && *m_at != '[')
            ++m_at;
        return {start, std::size_t(m_at - start)};
    }
    bool startTag(Tag& tag)
    {
        ++m_at; // '<'
        tag = {name(), false, false};
        if (tag.name.empty())
            return fail();
        for (;;) {
            skipSpace();
            if (startsWith("/>")) {
                m_at += 2;
                tag.empty = true;
                return true;
            }
            if (startsWith(">")) {
                ++m_at;
                return true;
            }
            const std::string_view attribute = name();
            skipSpace();
            if (attribute.empty() || !startsWith("="))
                return fail();
            ++m_at;
            skipSpace();
            std::string_view value;
            if (!quoted(value))
                return false;
            tag.encoded = tag.encoded || attribute == "encoding";
        }
    }
    bool endTag(const Tag& element)
    {
        m_at += 2; // "</"
        if (name() != element.name)
            return fail();
        skipSpace();
        if (!startsWith(">"))
            return fail();
        ++m_at;
        return true;
    }
    bool cdata(std::string* out)
    {
        m_at += 9; // "<![CDATA["
        const char* start = m_at;
        if (!skipPast("]]>") || !holdsOnlyCharacters(start, m_at))
            return fail();
        appendText(out, start, m_at - 3);
        return true;
    }
    // Up to the next markup, its references replaced; false where the text ends first, or a reference is
    // malformed.
    bool characters(std::string* out)
    {
        const char* stop = static_cast<const char*>(std::memchr(m_at, '<', m_end - m_at));
        if (!stop || !holdsOnlyCharacters(m_at, stop))
            return fail();
        while (m_at < stop) {
            const char* ampersand = static_cast<const char*>(std::memchr(m_at, '&', stop - m_at));
            const char* run = ampersand ? ampersand : stop;
            appendText(out, m_at, run);
            m_at = run;
            if (ampersand && !reference(out, stop))
                return fail();
        }
        return true;
    }
    // Well-formed UTF-8 of characters that XML can hold: no control character but tab and the line ends, no
    // overlong form, surrogate, U+FFFE or U+FFFF, nothing beyond U+10FFFF.
    static bool holdsOnlyCharacters(const char* from, const char* to)
    {
        const auto* at = reinterpret_cast<const unsigned char*>(from);
        const auto* end = reinterpret_cast<const unsigned char*>(to);
        while (at < end) {
            // Eight bytes at a time while they are all ASCII of 0x20 or more, as text is as a rule.
            std::uint64_t word;
            while (end - at >= 8 && (std::memcpy(&word, at, 8),
                                     ((word | (word - 0x2020202020202020)) & 0x8080808080808080) == 0))
                at += 8;
            if (at == end)
                break;
            const unsigned char lead = *at;
            if (lead < 0x80) {
                if (lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r')
                    return false;
                ++at;
                continue;
            }
            const std::ptrdiff_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (lead < 0xC2 || lead > 0xF4 || end - at < length)
                return false;
            std::uint32_t c = lead & (0x7F >> length);
            for (std::ptrdiff_t i = 1; i < length; ++i) {
                if ((at[i] & 0xC0) != 0x80)
                    return false;
                c = c << 6 | (at[i] & 0x3F);
            }
            if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
                (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF)
                return false;
            at += length;
        }
        return true;
    }
    // Its line ends as XML reads them, each a line feed.
    static void appendText(std::string* out, const char* from, const char* to)
    {
        if (!out)
            return;
        while (const char* cr = static_cast<const char*>(std::memchr(from, '\r', to - from))) {
            out->append(from, cr);
            *out += '\n';
            from = cr + 1 < to && cr[1] == '\n' ? cr + 2 : cr + 1;
        }
        out->append(from, to);
    }
    bool reference(std::string* out, const char* stop)
    {
        const char* semicolon = static_cast<const char*>(std::memchr(m_at, ';', stop - m_at));
        if (!semicolon)
            return false;
        const std::string_view entity(m_at + 1, semicolon - m_at - 1);
        m_at = semicolon + 1;
        static constexpr std::pair<std::string_view, char> kNamed[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& [named, c] : kNamed) {
            if (entity == named) {
                if (out)
                    *out += c;
                return true;
            }
        }
        // One that a document type may declare, which isn't read, is left out as it would be unknown.
        if (m_hasDocumentType && !entity.empty() && entity[0] != '#' &&
            entity.find_first_of(" \t\n\r&<") == std::string_view::npos)
            return true;
        if (entity.size() < 2 || entity[0] != '#')
            return false;
        const bool hex = entity[1] == 'x';
        const std::string_view digits = entity.substr(hex ? 2 : 1);
        std::uint32_t c = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), c, hex ? 16 : 10);
        // Only a character that XML can hold.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
            !(c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
              (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF)))
            return false;
        if (out)
            appendUtf8(*out, c);
        return true;
    }

    const char* m_at;
    const char* m_end;
    bool m_failed = false;
    bool m_hasDocumentType = false;
};

QString textOf(const std::string& bytes, bool encoded)
{
    if (!encoded)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    const QByteArray utf8 =
        QByteArray::fromBase64(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
    return QString::fromUtf8(utf8.constData(), utf8.size());
}

// A value, of which only the entries of `keys` are made where a dictionary is given them, the others invalid;
// what isn't made is read all the same, and must be as well formed. Invalid where it isn't made, or the
// reader failed.
QVariant readValue(Reader& xml, const Tag& tag, int depth, const QSet<QString>* keys, bool make)
{
    if (depth > kMaxDepth) {
        xml.fail();
        return {};
    }
    Tag child;
    if (tag.name == "array") {
        QVariantList list;
        while (xml.nextChild(tag, child)) {
            QVariant item = readValue(xml, child, depth + 1, nullptr, make);
            if (make)
                list.append(std::move(item));
        }
        return make ? QVariant(std::move(list)) : QVariant();
    }
    if (tag.name == "dict") {
        QVariantMap map;
        std::string key;
        while (xml.nextChild(tag, child)) {
            key.clear();
            Tag value;
            if (child.name != "key" || !xml.text(child, &key) || !xml.nextChild(tag, value)) {
                xml.fail();
                return {};
            }
            const QString name = textOf(key, child.encoded);
            QVariant item =
                readValue(xml, value, depth + 1, nullptr, make && (!keys || keys->contains(name)));
            if (make)
                map.insert(name, std::move(item));
        }
        return make ? QVariant(std::move(map)) : QVariant();
    }
    static const std::string_view kScalars[] = {"string", "true", "false", "integer", "real", "data", "date"};
    if (std::ranges::find(kScalars, tag.name) == std::end(kScalars)) {
        xml.fail();
        return {};
    }
    std::string bytes;
    if (!xml.text(tag, make ? &bytes : nullptr) || !make)
        return {};
    if (tag.name == "data")
        return QByteArray::fromBase64(QByteArray::fromStdString(bytes));
    const QString text = textOf(bytes, tag.encoded);
    if (tag.name == "string")
        return text;
    if (tag.name == "true" || tag.name == "false")
        return tag.name == "true";
    if (tag.name == "integer")
        return text.toLongLong();
    if (tag.name == "real")
        return text.toDouble();
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

QVariant readDocument(const QByteArray& bytes, const QSet<QString>* keys)
{
    Reader xml(bytes);
    Tag root;
    Tag value;
    if (!xml.prolog(root) || root.name != "plist" || !xml.nextChild(root, value))
        return {};
    QVariant read = readValue(xml, value, 0, keys, true);
    // What follows the value inside the list is passed over, as long as it is well formed.
    Tag more;
    while (xml.nextChild(root, more))
        xml.skip(more, 1);
    return xml.failed() || !xml.epilog() ? QVariant() : read;
}
} // namespace

QVariant Normalised(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDateTime: return value;
    case QMetaType::Float:
    case QMetaType::Double: return value.toDouble();
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant& item : value.toList()) {
            if (const QVariant normal = Normalised(item); normal.isValid())
                list.append(normal);
        }
        return list;
    }
    case QMetaType::QVariantHash:
    case QMetaType::QVariantMap: {
        QVariantMap map;
        for (const auto& [key, item] : value.toMap().toStdMap()) {
            if (const QVariant normal = Normalised(item); normal.isValid())
                map.insert(key, normal);
        }
        return map;
    }
    default: return value.canConvert<qlonglong>() ? QVariant(value.toLongLong()) : QVariant();
    }
}

QByteArray Write(const QVariant& value)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement("plist");
    xml.writeAttribute("version", "1.0");
    writeValue(xml, Normalised(value));
    xml.writeEndDocument();
    return bytes;
}

QVariant Read(const QByteArray& bytes)
{
    return readDocument(bytes, nullptr);
}

QVariantMap ReadKeys(const QByteArray& bytes, const QSet<QString>& keys)
{
    return readDocument(bytes, &keys).toMap();
}

} // namespace Platform::PropertyList
