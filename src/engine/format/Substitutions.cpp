/*
 * Exchanges groups of a template when a record lacks the fields they print, or when its editors
 * are also its translators. The rules run in a fixed order over one Substituter, and each sees the
 * groups as the earlier ones left them. The template is copied at the first replacement, so a
 * record that needs none costs no copy.
 */
#include "engine/format/Substitutions.h"

#include "bibstyle/GroupEditing.h"
#include "foundation/record/QMRecord.h"
#include "foundation/text/TextPieces.h"

using namespace Orvane;

namespace Engine {
namespace {

// Refers to the template and the record without owning them, so both must outlive it.
class Substituter {
public:
    Substituter(const Groups& groups, const QMRecord& record) : m_original(groups), m_record(record) {}

    std::optional<Groups> take() { return std::move(m_changed); }
    std::wstring_view text(int fieldId) const
    {
        return Common::Trim(m_record.GetField(MapField::QMtoGlobal(fieldId)).text());
    }
    bool prints(int fieldId) const { return FindGroup(m_changed ? *m_changed : m_original, fieldId); }
    // A field that the template doesn't print isn't lacking, however empty the record's is.
    bool lacks(int fieldId) const { return prints(fieldId) && text(fieldId).empty(); }

    // The replacement takes the place of the first group of these fields. Their other groups go, and so do
    // those that would now print a field twice.
    void replace(std::initializer_list<int> fieldIds, const Groups& replacement)
    {
        Groups result;
        bool placed = false;
        for (const GroupRec& group : m_changed ? *m_changed : m_original) {
            // Replacing Volume in "Title, Volume, Year, Doi" by a Doi group gives "Title, Doi,
            // Year". Groups of plain text have the id None and stay, even if the replacement has
            // such a group too.
            if (std::ranges::find(fieldIds, group.fieldId) != fieldIds.end()) {
                if (!std::exchange(placed, true))
                    result.insert(result.end(), replacement.begin(), replacement.end());
            } else if (group.fieldId == LocalField::None || !FindGroup(replacement, group.fieldId)) {
                result.push_back(group);
            }
        }
        // Assigned after the loop, which may be reading the old m_changed.
        m_changed = std::move(result);
    }

private:
    const Groups& m_original;
    const QMRecord& m_record;
    std::optional<Groups> m_changed;
};

void mergeEditorAndTranslator(Substituter& groups, Groups replacement)
{
    const std::wstring_view translators = groups.text(LocalField::Translator);
    for (const int editor : {LocalField::Editor, LocalField::BookEditor}) {
        // Without the test for empty translators, a record with neither editors nor translators
        // would count as a match.
        if (translators.empty() || groups.text(editor) != translators || !groups.prints(editor))
            continue;
        // The rule is written for one kind of editor, and serves the other too.
        for (GroupRec& group : replacement) {
            // The replacement came by value, so the style's own rule is not altered.
            if (group.fieldId == LocalField::Editor || group.fieldId == LocalField::BookEditor)
                group.fieldId = editor;
        }
        groups.replace({editor, LocalField::Translator}, replacement);
        return;
    }
}

} // namespace

std::optional<Groups> Substituted(const Groups& original, const FieldSubstitutions& rules,
                                  const QMRecord& record)
{
    Substituter groups(original, record);
    // Both fields must be printed and empty, but only the volume's group gives way. If the new
    // groups print a DOI that the record lacks, the DOI rule below can replace that in turn.
    if (rules.volumePagesEnabled && groups.lacks(LocalField::Volume) && groups.lacks(LocalField::Pages))
        groups.replace({LocalField::Volume}, rules.volumePagesGroups);
    if (rules.pmcidEnabled && groups.lacks(LocalField::Pmcid))
        groups.replace({LocalField::Pmcid}, rules.pmcidGroups);
    if (rules.doiEnabled && groups.lacks(LocalField::Doi))
        groups.replace({LocalField::Doi}, rules.doiGroups);
    // With an empty rule the replacement would just delete the editor and translator groups.
    if (rules.editorTranslatorEnabled && !rules.editorTranslatorGroups.empty())
        mergeEditorAndTranslator(groups, rules.editorTranslatorGroups);
    return groups.take();
}

} // namespace Engine
