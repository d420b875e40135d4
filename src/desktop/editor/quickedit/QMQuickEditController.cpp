/*
 * Keeps the edited record in step with the list's selection. A new selection is noted in
 * m_selected first, and followSelection then saves, clears or loads as needed. It also runs when
 * the pane appears and after a save, so a selection that couldn't be followed at once is caught up
 * with later.
 */
#include "desktop/editor/quickedit/QMQuickEditController.h"

#include "desktop/editor/quickedit/QMQuickEditContainer.h"
#include "desktop/shell/commands/DocumentCommands.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/failure/FailureReporter.h"
#include "foundation/failure/StatusError.h"
#include "widgets/commands/CommandTarget.h"

QMQuickEditController::QMQuickEditController(ILibraryWindow& library)
    : ReferenceEditor(library), m_pane(new QMQuickEditContainer(edited(), table()))
{
    CommandTarget::of(&library).handle(kSave, [this] { onSave(); }, [this] { return canSave(); });
    // With edits pending, followSelection would ask whether to save them, which merely showing the
    // pane must not do.
    const auto catchUp = [this] {
        if (!edited().recordChanged())
            followSelection();
    };
    connect(m_pane, &QMQuickEditContainer::shown, this, catchUp);
    // The selection may have moved on meanwhile.
    connect(&edited(), &EditedRecord::saved, this, catchUp, Qt::QueuedConnection);
    library.setPane(Pane::QuickEdit, m_pane);
}

QMQuickEditController::~QMQuickEditController()
{
    // If the library's window has deleted the pane already, the QPointer is null and this does
    // nothing.
    delete m_pane;
}

void QMQuickEditController::setRecordInfo(const RecordId& id)
{
    m_selected = id;
    followSelection();
}

bool QMQuickEditController::loadIfSelected(const RecordId& id)
{
    // A failed load throws to the caller here, whereas followSelection catches it.
    if (id && id == m_selected && id != refID() && !edited().recordChanged())
        edited().load(id);
    return id && id == refID();
}

bool QMQuickEditController::isShowing() const
{
    return m_pane->isVisible();
}

void QMQuickEditController::onSave()
{
    if (save(SavePrompt::None) == SaveResult::Refused && !edited().isInTrash())
        edited().revert();
}

void QMQuickEditController::followSelection()
{
    // Saving can change the selection. It is followed when that is over.
    if (isSaving() || m_selected == refID() || !saveIfChanged(SavePrompt::SaveOrDiscard))
        return;
    // While the pane is hidden the record is given up; the shown signal loads it later from
    // m_selected.
    if (!m_selected || !isShowing())
        return edited().clear();
    try {
        edited().load(m_selected);
    } catch (const StatusError& error) {
        // Stepping through the list is no time for alerts; opening the reference tells what is wrong.
        FailureReporter::shared().clearError(static_cast<int>(error.status()));
        edited().clear();
    }
}
