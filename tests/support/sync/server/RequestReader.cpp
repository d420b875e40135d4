/*
 * Parses the client's XML requests by hand into the SOAP runtime's structures, taking only a
 * narrow form of XML and returning false otherwise. read() handles the request element and fn()
 * each call, which descends through element() and contents() to val(). They share m_rest, the
 * input not yet consumed, and m_attributes, which the next start() overwrites. The content of a
 * written reference takes a shorter way: content() turns it straight into JSON, filed under the
 * call's index.
 */
#include "RequestReader.h"

#include "JsonText.h"

#include "web/sync/SyncTransport.h"

#include "foundation/text/Utf8.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

using namespace QMWebSync;

namespace {

constexpr std::string_view kProlog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// Lists within maps within lists: the content of a reference is the deepest that the client writes.
constexpr int kDeepest = 6;

bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsXmlCharacter(std::uint32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// The bytes that end a run of text, a byte at a time through a table: markup, a reference, the quote that
// ends an attribute's value, and what the text may not hold, which is refused.
struct TextStops {
    bool inElement[256] = {}, inAttribute[256] = {};

    constexpr TextStops()
    {
        // Bytes from 0x80 up stop neither kind of run, so characters of several bytes stay whole
        // and are checked as UTF-8 afterwards.
        for (int c = 0; c < 256; ++c) {
            const bool markup = c == '<' || c == '&' || c == '>';
            // Controls but tabs and new lines, and a carriage return, which XML would make a new line; in an
            // attribute, every control.
            inElement[c] = markup || (c < 0x20 && c != '\t' && c != '\n');
            inAttribute[c] = markup || c == '"' || c < 0x20;
        }
    }
};
constexpr TextStops kStops;

const char* NamespaceOf(const char* id)
{
    // The table ends with an entry whose id is null; a prefix that is not in it gives null.
    for (const Namespace* each = xrpcNamespaces; each->id; ++each)
        if (std::strcmp(each->id, id) == 0)
            return each->ns;
    return nullptr;
}

} // namespace

// Consumes the text only when all of it matches. A false result leaves m_rest as it was, so
// callers can try one alternative after another.
bool RequestReader::skip(std::string_view text)
{
    if (!m_rest.starts_with(text))
        return false;
    m_rest.remove_prefix(text.size());
    return true;
}

// Reads an opening tag. The tag is a view into the input, and only the first count entries of
// m_attributes belong to this element. When empty is set there is no end tag, so callers must not
// look for one.
bool RequestReader::start(std::string_view& tag, int& count, bool& empty)
{
    if (!skip("<"))
        return false;
    size_t length = 0;
    while (length < m_rest.size() && IsNameCharacter(m_rest[length]))
        ++length;
    if (length == 0)
        return false;
    tag = m_rest.substr(0, length);
    m_rest.remove_prefix(length);
    for (count = 0; skip(" ");) {
        // Checked before a slot is taken, so more attributes than the array holds refuse the
        // element.
        if (count == static_cast<int>(std::size(m_attributes)))
            return false;
        Attribute& attribute = m_attributes[count++];
        length = 0;
        while (length < m_rest.size() && (IsNameCharacter(m_rest[length]) || m_rest[length] == ':'))
            ++length;
        attribute.name = m_rest.substr(0, length);
        m_rest.remove_prefix(length);
        if (attribute.name.empty() || !skip("=\"") || !text(attribute.value, '"') || !skip("\""))
            return false;
        // XML forbids repeating an attribute's name, so each new one is compared with those before
        // it.
        for (int other = 0; other + 1 < count; ++other)
            if (m_attributes[other].name == attribute.name)
                return false;
    }
    empty = skip("/>");
    return empty || skip(">");
}

bool RequestReader::end(std::string_view tag)
{
    return skip("</") && skip(tag) && skip(">");
}

// Decodes text up to the character until, which stays unconsumed for the caller. Each round takes
// a plain run and then at most one reference: a&amp;b appends a, then &, then b.
bool RequestReader::text(std::string& into, char until)
{
    into.clear();
    for (;;) {
        const bool* stops = until == '"' ? kStops.inAttribute : kStops.inElement;
        size_t plain = 0;
        while (plain < m_rest.size() && !stops[static_cast<unsigned char>(m_rest[plain])])
            ++plain;
        // A run may end at markup, a reference or the closing quote; a bare > or a forbidden
        // control character refuses the text.
        if (plain < m_rest.size() && m_rest[plain] != '<' && m_rest[plain] != '&' && m_rest[plain] != until)
            return false;
        // The runtime takes well-formed UTF-8 as it stands.
        if (!Common::IsValidUTF8(m_rest.substr(0, plain)))
            return false;
        into.append(m_rest.substr(0, plain));
        m_rest.remove_prefix(plain);
        // The limit counts decoded bytes and holds only when positive. A reference is followed by
        // another round, so its bytes are counted too.
        if (m_context->maxlength > 0 && into.size() > static_cast<size_t>(m_context->maxlength))
            return false;
        if (m_rest.empty())
            return false;
        // An opening angle bracket properly ends an element's text, but is not allowed inside an
        // attribute's value.
        if (m_rest.front() != '&')
            return !(until == '"' && m_rest.front() == '<');
        if (!reference(into))
            return false;
    }
}

bool RequestReader::reference(std::string& into)
{
    constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& [entity, character] : kEntities)
        if (skip(entity)) {
            into += character;
            return true;
        }
    if (!skip("&#"))
        return false;
    const bool hexadecimal = skip("x");
    std::uint32_t code = 0;
    size_t digits = 0;
    // Eight hexadecimal digits just fill 32 bits, so the code can't overflow; a ninth digit fails
    // the semicolon test below. For &#x41; the sum is 4 * 16 + 1 = 65, the letter A.
    for (; digits < m_rest.size() && digits < 8; ++digits) {
        const char c = m_rest[digits];
        const int digit = c >= '0' && c <= '9'                  ? c - '0'
                          : hexadecimal && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : hexadecimal && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                : -1;
        if (digit < 0)
            break;
        code = code * (hexadecimal ? 16 : 10) + static_cast<std::uint32_t>(digit);
    }
    m_rest.remove_prefix(digits);
    if (digits == 0 || !skip(";") || !IsXmlCharacter(code))
        return false;
    into += Common::ToUTF8(std::wstring(1, static_cast<wchar_t>(code)));
    return true;
}

