#include "platform/settings/PropertyList.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Platform::PropertyList {
namespace {

constexpr int kMaxDepth = 100;
// A dictionary of so many entries is written in parts side by side.
constexpr qsizetype kEntriesWrittenAlone = 100'000;
constexpr std::size_t kParts = 4;

// XML can't hold most control characters, and turns CR into LF.
bool survivesAsXml(const QString& text)
{
    return text.isValidUtf16() && std::ranges::none_of(text, [](QChar unit) {
               return (unit < u' ' && unit != u'\t' && unit != u'\n') || unit.unicode() >= 0xFFFE;
           });
}

// As Qt::ISODateWithMs gives it in UTC, made straight from its numbers where its year has four digits.
QByteArray isoDate(const QDateTime& time)
{
    const QDateTime utc = time.toUTC();
    const QDate date = utc.date();
    const QTime clock = utc.time();
    if (!utc.isValid() || date.year() < 1 || date.year() > 9999)
        return utc.toString(Qt::ISODateWithMs).toLatin1();
    QByteArray text(24, Qt::Uninitialized);
    char* at = text.data();
    const auto digits = [&at](int number, int count) {
        for (int place = count - 1; place >= 0; --place, number /= 10)
            at[place] = char('0' + number % 10);
        at += count;
    };
    const auto separator = [&at](char c) { *at++ = c; };
    digits(date.year(), 4);
    separator('-');
    digits(date.month(), 2);
    separator('-');
    digits(date.day(), 2);
    separator('T');
    digits(clock.hour(), 2);
    separator(':');
    digits(clock.minute(), 2);
    separator(':');
    digits(clock.second(), 2);
    separator('.');
    digits(clock.msec(), 3);
    separator('Z');
    return text;
}

// Whether the value is of a type that Normalised gives, which is written as it stands: a list's or a map's
// items are written each in its own form.
bool isNormal(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDateTime:
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap: return true;
    default: return false;
    }
}

// The UTF-8 of a property list, each element on a line of its own, indented by four spaces a level: the bytes
// that Qt's XML writer made of it, formatting itself, before. Each value is written in the form that
// Normalised gives it, without making that form first, which for a list of a million files copied it whole.
class Writer {
public:
    QByteArray bytes;

    // The element that holds the value, if any; false where the value has no form of its own.
    bool value(const QVariant& value, int depth)
    {
        switch (value.typeId()) {
        case QMetaType::Bool:
            indent(depth);
            bytes += '<';
            bytes += value.toString().toLatin1();
            bytes += "/>\n";
            return true;
        case QMetaType::LongLong: return plain(depth, "integer", value.toString().toLatin1());
        case QMetaType::Double: return plain(depth, "real", value.toString().toLatin1());
        case QMetaType::QString: return text(depth, "string", value.toString());
        case QMetaType::QByteArray: return plain(depth, "data", value.toByteArray().toBase64());
        case QMetaType::QDateTime: return plain(depth, "date", isoDate(value.toDateTime()));
        case QMetaType::QVariantList: {
            const qsizetype start = open(depth, "array");
            bool any = false;
            for (const QVariant& item : value.toList())
                any = this->value(item, depth + 1) || any;
            close(depth, "array", start, any);
            return true;
        }
        case QMetaType::QVariantMap: {
            const qsizetype start = open(depth, "dict");
            close(depth, "dict", start, entries(value.toMap(), depth + 1));
            return true;
        }
        default: {
            const QVariant normal = Normalised(value);
            return normal.isValid() && this->value(normal, depth);
        }
        }
    }

    // Each key of the dictionary and its value; false where none has a form of its own. A large dictionary,
    // as a list of a million files, is written a part at a time side by side, the parts' bytes then put in
    // turn.
    bool entries(const QVariantMap& map, int depth)
    {
        if (map.size() < kEntriesWrittenAlone)
            return entries(map.cbegin(), map.cend(), depth);
        std::array<Writer, kParts> parts;
        std::array<bool, kParts> any{};
        {
            std::vector<std::jthread> writers;
            auto from = map.cbegin();
            for (std::size_t part = 0; part < kParts; ++part) {
                const auto to =
                    part + 1 == kParts ? map.cend() : std::next(from, map.size() / qsizetype(kParts));
                writers.emplace_back(
                    [&, part, from, to] { any[part] = parts[part].entries(from, to, depth); });
                from = to;
            }
        }
        for (const Writer& part : parts)
            bytes += part.bytes;
        return std::ranges::any_of(any, std::identity());
    }
    bool entries(QVariantMap::const_iterator from, QVariantMap::const_iterator to, int depth)
    {
        bool any = false;
        for (; from != to; ++from) {
            const QVariant& item = from.value();
            const QVariant normal = isNormal(item) ? QVariant() : Normalised(item);
            const QVariant& written = isNormal(item) ? item : normal;
            if (!written.isValid())
                continue;
            text(depth, "key", from.key());
            value(written, depth);
            any = true;
        }
        return any;
    }

