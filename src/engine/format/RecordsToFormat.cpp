/*
 * Works out once, from a style, which fields its templates, substitutions and sort orders can
 * read, and which of them nothing but bibliography entries use. Loading then copies a stored
 * record's fields through these two sets. The variants for lists wrap the same reading so that a
 * damaged record gives an empty result, while other failures still throw.
 */
#include "engine/format/RecordsToFormat.h"

#include "bibstyle/BibStyleRec.h"
#include "engine/core/RecordView.h"
#include "engine/store/records/RecordStore.h"
#include "foundation/failure/StatusError.h"

#include <algorithm>
#include <functional>
#include <iterator>

using namespace Orvane;

namespace Engine {
namespace {

// What the formatter's own rules look at, whether or not a template prints it.
constexpr Field kAlwaysNeeded[] = {
    Field::Author, Field::Year,   Field::Title, Field::ShortTitle, Field::SecondaryTitle,
    Field::Volume, Field::Number, Field::Pages, Field::Edition,    Field::SubsidiaryAuthor};

} // namespace

RecordsToFormat::RecordsToFormat(const BibStyleRec& style)
{
    std::set<Field> inEntries, elsewhere(std::begin(kAlwaysNeeded), std::end(kAlwaysNeeded));
    // Takes groups and sort keys alike, as both carry a fieldId, the style's local number, which
    // is mapped to a record's Field.
    const auto addFieldsOf = [](std::set<Field>& fields, const auto& groupsOrKeys) {
        for (const auto& element : groupsOrKeys)
            fields.insert(MapField::QMtoGlobal(element.fieldId));
    };
    for (const auto& [type, entry] : style.bibliography.templates)
        addFieldsOf(inEntries, entry.groups);
    addFieldsOf(inEntries, style.bibliography.prefixGroups);
    addFieldsOf(inEntries, style.bibliography.suffixGroups);

    const RepeatRefsRec& repeated = style.footnote.repeated;
    for (const TemplateMap* templates : {&style.citation.templates, &style.citation.secondaryTemplates,
                                         &style.footnote.templates, &repeated.shortForm.templates}) {
        for (const auto& [type, entry] : *templates)
            addFieldsOf(elsewhere, entry.groups);
    }
    // The bibliography's substitution groups count as needed elsewhere too, so their fields are
    // loaded even for ordering.
    for (const FieldSubstitutions* rules :
         {&style.bibliography.substitutions, &style.footnote.substitutions}) {
        for (const Groups* groups : {&rules->volumePagesGroups, &rules->pmcidGroups, &rules->doiGroups,
                                     &rules->editorTranslatorGroups})
            addFieldsOf(elsewhere, *groups);
    }
    addFieldsOf(elsewhere, repeated.repeatedReferenceGroups);
    addFieldsOf(elsewhere, style.bibliography.sort.fields.sortBy);
    addFieldsOf(elsewhere, style.citation.sort.fields.sortBy);

    m_fields = elsewhere;
    m_fields.insert(inEntries.begin(), inEntries.end());
    // If the entries print the title and an abstract, the title drops out here, being in
    // kAlwaysNeeded, and the abstract is left. Both inputs are sets and so sorted, as
    // set_difference requires.
    std::ranges::set_difference(inEntries, elsewhere, std::inserter(m_onlyInEntries, m_onlyInEntries.end()));
}

QMRecord RecordsToFormat::load(const RecordId& id, Part part) const
{
    const RecordDraft stored = Library::Holding(id).records().load(id.number);
    QMRecord record;
    record.SetReferenceType(stored.type);
    const auto wanted = [&](Field field) {
        return part == Part::Whole || (m_fields.contains(field) && !m_onlyInEntries.contains(field));
    };
    // The number comes from the id, and a whole record gets it whether or not the style prints it.
    if (wanted(Field::RecordNumber))
        record.SetField(Field::RecordNumber, std::to_wstring(id.number));
    for (const Field field : stored.fields()) {
        // wanted lets everything through for Part::Whole, so the style's own set has to be asked
        // as well.
        if (m_fields.contains(field) && wanted(field))
            record.SetField(field, stored.styledText(field));
    }
    return record;
}

namespace {

template <typename Load>
auto unlessDamaged(const RecordId& id, const Load& load) -> std::optional<decltype(load())>
{
    try {
        return load();
    } catch (const StatusError& error) {
        // The library has to confirm that this very record is damaged; any other failure goes on
        // to the caller.
        if (error.status() == Status::DatabaseDamaged && Library::Holding(id).isDamaged(id.number))
            return std::nullopt;
        throw;
    }
}

} // namespace

std::optional<QMRecord> RecordsToFormat::loadIfWhole(const RecordId& id, Part part) const
{
    return unlessDamaged(id, [&] { return load(id, part); });
}

std::optional<RefType> RecordsToFormat::typeIfWhole(const RecordId& id) const
{
    return unlessDamaged(
        id, [&] { return RecordView(id.number, Library::Holding(id).records().bytesOf(id.number)).type(); });
}

} // namespace Engine
