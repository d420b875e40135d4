/*
 * Stores read status and rating from the reference list in the database. A click handed over by
 * the view and a command of the library window both end in onRecordsChangedInGrid, the click with
 * the records of one row, the command with the selected ones. Whether a command is enabled depends
 * on the window's count of selected rows and on the row that the view reports.
 */
#include "desktop/library/list/ReadAndRatingEdits.h"

#include "desktop/library/LibraryCommands.h"
#include "desktop/library/list/QMLibraryView.h"
#include "desktop/shell/editing/ReferenceCommands.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/failure/StatusError.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/progress/ProgressCallback.h"
#include "widgets/rating/Stars.h"

namespace {

std::string ratingText(int stars)
{
    return Common::ToUTF8(Stars::ToText(stars));
}

Status setField(const OVServices::IRecordList& records, Field field, std::string_view value)
{
    return GetDatabaseExtension()->SetField(records, field, value, Quillmark::CreateProgressCallback().get());
}

void onRecordsChangedInGrid(const OVServices::IRecordList& records, Field field, std::string_view value)
{
    // setField must stay the first operand: it has to run for every field, while the rest only
    // decides whether a new rating also marks the records as read.
    if (ReportOnError(setField(records, field, value)) && field == Field::Rating &&
        Common::Preferences::bReadIfRatingIsChanged)
        ReportOnError(setField(records, Field::ReadStatus, kRead));
}

} // namespace

ReadAndRatingEdits::ReadAndRatingEdits(ILibraryWindow& library, QMLibraryView& view)
    : CGeneralController(library), m_library(library), m_view(view)
{
    // The view calls this before its own handling of a press, and the binding holds a bare pointer
    // to this object.
    view.setClickHandler(std::bind_front(&ReadAndRatingEdits::handleMouseEventInGrid, this));

    CommandTarget& commands = CommandTarget::of(&library);
    for (const bool read : {true, false}) {
        commands.handle(
            read ? kMarkAsRead : kMarkAsUnread,
            [this, read] { setSelected(Field::ReadStatus, read ? kRead : kUnread); },
            [this, read] {
                // With one read row selected, only kMarkAsUnread is enabled. With several rows
                // there is no single state to compare, so both commands are.
                const ReferenceRow* row = onlySelectedRow();
                return canChangeSelected() && (!row || row->isRead != read);
            });
    }
    for (int stars = 0; stars <= Stars::kMax; ++stars) {
        commands.handle(
            kRate[stars], [this, stars] { setSelected(Field::Rating, ratingText(stars)); },
            [this, stars](CommandState& state) {
                const ReferenceRow* row = onlySelectedRow();
                state.enabled = canChangeSelected();
                state.checked = row && Stars::FromText(row->rating) == stars;
            });
    }
}

bool ReadAndRatingEdits::handleMouseEventInGrid(int row, Field field, int x)
{
    const ReferenceRow& shown = m_view.rows().row(row);
    const bool readOnly = m_library.IsTableViewReadOnly();
    const auto store = [&](std::string_view value) {
        onRecordsChangedInGrid(*m_view.rows().records()->CopyRange(row, 1), field, value);
    };

    if (field == Field::ReadStatus) {
        if (!readOnly)
            store(shown.isRead ? kUnread : kRead);
        // Used up even when read-only, so a plain click in this column never changes the
        // selection.
        return true;
    }
    // On an unselected row the table gets the click and selects the row; only a further click
    // rates it.
    if (field != Field::Rating || readOnly || !m_view.isSelected(row))
        return false;
    // A rating between two stars is not put out by a click, but made whole.
    const int stars = Stars::FromText(shown.rating);
    if (x > 0)
        store(ratingText(Stars::AfterClick(x, shown.rating == Stars::ToText(stars) ? stars : 0,
                                           Stars::Side(m_view.fontMetrics()))));
    // A click at x = 0 stores nothing, yet the table doesn't get it either.
    return true;
}

void ReadAndRatingEdits::setSelected(Field field, std::string_view value)
{
    onRecordsChangedInGrid(*m_library.GetSelectedRecordList(), field, value);
}

bool ReadAndRatingEdits::canChangeSelected() const
{
    return m_library.selectedCount() > 0 && !m_library.IsTableViewReadOnly();
}

const ReferenceRow* ReadAndRatingEdits::onlySelectedRow() const
{
    // Points into the view's model, so use it at once and don't keep it.
    return m_library.selectedCount() == 1 ? &m_view.rows().row(m_view.selectedRow()) : nullptr;
}
