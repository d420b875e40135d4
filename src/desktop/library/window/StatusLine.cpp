#include "desktop/library/window/StatusLine.h"

#include "desktop/library/window/QMLibraryWindow.h"
#include "desktop/library/window/QMStatusView.h"
#include "desktop/shell/groups/GroupMessages.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/LibraryMessages.h"
#include "desktop/shell/library/StatusProgress.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "foundation/text/QtText.h"

#include <QStatusBar>

StatusLine::StatusLine(ILibraryWindow& library, QMLibraryWindow& window)
    : CGeneralController(library), m_library(library), m_window(window)
{
    // Later, when the list and the groups have both heard of a change.
    const auto schedule = [this](auto&&...) { m_update.start(); };
    m_update.setSingleShot(true);
    connect(&m_update, &QTimer::timeout, this, &StatusLine::update);
    connect(&library, &ILibraryWindow::selectionChanged, this, [schedule] { schedule(); });
    messages().Listen<GroupStatusChanged>(this, schedule);
    messages().Listen<ActiveGroupChanged>(this, schedule);
    messages().Listen<LibraryReadOnlyChanged>(this, schedule);
    schedule();

    auto* statusView = new QMStatusView(&window);
    window.statusBar()->addPermanentWidget(statusView);
    messages().Listen<StatusProgress>(
        statusView, [statusView](StatusProgress& progress) { statusView->follow(progress); });
}

void StatusLine::update()
{
    if (!m_window.isVisible())
        return;
    const auto* groups = m_library.providers().find<ILibraryGroups>();
    QStringList notes;
    if (m_library.selectedCount() > 1)
        notes << qLocalString("%@ selected", countText(m_library.selectedCount()));
    if (m_library.IsReadOnly())
        notes << qLocalString("Read-only");
    m_window.setStatus(groups ? ToQString(groups->GetStatusMessage()) : QString(), notes.join("  ·  "));
}
