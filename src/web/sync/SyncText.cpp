// The text of a value of the sync service: read as the runtime reads any wide text, and written byte for byte
// as it writes one, but a run of characters at a time where it writes each character by itself.

#include <QMWebSyncH.h>

#include <cstdint>
#include <string>

namespace {

// A character that the runtime writes as its UTF-8 bytes. It writes markup, controls and the characters from
// U+007F to U+009F as they stand or as references, each in a call of its own.
bool IsPlain(std::uint32_t code)
{
    return (code >= 0x20 && code < 0x7F && code != '&' && code != '<' && code != '>' && code != '"') ||
           (code >= 0xA0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF));
}

// Where the bytes of a character go, for one that `IsPlain`; the end of them.
char* PutUtf8(char* bytes, std::uint32_t code)
{
    if (code < 0x80) {
        *bytes++ = static_cast<char>(code);
        return bytes;
    }
    constexpr unsigned kLead[] = {0, 0xC0, 0xE0, 0xF0};
    const int continuations = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    *bytes++ = static_cast<char>(kLead[continuations] | (code >> (6 * continuations)));
    for (int shift = 6 * (continuations - 1); shift >= 0; shift -= 6)
        *bytes++ = static_cast<char>(0x80 | ((code >> shift) & 0x3F));
    return bytes;
}

int WriteText(soap* context, const std::wstring& text)
{
    std::string bytes(4 * text.size(), '\0');
    char* const start = bytes.data();
    char* end = start;
    // As the runtime, up to the first null character.
    for (const wchar_t c : text) {
        const auto code = static_cast<std::uint32_t>(c);
        if (code == 0)
            break;
        if (IsPlain(code)) {
            end = PutUtf8(end, code);
            continue;
        }
        const wchar_t alone[] = {c, 0};
        if (soap_send_raw(context, start, static_cast<size_t>(end - start)) ||
            soap_wstring_out(context, alone, 0))
            return context->error;
        end = start;
    }
    return soap_send_raw(context, start, static_cast<size_t>(end - start));
}

} // namespace

SOAP_FMAC1 int SOAP_FMAC2 soap_out_xsd__string(soap* context, const char* tag, int id,
                                               const std::wstring* text, const char* type)
{
    if (text->empty())
        return (context->mode & SOAP_C_NILSTRING) ? soap_element_null(context, tag, id, type)
                                                  : soap_element_empty(context, tag, id, type);
    if (soap_element_begin_out(context, tag, soap_embedded_id(context, id, text, SOAP_TYPE_xsd__string),
                               type) ||
        WriteText(context, *text) || soap_element_end_out(context, tag))
        return context->error;
    return SOAP_OK;
}

SOAP_FMAC3 std::wstring* SOAP_FMAC4 soap_in_xsd__string(soap* context, const char* tag, std::wstring* text,
                                                        const char* type)
{
    return QMWebSync::soap_in_std__wstring(context, tag, text, type);
}
