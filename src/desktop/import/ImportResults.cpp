/*
 * Collects the records and duplicate counts of one import over its files and then shows them
 * together. Imported records become a group in the library, diverted duplicates a group in the
 * window of their own library, and a message gives the counts. Whatever is to be shown must be
 * added before display is called. Failures aren't collected: they are reported as they happen.
 */
#include "desktop/import/ImportResults.h"

#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"

using Quillmark::DuplicateHandling;

namespace {

// The group keeps what was selected of its records, and new records never were: its first row is
// selected, as a library's is when it opens, so that the preview shows a reference.
void displayAsGroup(ILibraryWindow& library, const OVServices::IRecordList& records)
{
    auto* groups = library.providers().find<ILibraryGroups>();
    if (!groups || records.GetCount() == 0 || !groups->postAutoGroup(GroupKind::ImportedReferences, records))
        return;
    if (const auto shown = library.currentRecordList(); library.selectedCount() == 0 && shown->GetCount() > 0)
        library.selectRecords(*shown->CopyRange(0, 1));
}

} // namespace

ImportResults::ImportResults(ILibraryWindow& library)
    : m_library(library),
      m_imported(GetDatabaseService()->CreateRecordList()),
      m_duplicates(GetDatabaseService()->CreateRecordList())
{
}

void ImportResults::add(const Quillmark::IImportExtension::Result& result)
{
    FailOnError(m_imported->AddRecords(*result.imported));
    // Counts add up over the files: 3 duplicates and then 2 make 5. They grow even when a result
    // has no list of its duplicates.
    m_duplicateCount += result.duplicateCount;
    if (result.duplicates) {
        FailOnError(m_duplicates->AddRecords(*result.duplicates));
        // The latest library replaces the one before, so the duplicates of one import are expected
        // to share a library.
        m_duplicatesLibrary = result.duplicatesLibrary;
    }
}

void ImportResults::addMatched(const RecordId& id)
{
    // The reference counts as imported, so it is in the group and in the number the user is told.
    FailOnError(m_imported->AddRecord(id));
}

void ImportResults::display(DuplicateHandling duplicates)
{
    displayAsGroup(m_library, *m_imported);
    // Without duplicates the group alone tells the result, and no message appears.
    if (m_duplicateCount == 0)
        return;
    // `other` also chooses the message: with it the text names the duplicates library, without it
    // the text is the one for discarded duplicates.
    ILibraryWindow* other = duplicates == DuplicateHandling::Divert ? openDuplicatesLibrary() : nullptr;
    if (other)
        displayAsGroup(*other, *m_duplicates);
    else if (duplicates == DuplicateHandling::Divert)
        return; // The user has been told why it doesn't open.
    PresentAlert({.kind = Alert::Kind::Information,
                  .text = wLocalString(other ? "IDS_IMPORT_DUPES" : "IDS_IMPORT_DISCARD",
                                       countText(m_imported->GetCount()), m_library.displayName(),
                                       countText(m_duplicateCount), other ? other->displayName() : QString()),
                  .parent = (other ? *other : m_library).window()});
}

void ImportResults::reportFailure(const CPath& file, Status status, const std::wstring& reason) const
{
    if (status == Status::Cancelled)
        return;
    // A reason given by the caller goes before the general text for the status.
    PresentError(wLocalString("IDS_IMPORT_FAILED", file.copy_unicode_item(CPath::item_name)) + L"\n\n" +
                     (reason.empty() ? OVServices::StatusMessage(status) : reason),
                 m_library.window());
}

ILibraryWindow* ImportResults::openDuplicatesLibrary()
{
    QMDocumentController& documents = QMDocumentController::shared();
    // Read before the database may be closed, as the path is needed afterwards to open the window.
    // The library must have been set by add.
    const CPath path = m_duplicatesLibrary->GetPath();
    // A window opens its library itself; the ids of the records stay the same.
    if (!documents.documentForDatabase(m_duplicatesLibrary->GetKey()))
        FailOnError(m_duplicatesLibrary->Close());
    // Null tells display to stop without its message of counts.
    return documents.openLibrary(path);
}
