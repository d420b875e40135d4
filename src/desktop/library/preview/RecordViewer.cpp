#include "desktop/library/preview/RecordViewer.h"

#include "desktop/content/ContentManagerFactory.h"
#include "desktop/library/list/ReferenceRow.h"
#include "desktop/library/preview/QMPreviewView.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/shell/library/LibraryMessages.h"
#include "foundation/failure/StatusError.h"
#include "foundation/prefs/Preferences.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"

RecordViewer::RecordViewer(ILibraryWindow& library, QMPreviewView& preview)
    : CGeneralController(library), m_library(library), m_preview(preview)
{
    m_refresh.setSingleShot(true);
    connect(&m_refresh, &QTimer::timeout, this, [this] { m_preview.showRecord(m_viewed); });
    const ContentFiles& styles = ContentManagerFactory::shared().files(ContentKind::Style);
    connect(&styles, &ContentFiles::currentItemChanged, this, &RecordViewer::refreshPreview);
    connect(&styles, &ContentFiles::filesChanged, this, &RecordViewer::refreshPreview);

    m_preview.showRecord({});
    // Quick Edit is there only when the features have attached.
    messages().Listen<LibraryOpened>(this, [this](const LibraryOpened&) {
        connect(&m_library, &ILibraryWindow::selectionChanged, this,
                [this] { RunReportingFailures([this] { followSelection(); }); });
        followSelection();
    });
    messages().Listen<LibraryClosing>(this, [this](const LibraryClosing&) {
        disconnect(&m_library, nullptr, this, nullptr);
        m_viewed = {};
    });
}

void RecordViewer::followSelection()
{
    if (m_library.viewedRecord() == m_viewed)
        return;
    m_viewed = m_library.viewedRecord();
    m_preview.showRecord(m_viewed);
    if (auto* editors = m_library.providers().find<IReferenceEditors>())
        editors->setQuickEditRecord(m_viewed);
    if (m_viewed && Common::Preferences::bReadIfOpenInLibWindowPanes && !m_library.IsTableViewReadOnly())
        markRead();
}

// The user has not asked for this, so a failure is not worth an alert.
void RecordViewer::markRead()
{
    if (!ReferenceRow::load({&m_viewed, 1}, {}).front().isRead) {
        (void)GetDatabaseExtension()->SetField(*GetDatabaseService()->CreateRecordList({&m_viewed, 1}),
                                               Field::ReadStatus, kRead, nullptr);
    }
}
