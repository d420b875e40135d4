// The text of a value of the sync service: read as the runtime reads any wide text, and written byte for byte
// as it writes one, but a run of characters at a time where it writes each character by itself.

#include "web/sync/SyncText.h"

#include "foundation/text/Utf8.h"

#include <QMWebSyncH.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// A character that the runtime writes as its UTF-8 bytes. It writes markup, controls and the characters from
// U+007F to U+009F as they stand or as references, each in a call of its own.
bool IsPlain(std::uint32_t code)
{
    return (code >= 0x20 && code < 0x7F && code != '&' && code != '<' && code != '>' && code != '"') ||
           (code >= 0xA0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF));
}

bool IsPlainAscii(std::uint32_t code)
{
    return code >= 0x20 && code < 0x7F && code != '&' && code != '<' && code != '>' && code != '"';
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

// From this length on, the runtime's buffers of a value are given back once it is widened.
constexpr size_t kLargeValue = 1 << 20;

// The runtime reads a text into its look-aside buffer, which it keeps, as long as the longest text of the
// message, until the message has been read; it makes a new one when it next needs one.
void FreeLookAside(soap* context)
{
    SOAP_FREE(context, context->labbuf);
    context->labbuf = nullptr;
    context->lablen = 0;
    context->labidx = 0;
}

// What the runtime writes of a character that is not `IsPlain`.
std::string RuntimeText(wchar_t character)
{
    soap* context = soap_new1(SOAP_C_UTFSTRING);
    std::ostringstream out;
    context->os = &out;
    const wchar_t alone[] = {character, 0};
    soap_begin_send(context);
    soap_wstring_out(context, alone, 0);
    soap_end_send(context);
    soap_free(context);
    return out.str();
}

const std::string& RuntimeTextOf(std::uint32_t code)
{
    // Controls, markup and the characters up to U+009F, asked of the runtime once.
    static const std::array<std::string, 0xA0> kLow = [] {
        std::array<std::string, 0xA0> low;
        for (std::uint32_t each = 1; each < low.size(); ++each)
            if (!IsPlain(each))
                low[each] = RuntimeText(static_cast<wchar_t>(each));
        return low;
    }();
    if (code < kLow.size())
        return kLow[code];
    // A surrogate or a code beyond Unicode's, which a text seldom holds.
    thread_local std::string other;
    other = RuntimeText(static_cast<wchar_t>(code));
    return other;
}

int WriteText(soap* context, const std::wstring& text)
{
    std::string bytes;
    QMWebSync::AppendValueText(bytes, text);
    return soap_send_raw(context, bytes.data(), bytes.size());
}

} // namespace

void QMWebSync::AppendValueText(std::string& bytes, std::wstring_view text)
{
    const size_t from = bytes.size();
    bytes.resize(from + 4 * text.size());
    char* end = bytes.data() + from;
    // As the runtime, up to the first null character; runs of plain ASCII, which most text is, at once.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t run = at;
        while (run < text.size() && IsPlainAscii(static_cast<std::uint32_t>(text[run])))
            ++run;
        for (std::size_t each = at; each < run; ++each)
            *end++ = static_cast<char>(text[each]);
        if ((at = run) == text.size())
            break;
        const auto code = static_cast<std::uint32_t>(text[at++]);
        if (code == 0)
            break;
        if (IsPlain(code)) {
            end = PutUtf8(end, code);
            continue;
        }
        const std::string& runtime = RuntimeTextOf(code);
        const size_t written = static_cast<size_t>(end - bytes.data());
        bytes.resize(bytes.size() + runtime.size());
        end = std::copy(runtime.begin(), runtime.end(), bytes.data() + written);
    }
    bytes.resize(static_cast<size_t>(end - bytes.data()));
}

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

// As the runtime reads a wide text, but as its UTF-8 bytes, widened once: the runtime's own wide reading
// holds each character in four bytes twice over beside the text, some fifteen bytes for each byte sent. A
// large value's bytes, the runtime's copy and its look-aside buffer, are given back as soon as it is widened,
// so that what a reply holds is its texts, four bytes a character, and the bytes of the one being read.
SOAP_FMAC3 std::wstring* SOAP_FMAC4 soap_in_xsd__string(soap* context, const char* tag, std::wstring* text,
                                                        const char*)
{
    using namespace QMWebSync;
    constexpr int kType = SOAP_TYPE_QMWebSync_std__wstring;
    if (soap_element_begin_in(context, tag, 1, nullptr))
        return nullptr;
    if (!text)
        text = soap_new_std__wstring(context, -1);
    if (context->null && text)
        text->erase();
    if (context->body && *context->href != '#') {
        text = static_cast<std::wstring*>(
            soap_id_enter(context, context->id, text, kType, sizeof(std::wstring), context->type,
                          context->arrayType, QMWebSync_instantiate, QMWebSync_fbase));
        if (text) {
            const char* bytes = soap_string_in(context, 1, 0, -1, nullptr);
            if (!bytes)
                return nullptr;
            const std::string_view read(bytes);
            const bool large = read.size() >= kLargeValue;
            if (large)
                FreeLookAside(context);
            *text = Common::UTF8ToWide(read);
            if (large)
                soap_dealloc(context, const_cast<char*>(bytes));
        }
    } else {
        text = static_cast<std::wstring*>(soap_id_forward(
            context, context->href,
            soap_id_enter(context, context->id, text, kType, sizeof(std::wstring), context->type,
                          context->arrayType, QMWebSync_instantiate, QMWebSync_fbase),
            0, kType, kType, sizeof(std::wstring), 0, QMWebSync_finsert, nullptr));
    }
    if (context->body && soap_element_end_in(context, tag))
        return nullptr;
    return text;
}
