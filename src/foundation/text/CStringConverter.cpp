/*
 * Converts between bytes of a named encoding and wide text. ICU does the work for all encodings
 * but Symbol, which has its own pair of tables and functions here. The constructors open a
 * converter that stops at each fault, so that the loops in decode and encode decide what a fault
 * means: give up, or put in a replacement and go on. An encoding that can't be opened leaves no
 * converter, and every conversion then gives an empty result.
 */
#include "foundation/text/CStringConverter.h"

#include "foundation/text/QtText.h"

#include <unicode/ucnv.h>

#include <array>

namespace Orvane::CP {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;
constexpr std::size_t kBlockSize = 4096;

// ICU has no Symbol encoding. These are its two ranges of printing characters.
constexpr unsigned char kSymbolLowStart = 0x20, kSymbolHighStart = 0xA0;
// A character's place is its byte less the start of the range: Α is at 33, so it is byte 0x41.
constexpr std::wstring_view kSymbolLow = L" !∀#∃%&∋()∗+,−./0123456789:;<=>?"
                                         L"≅ΑΒΧΔΕΦΓΗΙϑΚΛΜΝΟΠΘΡΣΤΥςΩΞΨΖ[∴]⊥_"
                                         L"‾αβχδεφγηιϕκλμνοπθρστυϖωξψζ{|}∼";
constexpr std::wstring_view kSymbolHigh = L"€ϒ′≤⁄∞ƒ♣♦♥♠↔←↑→↓°±″≥×∝∂•÷≠≡≈…⏐⎯↵"
                                          L"ℵℑℜ℘⊗⊕∅∩∪⊃⊇⊄⊂⊆∈∉∠∇®©™∏√⋅¬∧∨⇔⇐⇑⇒⇓"
                                          L"◊\u3008®©™∑⎛⎜⎝⎡⎢⎣⎧⎨⎩⎪\uF8FF\u3009∫⌠⎮⌡⎞⎟⎠⎤⎥⎦⎫⎬⎭";
// A character lost or added in an edit would shift all that follow it; this catches a change in
// the count.
static_assert(kSymbolLow.size() == 95 && kSymbolHigh.size() == 95);

wchar_t symbolCharacter(unsigned char byte)
{
    if (byte < kSymbolLowStart)
        return byte;
    if (byte < kSymbolLowStart + kSymbolLow.size())
        return kSymbolLow[byte - kSymbolLowStart];
    if (byte >= kSymbolHighStart && byte < kSymbolHighStart + kSymbolHigh.size())
        return kSymbolHigh[byte - kSymbolHighStart];
    // Reached by 0x7F to 0x9F and by 0xFF, which neither table covers.
    return kReplacement;
}

std::wstring decodeSymbol(std::string_view bytes, bool lossy)
{
    std::wstring text;
    for (const char byte : bytes)
        text += symbolCharacter(byte);
    // One undefined byte makes the whole strict result empty, the same answer as for empty input.
    return lossy || text.find(kReplacement) == text.npos ? text : L"";
}

std::string encodeSymbol(std::wstring_view text, char lossByte)
{
    std::string bytes;
    for (const wchar_t character : text) {
        // Control characters stand for themselves, as in symbolCharacter. The test against 0 is
        // there because wchar_t can be signed.
        if (character >= 0 && character < kSymbolLowStart)
            bytes += static_cast<char>(character);
        else if (const auto low = kSymbolLow.find(character); low != text.npos)
            bytes += static_cast<char>(kSymbolLowStart + low);
        else if (const auto high = kSymbolHigh.find(character); high != text.npos)
            bytes += static_cast<char>(kSymbolHighStart + high);
        else if (lossByte)
            bytes += lossByte;
        else
            break;
    }
    // Some characters stand twice in the upper table and get the first byte: ® becomes 0xD2,
    // though 0xE2 decodes to it as well. With a lossByte of 0 the result ends before the first
    // character that has no byte.
    return bytes;
}

UConverter* openConverter(const std::string& name)
{
    UErrorCode status = U_ZERO_ERROR;
    return name.empty() ? nullptr : ucnv_open(name.c_str(), &status); // No name would mean the locale's.
}

UConverter* openConverter(encoding kind, unsigned codePage)
{
    switch (kind) {
    case enc_windows_latin1: return openConverter("windows-1252");
    case enc_utf8: return openConverter("UTF-8");
    case enc_mac_roman: return openConverter("macintosh");
    case enc_code_page:
        // Page 437 is asked for as "windows-437" and, if ICU can't open that, as "cp437".
        if (UConverter* converter = openConverter("windows-" + std::to_string(codePage)))
            return converter;
        return openConverter("cp" + std::to_string(codePage));
    // Symbol comes here too; its null converter is never used, as m_isSymbol is tested first.
    default: return nullptr;
    }
}

// After a fault ICU has passed over the offending input, and calling it again goes on behind it.
bool isConversionFault(UErrorCode status)
{
    return status == U_INVALID_CHAR_FOUND || status == U_ILLEGAL_CHAR_FOUND ||
           status == U_TRUNCATED_CHAR_FOUND || status == U_ILLEGAL_ESCAPE_SEQUENCE ||
           status == U_UNSUPPORTED_ESCAPE_SEQUENCE;
}

// ICU would otherwise put in substitutes by itself and report no fault, and strict decoding could
// not tell. A null converter passes through.
UConverter* stoppingAtFaults(UConverter* converter)
{
    if (converter) {
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    }
    return converter;
}

} // namespace

