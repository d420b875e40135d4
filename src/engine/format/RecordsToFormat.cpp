#include "engine/format/RecordsToFormat.h"

#include "bibstyle/BibStyleRec.h"
#include "engine/store/records/RecordStore.h"

using namespace Orvane;

namespace Engine {
namespace {

// What the formatter's own rules look at, whether or not a template prints it.
constexpr Field kAlwaysNeeded[] = {
    Field::Author, Field::Year,   Field::Title, Field::ShortTitle, Field::SecondaryTitle,
    Field::Volume, Field::Number, Field::Pages, Field::Edition,    Field::SubsidiaryAuthor};

} // namespace

RecordsToFormat::RecordsToFormat(const BibStyleRec& style)
    : m_fields(std::begin(kAlwaysNeeded), std::end(kAlwaysNeeded))
{
    const auto addFieldsOf = [this](const auto& groupsOrKeys) {
        for (const auto& element : groupsOrKeys)
            m_fields.insert(MapField::QMtoGlobal(element.fieldId));
    };
    const RepeatRefsRec& repeated = style.footnote.repeated;
    for (const TemplateMap* templates :
         {&style.bibliography.templates, &style.citation.templates, &style.citation.secondaryTemplates,
          &style.footnote.templates, &repeated.shortForm.templates}) {
        for (const auto& [type, entry] : *templates)
            addFieldsOf(entry.groups);
    }
    for (const FieldSubstitutions* rules :
         {&style.bibliography.substitutions, &style.footnote.substitutions}) {
        for (const Groups* groups : {&rules->volumePagesGroups, &rules->pmcidGroups, &rules->doiGroups,
                                     &rules->editorTranslatorGroups})
            addFieldsOf(*groups);
    }
    addFieldsOf(style.bibliography.prefixGroups);
    addFieldsOf(style.bibliography.suffixGroups);
    addFieldsOf(repeated.repeatedReferenceGroups);
    addFieldsOf(style.bibliography.sort.fields.sortBy);
    addFieldsOf(style.citation.sort.fields.sortBy);
}

QMRecord RecordsToFormat::load(const RecordId& id) const
{
    const RecordDraft stored = Library::Holding(id).records().load(id.number);
    QMRecord record;
    record.SetReferenceType(stored.type);
    record.SetField(Field::RecordNumber, std::to_wstring(id.number));
    for (const Field field : stored.fields()) {
        if (m_fields.contains(field))
            record.SetField(field, stored.styledText(field));
    }
    return record;
}

} // namespace Engine
