/*
 * Edits attachments as field text, without writing the record: an edit method takes an Edit, runs
 * a LinkEditor over its text and hands back the new text for the caller to store. The edits all
 * pass through edited, which also notes in m_doubts the files that were made or taken out.
 * UpdateFiles, given the old and the new text, then settles those files and drops the notes.
 * FileChanged stands apart: it tells sync and the extensions that the content behind a link is
 * different.
 */
#include "engine/store/api/PdfCollection.h"

#include "engine/core/Guard.h"
#include "engine/store/SyncTracker.h"
#include "engine/store/Transaction.h"
#include "engine/store/files/FileUse.h"
#include "engine/store/files/LinkEditor.h"

using namespace Quillmark;

namespace Engine {

std::vector<IPdfCollection::LinkInfo> PdfCollection::GetLinks(std::string_view fieldText) const
{
    std::vector<LinkInfo> links;
    // The last value tells whether the link has a stored name, the same test by which edited notes
    // a link and FileChanged tells sync of a file.
    for (const FileLink& link : FileLink::AllIn(Field::FileAttachments, fieldText))
        links.push_back({link.text, m_library->dataFolder().fileOf(link).utf8(), !link.storedName().empty()});
    return links;
}

int PdfCollection::GetLinkLimit() const
{
    return LinkEditor::kLinkLimit;
}

int PdfCollection::GetMaxNameLength() const
{
    return DataFolder::kMaxNameLength;
}

Status PdfCollection::AddLink(const Source& source, bool relative, const RenameOptions& options,
                              const FieldTexts& record, Edit& edit)
{
    // It writes a new file and nothing else, which a transaction under way doesn't mind.
    const auto add = [&](LinkEditor& links) { links.add(source, relative, FileNaming(options), record); };
    return Guard([&] {
        m_library->requireChangeable(true);
        edited(edit, add);
    });
}

Status PdfCollection::DeleteLink(int index, Edit& edit)
{
    return change(edit, [&](LinkEditor& links) { links.remove(index); });
}

Status PdfCollection::MakeRelative(const FieldTexts& record, Edit& edit, LinkCounts& counts)
{
    return change(edit, [&](LinkEditor& links) { links.makeRelative(FileNaming({}), record, counts); });
}

Status PdfCollection::RenameLink(int index, std::string_view name, Edit& edit)
{
    return change(edit, [&](LinkEditor& links) { links.rename(index, name); });
}

Status PdfCollection::RenameLinks(std::span<const int> indexes, const RenameOptions& options,
                                  const FieldTexts& record, Edit& edit, LinkCounts& counts)
{
    return change(edit, [&](LinkEditor& links) {
        links.renameAfterFields(indexes, FileNaming(options), record, counts);
    });
}

Status PdfCollection::UpdateFiles(std::string_view oldText, std::string_view newText)
{
    const Status status = Guard([&] {
        // Equal texts succeed even in a library that can't be changed. The return leaves only the
        // lambda, so the doubts are dropped in this case too.
        if (oldText == newText)
            return;
        m_library->requireChangeable();
        ReleaseFiles(*m_library, Field::FileAttachments, oldText, newText);
    });
    // Settled even where a file couldn't be removed, which only takes up room.
    m_doubts.reset();
    return status;
}

Status PdfCollection::FileChanged(int record, std::string_view link)
{
    return Guard([&] {
        m_library->requireChangeable();
        const FileLink file{Field::FileAttachments, std::string(link)};
        // A link that the record doesn't hold, or no longer holds, is no error: the call succeeds
        // without opening a transaction.
        if (!m_library->sql().integer("SELECT 1 FROM record_link WHERE record = ? AND field = ? AND link = ?",
                                      record, file.field, file.text))
            return;
        Transaction transaction(*m_library);
        // The reference goes up too, so that the other libraries take in its new file.
        if (!file.storedName().empty()) {
            m_library->sync().changed(transaction, {SyncItemType::File, record, file.identity()},
                                      SyncAction::Content);
            m_library->sync().changed(transaction, {SyncItemType::Reference, record}, SyncAction::Files);
        }
        // The extensions hear of links without a stored name as well, and before the commit, so
        // that what they write through the transaction is stored together with the sync entries.
        for (const auto& extension : m_library->extensions())
            extension->onFileChanged(transaction, record, file.text);
        transaction.commit();
    });
}

Status PdfCollection::change(Edit& edit, const std::function<void(LinkEditor&)>& action)
{
    return Guard([&] {
        m_library->requireChangeable();
        edited(edit, action);
    });
}

void PdfCollection::edited(Edit& edit, const std::function<void(LinkEditor&)>& action)
{
    // The editor notes links through the callback as it works, so those noted before an action
    // throws stay in m_doubts.
    LinkEditor links(m_library->dataFolder(), edit.fieldText, [this](const FileLink& link) { note(link); });
    action(links);
    // What the edit takes out is given up once it is stored.
    const auto kept = FileLink::AllIn(Field::FileAttachments, links.fieldText());
    // If the text held a and b and now holds b and c, a is noted here, provided that it has a
    // stored name.
    for (const FileLink& link : FileLink::AllIn(Field::FileAttachments, edit.fieldText)) {
        if (!link.storedName().empty() && std::ranges::find(kept, link) == kept.end())
            note(link);
    }
    // The added links build up over a series of edits: when one edit adds a and the next adds b,
    // the Edit ends up naming both.
    std::vector<FileLink> added = FileLink::AllIn(Field::FileAttachments, edit.addedLinks);
    std::ranges::copy(links.added(), std::back_inserter(added));
    // Assigned last, since the old text is needed for the comparison above and an action that
    // throws must leave the caller's Edit as it was.
    edit = {links.fieldText(), FileLink::FieldText(added)};
}

void PdfCollection::note(const FileLink& link)
{
    // Made at the first note, so a handle used only for reading has none.
    if (!m_doubts)
        m_doubts.emplace(*m_library);
    m_doubts->note(link);
}

} // namespace Engine
