/*
 * Finds duplicates among the references shown and lets the user settle them pair by pair.
 * findDuplicates has open edits settled, searches, shows the sets found and passes them to
 * resolve, which walks them and asks through m_ask. resolve only gathers what is to go: the
 * message that trashes it is sent once, after the last answer. Memberships of groups are
 * different, as keepGroupsOf adds them at once, while the reference to be trashed is still in its
 * groups. What wasn't settled is shown again at the end.
 */
#include "desktop/tools/duplicates/CFindDuplicatesController.h"

#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/shell/library/WindowMessages.h"
#include "desktop/tools/duplicates/RecordDifferences.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/search/SortSpec.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "services/IGroups.h"
#include "services/IPrefsService.h"
#include "services/IRecordListExtension.h"
#include "widgets/progress/ProgressCallback.h"

using OVServices::IRecordList;

namespace {

// Smaller lists are done before a progress window would show.
constexpr int kProgressFrom = 1001;

QMRecord recordOf(const RecordId& id)
{
    QMRecord record;
    LoadXML(id, record);
    return record;
}

// The Trash takes a reference out of its groups: the one kept in its place joins them instead, so that no
// group loses the work.
void keepGroupsOf(const RecordId& trashed, const RecordId& kept)
{
    CBasePtr<OVServices::IDatabase> library, keptLibrary;
    CBasePtr<OVServices::IGroups> groups;
    // Groups belong to one library, so nothing is passed on between references of two.
    if (!ReportOnError(GetDatabaseService()->GetDatabase(trashed, library)) ||
        GetDatabaseService()->GetDatabase(kept, keptLibrary) != Status::Ok ||
        keptLibrary.get() != library.get() || !ReportOnError(library->GetGroups(groups)))
        return;
    // Only plain groups are looked at. One that can't be opened is skipped, and a failure to add
    // is reported without stopping the rest.
    for (const std::string& id : groups->GetGroupIDs(OVServices::GroupType::Plain)) {
        CBasePtr<OVServices::IGroup> group;
        if (groups->GetGroup(id, group) == Status::Ok && group->Contains(trashed) && !group->Contains(kept))
            std::ignore = ReportOnError(group->AddRecord(kept));
    }
}

} // namespace

CFindDuplicatesController::CFindDuplicatesController(ILibraryWindow& library, AskPair ask)
    : QObject(&library), m_library(library), m_ask(std::move(ask))
{
}

bool CFindDuplicatesController::isEnabled() const
{
    // A window without groups has no Trash to be showing, so a missing provider doesn't disable
    // the command.
    const auto* groups = m_library.providers().find<ILibraryGroups>();
    return m_library.shownCount() >= 2 && !m_library.IsReadOnly() && !(groups && groups->isTrashActive()) &&
           m_library.displayMode() != DisplayMode::Online;
}

// Empty when the preferences or the search failed, which has been reported by then; the caller
// just stops.
std::optional<CFindDuplicatesController::Found>
CFindDuplicatesController::search(const IRecordList& shown) const
{
    Quillmark::FindDuplicatesSpec preference;
    if (!ReportOnError(GetPrefsService()->GetFindDuplicates(preference)))
        return std::nullopt;
    SortSpec order(15);
    std::string librarySort;
    if (GetDatabaseExtension()->GetDatabaseProperty(
            *m_library.getDatabase(), OVServices::DatabaseProperty::LibrarySort, librarySort) == Status::Ok) {
        // Only the locale comes from the library's own sort order; the fields compared are those
        // of the preference. When the property can't be read or parsed, the order keeps the locale
        // it was made with.
        SortSpec library;
        if (library.SetXML(librarySort))
            order.setLocale(library.locale());
    }
    for (const Field field : preference.fields)
        order.AppendField(field);
    // Below the limit the pointer is null, and the search runs without progress.
    const auto progress = shown.GetCount() >= kProgressFrom ? Quillmark::CreateUndoableProgress()
                                                            : CBasePtr<OVServices::IProgress>();
    Found found;
    if (!ReportOnError(GetRecordListExtension()->FindDuplicates(
            shown, order.GetXML(), preference.ignoreSpacingAndPunctuation, progress.get(), found.sets,
            found.duplicates)))
        return std::nullopt;
    return found;
}

