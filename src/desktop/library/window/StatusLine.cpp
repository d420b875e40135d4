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

#include <QEvent>
#include <QStatusBar>

StatusLine::StatusLine(ILibraryWindow& library, QMLibraryWindow& window)
    : CGeneralController(library), m_library(library), m_window(window)
{
    // At once, as the list and the groups tell of a change that both have heard: the counts are drawn with
    // the list that they count, and a script that changed it is answered after them.
    const auto follow = [this](auto&&...) { update(); };
    connect(&library, &ILibraryWindow::selectionChanged, this, [follow] { follow(); });
    messages().Listen<GroupStatusChanged>(this, follow);
    messages().Listen<ActiveGroupChanged>(this, follow);
    messages().Listen<LibraryReadOnlyChanged>(this, follow);
    window.installEventFilter(this); // A hidden window counts nothing until it shows.

    auto* statusView = new QMStatusView(&window);
    window.statusBar()->addPermanentWidget(statusView);
    messages().Listen<StatusProgress>(
        statusView, [statusView](StatusProgress& progress) { statusView->follow(progress); });
}

bool StatusLine::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Show)
        update();
    return false;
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
