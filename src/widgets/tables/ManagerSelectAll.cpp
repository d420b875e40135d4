/*
 * Makes the table's Select All command a toggle, whose action and title both follow
 * allRowsSelected.
 */
#include "widgets/tables/ManagerSelectAll.h"

#include "foundation/strings/LocalString.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/commands/EditCommands.h"

ManagerSelectAll::ManagerSelectAll(QWidget* parent) : QMKeyFriendlyTable(parent)
{
    CommandTarget::of(this).handle(
        kEditSelectAll, [this] { allRowsSelected() ? clearSelection() : selectAll(); },
        [this](CommandState& state) {
            state.enabled = model() && model()->rowCount() > 0;
            // An empty list counts as all selected, so the title changes only while there are rows
            // to unselect.
            if (state.enabled && allRowsSelected())
                state.title = qLocalString("Unselect &All");
        });
}

bool ManagerSelectAll::allRowsSelected() const
{
    return !model() || selectionModel()->selectedRows().size() == model()->rowCount();
}
