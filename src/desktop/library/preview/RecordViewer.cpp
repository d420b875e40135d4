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

RecordViewer::RecordViewer(ILibraryWindow& library, QMPreviewView& preview, QWidget& rows)
    : CGeneralController(library), m_library(library), m_preview(preview), m_rows(rows)
{
    m_refresh.setSingleShot(true);
    connect(&m_refresh, &QTimer::timeout, this, [this] { m_preview.showRecord(m_viewed); });
    m_shown.setSingleShot(true);
    connect(&m_shown, &QTimer::timeout, this, [this] { followSelectionNow(true); });
    m_quickEdit.setSingleShot(true);
    connect(&m_quickEdit, &QTimer::timeout, this,
            [this] { RunReportingFailures([this] { followInQuickEdit(); }); });
    const ContentFiles& styles = ContentManagerFactory::shared().files(ContentKind::Style);
    connect(&styles, &ContentFiles::currentItemChanged, this, &RecordViewer::refreshPreview);
    connect(&styles, &ContentFiles::filesChanged, this, &RecordViewer::refreshPreview);

    m_preview.showRecord({});
    // Quick Edit is there only when the features have attached. The rows show first: the preview and Quick
    // Edit follow the selection once they have been painted, or at once in a window that isn't shown, and a
    // selection that the user makes meanwhile as it is made.
    messages().Listen<LibraryOpened>(this, [this](const LibraryOpened&) {
        m_isOpen = true;
        connect(&m_library, &ILibraryWindow::selectionChanged, this, [this] {
            if (!std::exchange(m_skipsSelection, false))
                followSelectionNow();
        });
        if (m_rows.isVisible())
            m_rows.installEventFilter(this);
        else
            followSelectionNow();
    });
    messages().Listen<LibraryClosing>(this, [this](const LibraryClosing&) {
        m_isOpen = false;
        m_skipsSelection = false;
        m_rows.removeEventFilter(this);
        m_shown.stop();
        m_quickEdit.stop();
        disconnect(&m_library, nullptr, this, nullptr);
        m_viewed = {};
    });
}

void RecordViewer::followOncePainted()
{
    if (!m_isOpen || !m_rows.isVisible())
        return;
    m_skipsSelection = true;
    m_rows.installEventFilter(this);
}

bool RecordViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_rows && event->type() == QEvent::Paint) {
        m_skipsSelection = false;
        m_rows.removeEventFilter(this);
        // Once the window has shown them, and the other events of the window system are served.
        m_shown.start(0);
    }
    return false;
}

void RecordViewer::followSelectionNow(bool quickEditLater)
{
    if (m_isOpen)
        RunReportingFailures([this, quickEditLater] { followSelection(quickEditLater); });
}

// At a million references the first preview and Quick Edit after an opening took 11 to 45 ms together, in
// the turn that began the groups' first search.
void RecordViewer::followSelection(bool quickEditLater)
{
    if (m_library.viewedRecord() == m_viewed)
        return;
    m_viewed = m_library.viewedRecord();
    m_preview.showRecord(m_viewed);
    if (quickEditLater)
        m_quickEdit.start(0);
    else
        followInQuickEdit();
    if (m_viewed && Common::Preferences::bReadIfOpenInLibWindowPanes && !m_library.IsTableViewReadOnly())
        markRead();
}

void RecordViewer::followInQuickEdit()
{
    m_quickEdit.stop();
    if (auto* editors = m_library.providers().find<IReferenceEditors>())
        editors->setQuickEditRecord(m_viewed);
}

// The user has not asked for this, so a failure is not worth an alert.
void RecordViewer::markRead()
{
    if (!ReferenceRow::load({&m_viewed, 1}, {}).front().isRead) {
        (void)GetDatabaseExtension()->SetField(*GetDatabaseService()->CreateRecordList({&m_viewed, 1}),
                                               Field::ReadStatus, kRead, nullptr);
    }
}
