/*
 * Translates between a set of fields and two stored preferences. Ticks are stored by position,
 * without field names, so reading and writing both fetch the engine's field list first and rely on
 * its order being the same. If the list can't be had, its status is returned, with neither spec
 * nor the preferences changed.
 */
#include "desktop/app/engine/IPrefsServiceImp.h"

#include "gateway/Accessors.h"
#include "platform/settings/PreferenceDomain.h"
#include "services/IRefTypeService.h"

namespace Quillmark {
namespace {

constexpr const char* kIgnoreKey = "duplicatesExactIgnore";
constexpr const char* kFieldsKey = "duplicatesSelectedFields";
constexpr std::string_view kFieldList = "Find Duplicates Fields";

} // namespace

FindDuplicatesSpec IPrefsServiceImp::GetDefaultFindDuplicates() const
{
    return {true, {Field::Author, Field::Year, Field::Title, Field::ReferenceType}};
}

Status IPrefsServiceImp::GetFindDuplicates(FindDuplicatesSpec& spec) const
{
    PreferenceDomain& preferences = PreferenceDomain::application();
    // Both values are needed; if only one is stored, it is ignored in favour of the defaults.
    if (!preferences.contains(kIgnoreKey) || !preferences.contains(kFieldsKey)) {
        spec = GetDefaultFindDuplicates();
        return Status::Ok;
    }
    std::vector<FieldLabel> listed;
    if (const Status status = GetRefTypeService()->GetFieldList(kFieldList, listed); status != Status::Ok)
        return status;

    spec = {preferences.integer(kIgnoreKey) == 1, {}};
    const QStringList ticks = preferences.strings(kFieldsKey);
    for (qsizetype index = 0; index < std::ssize(listed); ++index) {
        // With Author, Year and Title listed and "1", "0", "1" stored, spec gets Author and Title.
        // Past the end of the ticks value() gives an empty string, so fields that a shorter stored
        // list doesn't reach are left out.
        if (ticks.value(index) == "1")
            spec.fields.push_back(listed[index].field);
    }
    return Status::Ok;
}

Status IPrefsServiceImp::SetFindDuplicates(const FindDuplicatesSpec& spec)
{
    std::vector<FieldLabel> listed;
    if (const Status status = GetRefTypeService()->GetFieldList(kFieldList, listed); status != Status::Ok)
        return status;

    QStringList ticks;
    // Unticked fields are written too, as "0", since leaving them out would shift the ticks after
    // them. A field of spec that the list lacks isn't stored.
    for (const FieldLabel& entry : listed)
        ticks << (std::ranges::count(spec.fields, entry.field) > 0 ? "1" : "0");
    const bool stored = PreferenceDomain::application().setValues(
        {{kIgnoreKey, spec.ignoreSpacingAndPunctuation ? 1 : 0}, {kFieldsKey, ticks}});
    return stored ? Status::Ok : Status::WritePermission;
}

} // namespace Quillmark
