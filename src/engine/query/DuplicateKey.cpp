/*
 * Builds a comparison key by joining the normalized texts of the chosen fields, each closed by a
 * NUL. Both forms of of() go through keyOf and differ only in how they fetch a field's text, so
 * that a draft can be compared with stored records.
 */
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

// Appends the letters and digits of `text`, with the marks that belong to letters.
void appendLettersAndDigits(std::string& key, std::string_view text)
{
    // Of ASCII, only letters and digits are kept, and most text is ASCII.
    const auto isAlphanumeric = [](unsigned char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    // Marks where this text begins in the key, which may already hold other fields. At the first
    // non-ASCII byte the key is cut back to here and the whole text is done again by Unicode
    // category: for "a-β1", the "a" already added is dropped and "aβ1" appended.
    const std::size_t start = key.size();
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            key.resize(start);
            std::wstring letters = Common::UTF8ToWide(text);
            std::erase_if(letters, [](wchar_t c) {
                return !(U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK | U_GC_M_MASK));
            });
            key += Common::ToUTF8(letters);
            return;
        }
        if (isAlphanumeric(static_cast<unsigned char>(c)))
            key.push_back(c);
    }
}

} // namespace

std::string DuplicateKey::of(const RecordView& record)
{
    return keyOf([&](Field field) { return record.plainText(field); });
}

std::string DuplicateKey::of(const RecordDraft& record)
{
    return keyOf([&](Field field) {
        // The type is no text in a draft, so its number is written out.
        if (field == Field::ReferenceType)
            return std::to_string(static_cast<int>(record.type));
        return field == Field::RecordNumber ? std::string("0") : std::string(record.text(field));
    });
}

std::string DuplicateKey::keyOf(const std::function<std::string(Field)>& plainText)
{
    // Each field's text goes into the key as it is made, without copies of its own.
    std::string key;
    bool hasText = false;
    for (const Field field : m_spec.fields) {
        const std::string plain = plainText(field);
        const std::string_view text = Common::Trim(plain);
        const std::size_t start = key.size();
        if (m_spec.ignoreSpacingAndPunctuation)
            appendLettersAndDigits(key, m_folder.fold(text));
        else
            key += Common::Composed(text, m_composed);
        // The reference type doesn't count as text, or two empty records of the same type would be
        // duplicates.
        hasText |= field != Field::ReferenceType && key.size() > start;
        // Added for an empty field too. It keeps "ab" and "c" apart from "a" and "bc", and each
        // field in its place.
        key.push_back('\0');
    }
    return hasText ? key : std::string();
}

FindDuplicatesSpec DuplicatesPreference()
{
    // The default stands where there is no preferences service. If there is one and it fails, that
    // is thrown instead of quietly comparing the default fields.
    FindDuplicatesSpec spec{.fields = {Field::Author, Field::Year, Field::Title, Field::ReferenceType}};
    if (const auto preferences = Service<IPrefsService>(OVServices::ServiceID::Preferences))
        ThrowOnError(preferences->GetFindDuplicates(spec));
    return spec;
}

} // namespace Engine
