/*
 * Writes JSON directly into strings, without building a document first. Both AppendJson overloads
 * copy stretches that need no change in one go and treat the other characters singly. ContentJson
 * grows its lists and values in two buffers that already hold their opening text, which is why the
 * two may arrive mixed; take() closes and joins them.
 */
#include "JsonText.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Writes a character that a JSON string can't hold as it stands, as QJsonDocument escapes it, and says how
// many bytes that took: at most six.
std::size_t WriteEscaped(char* out, unsigned char character)
{
    const auto two = [out](char second) {
        out[0] = '\\';
        out[1] = second;
        return std::size_t(2);
    };
    switch (character) {
    case '"': return two('"');
    case '\\': return two('\\');
    case '\b': return two('b');
    case '\f': return two('f');
    case '\n': return two('n');
    case '\r': return two('r');
    case '\t': return two('t');
    default: {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", character);
        std::memcpy(out, escaped, 6);
        return 6;
    }
    }
}

bool NeedsEscape(std::uint32_t character)
{
    return character < 0x20 || character == '"' || character == '\\';
}

} // namespace

void AppendJson(std::string& out, std::string_view text)
{
    out += '"';
    std::size_t from = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto character = static_cast<unsigned char>(text[at]);
        if (!NeedsEscape(character))
            continue;
        // Copies what has gathered since the last escape. For a"b, this adds a, the escape
        // follows, and the append after the loop adds b.
        out.append(text.substr(from, at - from));
        from = at + 1;
        char escaped[8];
        out.append(escaped, WriteEscaped(escaped, character));
    }
    out.append(text.substr(from));
    out += '"';
}

void AppendJson(std::string& out, std::wstring_view text)
{
    out += '"';
    for (std::size_t at = 0; at < text.size();) {
        std::size_t run = at;
        while (run < text.size() && static_cast<std::uint32_t>(text[run]) < 0x80 &&
               !NeedsEscape(static_cast<std::uint32_t>(text[run])))
            ++run;
        const std::size_t from = out.size();
        // Grows the string once for the whole run; each character in it is below 0x80 and so takes
        // one byte.
        out.resize(from + (run - at));
        for (std::size_t each = at; each < run; ++each)
            out[from + (each - at)] = static_cast<char>(text[each]);
        if ((at = run) == text.size())
            break;
        // One wide character is taken as one code point. U+20AC, for example, goes the three-byte
        // way and becomes E2 82 AC.
        auto code = static_cast<std::uint32_t>(text[at++]);
        char bytes[8];
        std::size_t count = 0;
        if (code < 0x80) {
            count = WriteEscaped(bytes, static_cast<unsigned char>(code));
        } else {
            // What is no character becomes U+FFFD, as it does in UTF-8 made of the text first.
            if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                code = 0xFFFD;
            if (code < 0x800) {
                bytes[count++] = static_cast<char>(0xC0 | (code >> 6));
            } else {
                if (code < 0x10000) {
                    bytes[count++] = static_cast<char>(0xE0 | (code >> 12));
                } else {
                    bytes[count++] = static_cast<char>(0xF0 | (code >> 18));
                    bytes[count++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                }
                bytes[count++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            }
            bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
        }
        out.append(bytes, count);
    }
    out += '"';
}

void ContentJson::list(std::string_view name)
{
    endList();
    // The buffer ends in an opening bracket only before the first list, so a comma goes before
    // each later one.
    if (m_lists.back() != '[')
        m_lists += ',';
    m_lists += '[';
    AppendJson(m_lists, name);
    m_lists += ",[";
    m_inList = true;
}

void ContentJson::endList()
{
    // Clearing the flag in the same step keeps a list from being closed twice, and adds nothing
    // when none is open.
    if (std::exchange(m_inList, false))
        m_lists += "]]";
}

std::string ContentJson::take()
{
    endList();
    // Moves the buffer out, so the object is used up afterwards. With nothing added, the result is
    // {"lists":[],"values":[]}.
    return std::move(m_lists.append(m_values).append("]}"));
}
