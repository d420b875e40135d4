#include "engine/query/DuplicateKey.h"

#include "engine/core/Guard.h"
#include "engine/core/RecordDraft.h"
#include "engine/core/RecordView.h"
#include "engine/core/Registry.h"
#include "foundation/text/Composition.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"

#include <unicode/uchar.h>

using namespace Quillmark;

namespace Engine {

namespace {

// With the marks that belong to letters.
std::string lettersAndDigitsOf(std::string_view text)
{
    // Of ASCII, only letters and digits are kept, and most text is ASCII.
    const auto isAlphanumeric = [](unsigned char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    if (std::ranges::all_of(text, [](unsigned char c) { return c < 0x80; })) {
        std::string kept;
        std::ranges::copy_if(text, std::back_inserter(kept), isAlphanumeric);
        return kept;
    }
    std::wstring letters = Common::UTF8ToWide(text);
    std::erase_if(letters,
                  [](wchar_t c) { return !(U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK | U_GC_M_MASK)); });
    return Common::ToUTF8(letters);
}

} // namespace

std::string DuplicateKey::of(const RecordView& record)
{
    return keyOf([&](Field field) { return record.plainText(field); });
}

std::string DuplicateKey::of(const RecordDraft& record)
{
    return keyOf([&](Field field) {
        if (field == Field::ReferenceType)
            return std::to_string(static_cast<int>(record.type));
        return field == Field::RecordNumber ? std::string("0") : std::string(record.text(field));
    });
}

std::string DuplicateKey::keyOf(const std::function<std::string(Field)>& plainText)
{
    std::string key;
    bool hasText = false;
    for (const Field field : m_spec.fields) {
        std::string text(Common::Trim(plainText(field)));
        if (m_spec.ignoreSpacingAndPunctuation)
            text = lettersAndDigitsOf(m_folder.fold(text));
        else
            text = std::string(Common::Composed(text, m_composed));
        hasText |= field != Field::ReferenceType && !text.empty();
        key.append(text).push_back('\0');
    }
    return hasText ? key : std::string();
}

FindDuplicatesSpec DuplicatesPreference()
{
    FindDuplicatesSpec spec{.fields = {Field::Author, Field::Year, Field::Title, Field::ReferenceType}};
    if (const auto preferences = Service<IPrefsService>(OVServices::ServiceID::Preferences))
        ThrowOnError(preferences->GetFindDuplicates(spec));
    return spec;
}

} // namespace Engine