void CFindDuplicatesController::findDuplicates()
{
    const auto shown = m_library.currentRecordList();
    auto* editors = m_library.providers().find<IReferenceEditors>();
    // A refusal here ends the command before anything is searched or shown.
    if (editors && !editors->saveModifiedRecords(*shown, SavePrompt::SaveDiscardOrCancel))
        return;
    const auto found = search(*shown);
    if (!found)
        return;
    if (found->duplicates->GetCount() == 0) {
        PresentAlert({.kind = Alert::Kind::Information,
                      .text = wLocalString("IDS_NO_DUPLICATES_MESSAGE"),
                      .parent = m_library.window()});
        return;
    }
    auto* groups = m_library.providers().find<ILibraryGroups>();
    // Used twice, for all the sets before the questions and for what is left after them. Without a
    // groups provider the list is still shown, but not as a group.
    const auto showSets = [&](const CBasePtr<IRecordList>& sets, const CBasePtr<IRecordList>& selected) {
        if (groups)
            groups->postAutoGroup(GroupKind::Duplicates, *sets);
        // In the order of the sets, each reference followed by its duplicates.
        m_library.messages().Send(DisplayList{.records = sets,
                                              .selected = selected,
                                              .sort = false,
                                              .shows = groups ? ShownList::Group : ShownList::Other});
    };
    showSets(found->sets, nullptr);

    // A copy, because resolve goes through the sets by index while it takes references out of this
    // one.
    const auto remaining = found->sets->Copy();
    const auto trashed = resolve(*found->sets, *found->duplicates, *remaining);
    // Also reached after Cancel, with what had been decided until then.
    if (trashed->GetCount() > 0)
        m_library.messages().Send(AddToTrash{.records = trashed});
    // The duplicates have lost those of skipped sets, so these are shown but not selected. With
    // nothing left, the group made for the sets goes too.
    if (remaining->GetCount() > 0)
        showSets(remaining, found->duplicates);
    else if (groups)
        groups->deleteAutoGroup(wLocalString("IDS_DUPLICATES_GROUP_NAME"));
}

// `sets` holds each set's first reference followed by its duplicates, which `duplicates` holds alone. Answers
// what goes to the Trash; `remaining` loses the references of each set that has been dealt with.
CBasePtr<IRecordList> CFindDuplicatesController::resolve(const IRecordList& sets, IRecordList& duplicates,
                                                         IRecordList& remaining) const
{
    const auto trash = GetDatabaseService()->CreateRecordList();
    // The duplicates of the current set that haven't been decided, the one being asked about
    // included; only Skip needs them.
    std::vector<RecordId> pending;
    RecordId left;
    int leftNumber = 1, rightNumber = 2, setCount = 1;
    const auto take = [](std::vector<RecordId>& from, const RecordId& id) { std::erase(from, id); };
    for (int i = 0; i < sets.GetCount(); ++i) {
        const RecordId r = sets.GetRecordID(i);
        // A reference that isn't among the duplicates opens a set. With sets A B C D E and
        // duplicates B C E, A is compared with B and C, then D with E.
        if (!duplicates.Contains(r)) {
            left = r;
            pending.clear();
            setCount = 1;
            leftNumber = 1;
            rightNumber = 2;
            continue;
        }
        // Counts the set once, at its first duplicate: for A B C the count goes from 1 to 3. It
        // doesn't come back here within the set, since the count isn't lowered below 2.
        if (setCount <= 1) {
            for (int j = i; j < sets.GetCount() && duplicates.Contains(sets.GetRecordID(j)); ++j) {
                pending.push_back(sets.GetRecordID(j));
                ++setCount;
            }
        }
        // The two numbers are places in the set as found: once B is kept over A, B stands on the
        // left as 2 and C comes as 3.
        const DuplicatePair pair{left, r,
                                 wLocalString("IDS_FINDDUPLICATES_SET_COUNT", countText(leftNumber),
                                              countText(rightNumber), countText(setCount)),
                                 FindRecordFieldDifferences(recordOf(left), recordOf(r), false)};
        switch (m_ask(pair)) {
        case DuplicateChoice::KeepLeft:
            // Joined before the next pair is asked about, so groups travel along a chain: if B is
            // kept over A and then C over B, C also joins the groups B had from A.
            keepGroupsOf(r, left);
            std::ignore = trash->AddRecord(r);
            std::ignore = remaining.RemoveRecord(r);
            // With two left, this pair was the last of its set: the one kept has no duplicate any
            // more and leaves the list as well. For A B C with A kept twice, B goes first, then C
            // and A together.
            if (setCount == 2)
                std::ignore = remaining.RemoveRecord(left);
            else
                --setCount;
            take(pending, r);
            ++rightNumber;
            break;
        case DuplicateChoice::KeepRight:
            keepGroupsOf(left, r);
            std::ignore = trash->AddRecord(left);
            std::ignore = remaining.RemoveRecord(left);
            if (setCount == 2)
                std::ignore = remaining.RemoveRecord(r);
            else
                --setCount;
            take(pending, r);
            // The one kept is what the rest of the set is compared with from here on.
            left = r;
            leftNumber = rightNumber++;
            break;
        // Sets not yet reached stay in `remaining`, and the caller still trashes what was decided.
        case DuplicateChoice::Cancel: return trash;
        case DuplicateChoice::Skip:
            // The rest of the set then stands alone, each opening a set of its own.
            for (const RecordId& id : pending)
                std::ignore = duplicates.RemoveRecord(id);
            pending.clear();
            break;
        }
    }
    return trash;
}