    // An element that holds others: its start tag, which an element without any closes itself.
    qsizetype open(int depth, const char* name, const char* attributes = "")
    {
        indent(depth);
        bytes += '<';
        bytes += name;
        bytes += attributes;
        const qsizetype start = bytes.size();
        bytes += ">\n";
        return start;
    }
    void close(int depth, const char* name, qsizetype start, bool any)
    {
        if (!any) {
            bytes.truncate(start);
            bytes += "/>\n";
            return;
        }
        indent(depth);
        bytes += "</";
        bytes += name;
        bytes += ">\n";
    }

private:
    void indent(int depth) { bytes.append(4 * qsizetype(depth), ' '); }

    // Text that needs no escaping.
    bool plain(int depth, const char* name, const QByteArray& text, const char* attributes = "")
    {
        indent(depth);
        bytes += '<';
        bytes += name;
        bytes += attributes;
        bytes += '>';
        bytes += text;
        bytes += "</";
        bytes += name;
        bytes += ">\n";
        return true;
    }

    // Escaped as XML, or in base64 where XML can't hold it as it stands.
    bool text(int depth, const char* name, const QString& text)
    {
        if (!survivesAsXml(text))
            return plain(depth, name, text.toUtf8().toBase64(), " encoding=\"base64\"");
        const QByteArray utf8 = text.toUtf8();
        indent(depth);
        bytes += '<';
        bytes += name;
        bytes += '>';
        AppendEscaped(bytes, std::string_view(utf8.constData(), std::size_t(utf8.size())));
        bytes += "</";
        bytes += name;
        bytes += ">\n";
        return true;
    }
};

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

// The bytes that QByteArray::fromBase64 makes of the text, to the last: what is of neither alphabet, padding
// too, is passed over. Four characters of the alphabet at a time make three bytes at once, where Qt's makes
// them a character at a time: the record files carry their texts so, kilobytes each, and decoding them took
// a twelfth or so of the indexer's time.
QByteArray fromBase64(std::string_view text)
{
    static constexpr std::array<std::uint8_t, 256> kValues = [] {
        std::array<std::uint8_t, 256> values{};
        values.fill(0xFF);
        for (int c = 'A'; c <= 'Z'; ++c)
            values[c] = std::uint8_t(c - 'A');
        for (int c = 'a'; c <= 'z'; ++c)
            values[c] = std::uint8_t(c - 'a' + 26);
        for (int c = '0'; c <= '9'; ++c)
            values[c] = std::uint8_t(c - '0' + 52);
        values['+'] = 62;
        values['/'] = 63;
        return values;
    }();
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    QByteArray bytes(qsizetype(size / 4 * 3 + 3), Qt::Uninitialized);
    char* out = bytes.data();
    std::uint32_t held = 0; // The bits not yet made a byte, `bits` of them.
    int bits = 0;
    for (std::size_t at = 0; at < size;) {
        for (; bits == 0 && at + 4 <= size; at += 4, out += 3) {
            const std::uint32_t a = kValues[in[at]], b = kValues[in[at + 1]], c = kValues[in[at + 2]],
                                d = kValues[in[at + 3]];
            if ((a | b | c | d) & 0x80)
                break;
            const std::uint32_t three = a << 18 | b << 12 | c << 6 | d;
            out[0] = char(three >> 16);
            out[1] = char(three >> 8);
            out[2] = char(three);
        }
        if (at >= size)
            break;
        const std::uint32_t value = kValues[in[at++]];
        if (value & 0x80)
            continue;
        held = held << 6 | value;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *out++ = char(held >> bits);
            held &= (1u << bits) - 1;
        }
    }
    bytes.resize(out - bytes.constData());
    return bytes;
}

QString textOf(const std::string& bytes, bool encoded)
{
    if (!encoded)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    const QByteArray utf8 = fromBase64(bytes);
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
            // Written in the order of their keys, each goes at the end without comparing it with the others.
            if (make)
                map.insert(map.cend(), name, std::move(item));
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
        return fromBase64(bytes);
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
        // In the order of their keys, each put at the end without comparing them again.
        QVariantMap map;
        for (const auto& [key, item] : value.toMap().asKeyValueRange()) {
            if (const QVariant normal = Normalised(item); normal.isValid())
                map.insert(map.cend(), key, normal);
        }
        return map;
    }
    default: return value.canConvert<qlonglong>() ? QVariant(value.toLongLong()) : QVariant();
    }
}

QByteArray Write(const QVariant& value)
{
    Writer xml;
    xml.bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const qsizetype start = xml.open(0, "plist", " version=\"1.0\"");
    xml.close(0, "plist", start, xml.value(value, 1));
    return xml.bytes;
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
