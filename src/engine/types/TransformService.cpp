/*
 * Converts names between UTF-8 and the wide text that PersonName parses, and lists ICU's collation
 * locales for a choice of sort language.
 */
#include "engine/types/TransformService.h"

#include "foundation/text/Collator.h"
#include "foundation/text/PersonName.h"
#include "foundation/text/Utf8.h"

#include <unicode/locid.h>
#include <unicode/ucol.h>

namespace Engine {

std::string TransformService::GetLastName(std::string_view name) const
{
    return Common::ToUTF8(PersonName::Parse(Common::UTF8ToWide(name)).surname);
}

std::optional<std::string> TransformService::TransformTermText(Field field, std::string_view text) const
{
    // No value tells the caller that the field's terms aren't names, as opposed to a name that
    // inverting left unchanged.
    if (!OVServices::IsAuthorField(field))
        return std::nullopt;
    const std::wstring line = Common::UTF8ToWide(text);
    return Common::ToUTF8(PersonName::Parse(line).inverted());
}

std::vector<TransformService::SortLocale> TransformService::GetSortLocales() const
{
    std::vector<SortLocale> locales;
    for (int i = 0; i < ucol_countAvailable(); ++i) {
        const icu::Locale locale(ucol_getAvailable(i));
        // For example, "en_US_POSIX" has the variant "POSIX" and is left out, while "en_US" has
        // none.
        if (*locale.getVariant()) // POSIX order is no language.
            continue;
        icu::UnicodeString name;
        SortLocale& entry = locales.emplace_back(SortLocale{locale.getName(), {}});
        // The name is appended to the entry's empty string, in English whatever the user's
        // language.
        locale.getDisplayName(icu::Locale::getEnglish(), name).toUTF8String(entry.name);
    }
    std::ranges::sort(locales, [](const SortLocale& a, const SortLocale& b) {
        return Collator::Default().compare(a.name, b.name) < 0;
    });
    return locales;
}

} // namespace Engine
