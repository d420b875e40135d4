/*
 * Keeps the id of the reference the library window views and hands its data to the PDF pane.
 * Selection signals and record notifications both end in follow(), which fetches the id anew and
 * then tells the pane; the pane comes back through record() and currentPDFField(). Edits of the
 * attachments are passed to Quick Edit and never written here.
 */
#include "desktop/pdf/LibraryPdfSource.h"

#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/editing/ReferenceCommands.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/failure/FailureReporter.h"
#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IDatabaseService.h"
#include "widgets/commands/CommandRouter.h"

#include <QWidget>

LibraryPdfSource::LibraryPdfSource(ILibraryWindow& library) : QObject(&library), m_library(library)
{
    connect(&library, &ILibraryWindow::selectionChanged, this, [this] { follow(); });
    if (const auto database = library.getUserDatabase())
        Common::CDatabaseNotificationHelper::RegisterClient(database.get(), this);
}

LibraryPdfSource::~LibraryPdfSource() = default;

void LibraryPdfSource::setPane(IPdfPane& pane)
{
    m_pane = &pane;
    follow(); // the window opens with a reference selected
}

bool LibraryPdfSource::isInTrash() const
{
    CBasePtr<OVServices::IDatabase> database;
    return m_id && GetDatabaseService()->GetDatabase(m_id, database) == Status::Ok && database->IsTrash();
}

QMRecord LibraryPdfSource::record() const
{
    if (!m_id)
        return {};
    // An open editor comes before the database, because its record holds edits that aren't saved
    // yet.
    if (auto* editors = m_library.providers().find<IReferenceEditors>()) {
        if (IReferenceEditor* editor = editors->getOpenEditor(m_id))
            return editor->record();
    }
    QMRecord record;
    try {
        LoadXML(m_id, record);
    } catch (const StatusError& error) {
        // The reference has gone meanwhile; the selection follows soon.
        FailureReporter::shared().clearError(static_cast<int>(error.status()));
    }
    return record;
}

void LibraryPdfSource::attachPDF(QWidget*)
{
    auto* editors = m_library.providers().find<IReferenceEditors>();
    if (IReferenceEditor* editor = editors ? editors->getQuickEditControllerForRecord(m_id) : nullptr) {
        m_library.revealPane(Pane::QuickEdit);
        CommandRouter::shared().run(kAttachFile.id, editor->recordView());
    }
}

void LibraryPdfSource::removePDF(int linkIndex)
{
    // Quick Edit takes the edit, and shows it, so that the user saves it or gives it up.
    auto* editors = m_library.providers().find<IReferenceEditors>();
    if (IReferenceEditor* editor = editors ? editors->getQuickEditControllerForRecord(m_id) : nullptr)
        editor->doRemovePdfLink(linkIndex);
}

std::optional<CStyledString> LibraryPdfSource::currentPDFField() const
{
    // No reference gives nullopt, while a reference without attachments still gives the field as
    // it is, so callers can tell the two apart.
    if (!m_id)
        return std::nullopt;
    return record().GetField(Field::FileAttachments);
}

void LibraryPdfSource::OnRecordsChanged(const OVServices::RecordChanges& changes)
{
    // The answer is queued, so follow() doesn't run inside the library's notification; Qt also
    // drops the call when this object is destroyed first.
    if (m_id && (std::ranges::find(changes.changed, m_id) != changes.changed.end() ||
                 std::ranges::find(changes.deleted, m_id) != changes.deleted.end()))
        QMetaObject::invokeMethod(this, [this] { follow(); }, Qt::QueuedConnection);
}

void LibraryPdfSource::follow()
{
    // The id is set before the pane is told, as the pane asks this object for the data. Until
    // setPane there is no pane to tell.
    m_id = m_library.viewedRecord();
    if (m_pane)
        m_pane->sourceChanged();
}
