#include "foundation/text/Composition.h"

#include "foundation/text/Utf8.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <algorithm>

namespace Common {
namespace {

// Nothing before the combining marks that begin at U+0300 changes, or joins the character before it.
constexpr char32_t kFirstComposing = 0x300;
// The first byte of U+0300 in UTF-8: every byte below it is of an earlier character.
constexpr unsigned char kFirstComposingByte = 0xCC;

// Null when ICU can't load its data: texts are then compared as they stand.
const icu::Normalizer2* composer()
{
    static const icu::Normalizer2* const instance = [] {
        UErrorCode error = U_ZERO_ERROR;
        const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(error);
        return U_SUCCESS(error) ? normalizer : nullptr;
    }();
    return instance;
}

} // namespace

std::wstring Composed(std::wstring_view text)
{
    if (std::ranges::all_of(text, [](wchar_t c) { return static_cast<char32_t>(c) < kFirstComposing; }))
        return std::wstring(text);
    std::string buffer;
    return UTF8ToWide(Composed(ToUTF8(text), buffer));
}

std::string_view Composed(std::string_view utf8, std::string& buffer)
{
    if (std::ranges::all_of(utf8, [](char c) { return static_cast<unsigned char>(c) < kFirstComposingByte; }))
        return utf8;
    const icu::Normalizer2* const nfc = composer();
    if (!nfc)
        return utf8;
    UErrorCode error = U_ZERO_ERROR;
    const icu::StringPiece piece(utf8.data(), static_cast<std::int32_t>(utf8.size()));
    if (nfc->isNormalizedUTF8(piece, error) || U_FAILURE(error))
        return utf8;
    buffer.clear();
    icu::StringByteSink<std::string> sink(&buffer);
    nfc->normalizeUTF8(0, piece, sink, nullptr, error);
    return U_SUCCESS(error) ? std::string_view(buffer) : utf8;
}

} // namespace Common