// Accepts no attribute or a single one called name. Without one it succeeds and writes nothing to
// name.
bool RequestReader::nameOnly(int count, std::string& name) const
{
    if (count > 1 || (count == 1 && m_attributes[0].name != "name"))
        return false;
    if (count == 1)
        name = m_attributes[0].value;
    return true;
}

bool RequestReader::read(request& message, Contents& contents)
{
    m_contents = &contents;
    // Both the prolog and the line break after it may be absent.
    if (skip(kProlog))
        skip("\n");
    std::string_view tag;
    int count = 0;
    bool empty = false;
    if (!start(tag, count, empty) || tag != "request")
        return false;
    // Takes src, and namespace declarations whose prefix is known and bound to the expected
    // namespace; another attribute refuses the request.
    for (int at = 0; at < count; ++at) {
        const Attribute& attribute = m_attributes[at];
        if (attribute.name == "src")
            message.src = attribute.value;
        else if (!attribute.name.starts_with("xmlns:"))
            return false;
        else if (const char* ns = NamespaceOf(std::string(attribute.name.substr(6)).c_str());
                 !ns || attribute.value != ns)
            return false;
    }
    if (!empty) {
        while (!nextIsEnd()) {
            if (!message.fn_)
                message.fn_ = soap_new_std__vectorTemplateOffn(m_context);
            if (message.fn_->size() >= m_context->maxoccurs)
                return false;
            // Taken before the call is added, so it is the call's zero-based index, the key for
            // its entry in the contents.
            m_call = message.fn_->size();
            message.fn_->emplace_back();
            if (!fn(message.fn_->back()))
                return false;
        }
        if (!end("request"))
            return false;
    }
    // Input left after the end tag, even a line break, refuses the request.
    return m_rest.empty();
}

bool RequestReader::fn(QMWebSync::fn& into)
{
    std::string_view tag;
    int count = 0;
    bool empty = false;
    if (!start(tag, count, empty) || tag != "fn" || !nameOnly(count, into.name))
        return false;
    m_writesReference =
        into.name == "ReferenceStore.createReference" || into.name == "ReferenceStore.updateReference";
    // Maps are counted anew for each call, so that contents() can tell its first one.
    m_maps = 0;
    if (empty)
        return true;
    while (!nextIsEnd()) {
        // A call holds at most one list, so a second child is refused here.
        if (into.list_)
            return false;
        into.list_ = soap_new_list(m_context);
        if (!element(*into.list_, 1))
            return false;
    }
    return end("fn");
}

