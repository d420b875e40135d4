#include "engine/query/DuplicateKey.h"

#include "engine/core/Guard.h"
#include "engine/core/RecordDraft.h"
#include "engine/core/RecordView.h"
#include "engine/core/Registry.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"

#include <unicode/uchar.h>

using namespace Quillmark;

namespace Engine {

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
        if (m_spec.ignoreSpacingAndPunctuation) {
            std::wstring letters = Common::UTF8ToWide(m_folder.fold(text));
            std::erase_if(letters, [](wchar_t c) {
                return !(U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK | U_GC_M_MASK));
            });
            text = Common::ToUTF8(letters);
        }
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