void CStringConverter::Closer::operator()(UConverter* converter) const
{
    ucnv_close(converter);
}

CStringConverter::CStringConverter(encoding kind, unsigned codePage)
    : m_converter(stoppingAtFaults(openConverter(kind, codePage))), m_isSymbol(kind == enc_mac_symbol)
{
}

CStringConverter::CStringConverter(std::string_view name)
    : m_converter(stoppingAtFaults(openConverter(std::string(name))))
{
}

bool CStringConverter::is_single_byte() const
{
    return m_isSymbol || (m_converter && ucnv_getMaxCharSize(m_converter.get()) == 1);
}

std::wstring CStringConverter::decode(std::string_view bytes) const
{
    return decode(bytes, false);
}

std::wstring CStringConverter::decode_lossy(std::string_view bytes) const
{
    return decode(bytes, true);
}

std::wstring CStringConverter::decode(std::string_view bytes, bool lossy) const
{
    if (m_isSymbol)
        return decodeSymbol(bytes, lossy);
    if (!m_converter || bytes.empty())
        return {};
    // The converter keeps state between calls, and an earlier one may have stopped halfway at a
    // fault. For the same reason two threads must not use one object at once, although the method
    // is const.
    ucnv_reset(m_converter.get());
    std::u16string text;
    const char* source = bytes.data();
    UErrorCode status;
    do {
        std::array<char16_t, kBlockSize> block;
        char16_t* target = block.data();
        status = U_ZERO_ERROR;
        // ICU moves source and target forward, so the next turn goes on where this one stopped.
        // The flush argument is true because all the input is present; a sequence cut off at the
        // end is then reported as a fault.
        ucnv_toUnicode(m_converter.get(), &target, block.data() + block.size(), &source,
                       bytes.data() + bytes.size(), nullptr, true, &status);
        // Taken over before the status is looked at, since the block also holds what was converted
        // ahead of a fault.
        text.append(block.data(), target);
        if (isConversionFault(status)) {
            if (!lossy)
                return {};
            text += static_cast<char16_t>(kReplacement);
        }
    } while (status == U_BUFFER_OVERFLOW_ERROR || isConversionFault(status));
    // Joins surrogate pairs: a character above U+FFFF is two units in text but one wchar_t in the
    // result.
    return QStringView(text).toString().toStdWString();
}

std::string CStringConverter::encode(std::wstring_view text, char lossByte) const
{
    if (m_isSymbol)
        return encodeSymbol(text, lossByte);
    if (!m_converter || text.empty())
        return {};
    ucnv_reset(m_converter.get());
    const std::u16string units = ToQString(text).toStdU16String();
    const char16_t* source = units.data();
    std::string bytes;
    UErrorCode status;
    do {
        std::array<char, kBlockSize> block;
        char* target = block.data();
        status = U_ZERO_ERROR;
        ucnv_fromUnicode(m_converter.get(), &target, block.data() + block.size(), &source,
                         units.data() + units.size(), nullptr, true, &status);
        bytes.append(block.data(), target);
        // In code page 1252, "a", U+4E2D, "b" with "?" gives "a?b". With a lossByte of 0 the loop
        // ends at the fault and the result is "a", so a caller can't tell from it alone that text
        // was dropped.
        if (isConversionFault(status) && lossByte)
            bytes += lossByte;
    } while (status == U_BUFFER_OVERFLOW_ERROR || (isConversionFault(status) && lossByte));
    return bytes;
}

} // namespace Orvane::CP