// Reads lists and maps alike: besides values, a list holds maps and a map holds lists, which Other
// stands for. Each level goes through element() with the depth raised by one.
template <typename Other>
bool RequestReader::contents(std::string_view kind, std::string& name, std::list<QMWebSync::val>*& values,
                             std::vector<Other>*& others, int depth)
{
    std::string_view tag;
    int count = 0;
    bool empty = false;
    // The depth starts at 1 with the call's own list. The bound also limits how far the recursion
    // can go.
    if (depth > kDeepest || !start(tag, count, empty) || tag != kind || !nameOnly(count, name))
        return false;
    // The service reads the first map of a call's list as the reference, and its first content list.
    if (kind == "map" && depth == 2)
        ++m_maps;
    // Taken for the first content list of a call that writes a reference. If content() refuses its
    // shape, m_rest is back at the list's first child, and the general code below reads it
    // instead.
    if (kind == "list" && depth == 3 && !empty && m_writesReference && m_maps == 1 &&
        name == "biblioContent" && !m_contents->contains(m_call)) {
        Content read;
        if (content(read)) {
            m_contents->emplace(m_call, std::move(read));
            return end(kind);
        }
    }
    if (empty)
        return true;
    for (size_t children = 0; !nextIsEnd(); ++children) {
        // Values and nested elements count together towards the limit.
        if (children >= m_context->maxoccurs)
            return false;
        // The fifth byte tells a val element from one whose longer name merely starts with those
        // letters.
        const std::string_view next = m_rest.substr(0, 5);
        if (next == "<val " || next == "<val>" || next == "<val/") {
            if (!values)
                values = soap_new_std__listTemplateOfval(m_context);
            values->emplace_back();
            if (!val(values->back()))
                return false;
            continue;
        }
        // Made with the first nested child, so an element without any keeps a null pointer.
        if (!others) {
            if constexpr (std::is_same_v<Other, QMWebSync::map>)
                others = soap_new_std__vectorTemplateOfmap(m_context);
            else
                others = soap_new_std__vectorTemplateOflist(m_context);
        }
        others->emplace_back();
        // The nested call fills the new element's own containers and does not grow this vector, so
        // the reference to its last element stays valid.
        if (!element(others->back(), depth + 1))
            return false;
    }
    return end(kind);
}

bool RequestReader::element(QMWebSync::list& into, int depth)
{
    return contents("list", into.name, into.val_, into.map_, depth);
}

bool RequestReader::element(QMWebSync::map& into, int depth)
{
    return contents("map", into.name, into.val_, into.list_, depth);
}

bool RequestReader::contentValue(std::string& name)
{
    std::string_view tag;
    int count = 0;
    bool empty = false;
    // An empty element never reaches text(), so without this the previous value would be taken for
    // its own.
    m_text.clear();
    return start(tag, count, empty) && tag == "val" && nameOnly(count, name) &&
           (empty || (text(m_text, '<') && end("val")));
}

bool RequestReader::content(Content& into)
{
    // Remembered so that a failure can rewind, letting contents() read the same bytes again.
    // Titles collected before a failure are dropped with the caller's local Content.
    const std::string_view from = m_rest;
    const auto fail = [&] {
        m_rest = from;
        return false;
    };
    std::string_view tag;
    int count = 0;
    bool empty = false;
    std::string name;
    if (!start(tag, count, empty) || tag != "map" || !nameOnly(count, name))
        return fail();
    ContentJson json;
    for (std::size_t children = 0; !empty && !nextIsEnd(); ++children) {
        if (children >= m_context->maxoccurs)
            return fail();
        // Only a quick test of the prefix; contentValue() checks the whole tag name.
        if (m_rest.starts_with("<val")) {
            if (!contentValue(m_name))
                return fail();
            json.value(m_name, m_text);
            // Titles are also kept apart from the JSON, in the order they appear.
            if (m_name == "title")
                into.titles.push_back(m_text);
            continue;
        }
        bool none = false;
        if (!start(tag, count, none) || tag != "list" || !nameOnly(count, name))
            return fail();
        json.list(name);
        for (std::size_t items = 0; !none && !nextIsEnd(); ++items) {
            // An item's name is checked for form but not stored; just its text goes into the list.
            if (items >= m_context->maxoccurs || !contentValue(m_name))
                return fail();
            json.item(m_text);
        }
        if (!none && !end("list"))
            return fail();
    }
    // The map has to be the list's only child, so the list's end tag must come next. It is left
    // for contents() to consume.
    if ((!empty && !end("map")) || !nextIsEnd())
        return fail();
    into.json = json.take();
    return true;
}

bool RequestReader::val(QMWebSync::val& into)
{
    std::string_view tag;
    int count = 0;
    bool empty = false;
    if (!start(tag, count, empty) || tag != "val" || !nameOnly(count, into.name))
        return false;
    // An empty element leaves the item as it was created.
    if (empty)
        return true;
    if (!text(m_text, '<') || !end("val"))
        return false;
    // m_text is shared scratch space, and text() has already checked its plain runs as UTF-8
    // before they are widened.
    into.__item = Common::UTF8ToWide(m_text);
    return true;
}
