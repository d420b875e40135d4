/*
 * Holds a flat working copy of a document's citations and writes the edits back field by field.
 * reread fills it, and an entry's group is the index of its field in m_fields. The edits leave
 * m_fields alone, so that index holds until the next reread. They rely on the entries of a group
 * lying side by side, and they keep the group's text on its first entry.
 */
#include "addin/dialogs/citations/EditedCitations.h"

#include "addin/document/Fields.h"
#include "addin/document/Guards.h"
#include "addin/document/WordApp.h"
#include "addin/messages/InkMessageBox.h"
#include "foundation/text/TextPieces.h"

namespace {

enum class Text { EmbeddedLibrary = 25040 };

// Leaves library and recordKey empty for a note or a citation without a record. A record whose
// keys can't be read gets the embedded label but no key. The label gives way to a library's name
// only when that library is known and holds the record.
void GetEmbeddedLibraryInfo(const WT::LibraryKeyMap& libraries, EditedCitation& entry)
{
    if (entry.isNote() || entry.citation.RecordXML.empty())
        return;
    entry.library = LoadString(Text::EmbeddedLibrary);
    const WT::RecordKeys keys = WT::RecordKeysOf(entry.citation.RecordXML);
    if (keys.empty())
        return;
    const auto desktopKey = std::ranges::find(keys, "QM", &WT::RecordKey::app);
    const WT::RecordKey& key = desktopKey == keys.end() ? keys.front() : *desktopKey;
    // Record numbers repeat between libraries, so the database's id is part of the key: record 12
    // of database abc becomes 12|abc.
    entry.recordKey = Common::UTF8ToWide(key.id + "|" + key.dbId);
    const auto library = libraries.find(key.dbId);
    if (library != libraries.end() &&
        library->second.recordIds.contains(static_cast<int>(Common::ParseInteger(key.id).value_or(0))))
        entry.library = Common::UTF8ToWide(library->second.name);
}

} // namespace

EditedCitations::EditedCitations(WT::DocumentPtr document) : m_document(std::move(document))
{
    reread();
}

void EditedCitations::reread()
{
    // Taken before the citations are read, so that a change during the reading makes the copy
    // count as outdated.
    m_revision = m_document->GetWordDocument()->Revision();
    m_fields = m_document->GetCitations();
    m_entries.clear();
    for (int group = 0; group < std::ssize(m_fields); ++group) {
        for (const WT::Citation& citation : m_fields[group]->GetData())
            m_entries.push_back(makeEntry(citation, group));
    }
    UpdateCitedCounts();
}

bool EditedCitations::isOutdated() const
{
    return m_revision != m_document->GetWordDocument()->Revision();
}

EditedCitation EditedCitations::makeEntry(WT::Citation citation, int group)
{
    EditedCitation entry{.citation = std::move(citation), .group = group};
    GetEmbeddedLibraryInfo(m_document->settings().libraryKeyMap.Get(), entry);
    return entry;
}

void EditedCitations::UpdateCitedCounts()
{
    std::map<std::wstring, int> counts;
    for (const EditedCitation& entry : m_entries)
        ++counts[entry.recordKey];
    // Entries without a key can't be matched with each other: the keys A, A and none give the
    // counts 2, 2 and 1.
    for (EditedCitation& entry : m_entries)
        entry.citedCount = entry.recordKey.empty() ? 1 : counts[entry.recordKey];
}

int EditedCitations::entryAtSelection() const
{
    const Word::RangePtr selection = m_document->GetSelection()->Range();
    for (int index = 0; index < size(); ++index) {
        if (!IsFirstInGroup(index))
            continue;
        const Word::RangePtr field = MakeFieldRange(fieldOf(index)->GetField());
        // Tested both ways, as the cursor may stand inside the field or the selection may enclose
        // it.
        if (selection->InRange(field) || field->InRange(selection))
            return index;
    }
    return 0;
}

int EditedCitations::CountInGroup(int index) const
{
    return static_cast<int>(std::ranges::count(m_entries, m_entries.at(index).group, &EditedCitation::group));
}

bool EditedCitations::IsFirstInGroup(int index) const
{
    // Works because groups are contiguous: in the groups 0, 0, 1 the entries 0 and 2 are first.
    return index == 0 || m_entries.at(index - 1).group != m_entries.at(index).group;
}

bool EditedCitations::IsLastInGroup(int index) const
{
    return index + 1 >= size() || IsFirstInGroup(index + 1);
}

EditedCitations::Totals EditedCitations::totals() const
{
    std::set<int> groups;
    std::set<std::wstring> records;
    for (const EditedCitation& entry : m_entries) {
        groups.insert(entry.group);
        records.insert(entry.recordKey);
    }
    return {static_cast<int>(groups.size()), size(), static_cast<int>(records.size())};
}

void EditedCitations::swapWithNext(int index)
{
    std::swap(m_entries.at(index), m_entries.at(index + 1));
    // The formatted text belongs to the position and not to the citation, so it is swapped back.
    // Both entries must be of one group, or the groups would no longer be contiguous.
    std::swap(citation(index).DisplayText, citation(index + 1).DisplayText);
}

void EditedCitations::insertAfter(int index, const std::vector<WT::Citation>& citations)
{
    const int group = m_entries.at(index).group;
    for (const WT::Citation& citation : citations)
        m_entries.insert(m_entries.begin() + ++index, makeEntry(citation, group));
    UpdateCitedCounts();
}

void EditedCitations::replace(int index, const std::vector<WT::Citation>& citations)
{
    // Inserting comes first because the new entries take their group from the old one, and remove
    // can then hand the group's text on to the first of them.
    insertAfter(index, citations);
    remove(index);
}

void EditedCitations::remove(int index)
{
    // The next entry becomes the first of the group and inherits its text. After the last entry
    // comes another group, whose text must stay as it is.
    if (!IsLastInGroup(index) && !citation(index).DisplayText.empty())
        citation(index + 1).DisplayText = citation(index).DisplayText;
    m_entries.erase(m_entries.begin() + index);
    UpdateCitedCounts();
}

bool EditedCitations::ApplyEditCitations()
{
    std::vector<std::vector<WT::Citation>> groups(m_fields.size());
    for (const EditedCitation& entry : m_entries)
        groups[entry.group].push_back(entry.citation);

    const WT::stEdit edit(*m_document, WT::UndoName::EditCitations);
    bool changed = false;
    for (std::size_t group = 0; group < groups.size(); ++group) {
        const WT::CitationPtr& field = m_fields[group];
        // A field that is gone from the document is passed over before its data is asked for, and
        // an unchanged one isn't rewritten.
        if (!gWordApp->IsObjectValid(field->GetField()) || field->GetData() == groups[group])
            continue;
        // No entry named this group any more, so its list stayed empty.
        if (groups[group].empty())
            field->Delete();
        else
            field->Update(std::nullopt, std::move(groups[group]));
        changed = true;
    }
    return changed;
}
