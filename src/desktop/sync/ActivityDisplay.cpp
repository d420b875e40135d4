/*
 * Turns sync activity entries into lines to read and to follow. ActivityLine::Of() merges related
 * entries and gathers their guids and names, and Sentence() words an entry with its count.
 * Following a line looks its guids up in the library's sync data, then selects a group, lists the
 * references found, or tells that they have gone. Asking whether a line can be followed and
 * following it run through the same functions, parted by `act`, so the two answers rest on the
 * same lookups.
 */
#include "desktop/sync/ActivityDisplay.h"

#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/WindowMessages.h"
#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"

using Quillmark::IDatabaseSync;
using Quillmark::SyncActivity;

namespace {

// One bit for each kind, so that a mask can test several at once. Sentence() switches on the whole
// value, so a type with two bits set would get no sentence.
enum Type : unsigned {
    kReference = 1,
    kFigure = 2,
    kFile = 4,
    kGroup = 8,
    kSet = 16,
    kSmart = 32,
    kCombined = 64,
    kMember = 128
};
enum Action : unsigned {
    kCreated = 1,
    kUpdated = 2,
    kDeleted = 4,
    kTrashed = 8,
    kJoined = 16,
    kRestored = 32
};

// kMember is in neither mask, which is why a line about members leads nowhere in reach().
constexpr unsigned kGroupTypes = kGroup | kSet | kSmart | kCombined;
constexpr unsigned kReferenceTypes = kReference | kFigure | kFile;

// What was done to a group or a group set, for one of them and for several.
std::pair<const char*, const char*> VerbsOf(unsigned action)
{
    switch (action) {
    case kCreated: return {"created a new", "created"};
    case kUpdated: return {"modified the", "modified"};
    case kDeleted: return {"deleted the", "deleted"};
    // Trashing, joining and restoring have no verb here. Callers test the first of the pair for
    // null before they use either.
    default: return {nullptr, nullptr};
    }
}

const char* GroupKindOf(unsigned type)
{
    switch (type) {
    case kGroup: return "Group";
    case kSmart: return "Smart Group";
    case kCombined: return "Combo Group";
    // kSet has no name here because Sentence() words group sets with patterns of their own.
    default: return nullptr;
    }
}

} // namespace

std::wstring ActivityDisplay::Sentence(const SyncActivity& activity)
{
    const std::string& user = activity.userName;
    const std::uint64_t count = activity.count;
    // The ending is a string of its own, put in by the patterns' last placeholder. With a count of
    // 2, a deleted kFile entry by Bo reads "Bo deleted 2 attachments"; with 1, the ending is
    // empty.
    const std::wstring plural = count > 1 ? wLocalString("s") : std::wstring();
    const std::wstring shown = countText(static_cast<std::int64_t>(count));
    const auto [verbOne, verbMany] = VerbsOf(activity.action);
    switch (activity.type) {
    case kReference:
        // The first pair is spelled out to give the list its element type, to which the braced
        // ones after it convert.
        for (const auto& [action, pattern] : {std::pair{kCreated, "%1 added %2 new reference%3"},
                                              {kUpdated, "%1 modified %2 reference%3"},
                                              {kDeleted, "%1 deleted %2 reference%3"},
                                              {kTrashed, "%1 moved %2 reference%3 to the Trash"},
                                              {kRestored, "%1 restored %2 reference%3 from the Trash"}})
            if (activity.action == action)
                return wLocalString(pattern, user, shown, plural);
        return {};
    case kFigure:
    case kFile: {
        const char* verb = activity.action == kCreated   ? "added"
                           : activity.action == kUpdated ? "modified"
                           : activity.action == kDeleted ? "deleted"
                                                         : nullptr;
        if (!verb)
            return {};
        return wLocalString("%1 %2 %3 %4%5", user, wLocalString(verb), shown,
                            wLocalString(activity.type == kFigure ? "figure" : "attachment"), plural);
    }
    case kGroup:
    case kSmart:
    case kCombined:
        if (!verbOne)
            return {};
        // A single group is called by its name. Several are told by count and kind, as in "Ann
        // deleted 2 Smart Groups", since the entry holds just one name.
        if (count == 1)
            return wLocalString("%1 %2 %3 \"%4\"", user, wLocalString(verbOne),
                                wLocalString(GroupKindOf(activity.type)), activity.name);
        return wLocalString("%1 %2 %3 %4%5", user, wLocalString(verbMany), shown,
                            wLocalString(GroupKindOf(activity.type)), plural);
    case kSet:
        // Stands before the verb test, because VerbsOf() has a verb for kUpdated too and a changed
        // set is to read as renamed.
        if (activity.action == kUpdated)
            return wLocalString("%1 renamed a Group Set to \"%2\"", user, activity.name);
        if (!verbOne)
            return {};
        if (count == 1)
            return wLocalString("%1 %2 Group Set \"%3\"", user, wLocalString(verbOne), activity.name);
        return wLocalString("%1 %2 %3 Group Set%4", user, wLocalString(verbMany), count, plural);
    case kMember:
        if (activity.action == kJoined)
            return wLocalString("%1 joined the shared library", user);
        // The online library tells of an invitation as a new member.
        if (activity.action == kCreated)
            return wLocalString("%1 invited people to the shared library", user);
        return {};
    default: return {};
    }
}

std::vector<ActivityLine> ActivityLine::Of(const std::vector<SyncActivity>& entries)
{
    // Dividing a date by this numbers its minute. Dates 119'999 and 120'000 fall in minutes 1 and
    // 2 and stay apart, though they differ by one.
    constexpr std::uint64_t kMinute = 60'000;
    std::vector<ActivityLine> lines;
    // One command's entries need not stand together: a reference's files go between it and the next.
    // The lines of the entry's minute are the last ones.
    const auto lineOf = [&lines](const SyncActivity& entry) -> ActivityLine* {
        // An entry without a guid gets a line of its own. That line's guids stay empty, so the
        // test below keeps later entries from joining it.
        if (entry.objectGuid.empty())
            return nullptr;
        // Searches from the newest-made line back and stops at the first of another minute. This
        // needs the entries in date order; otherwise a matching line further back would be missed.
        for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
            const SyncActivity& first = line->activity;
            if (first.date / kMinute != entry.date / kMinute)
                break;
            if (!line->guids.empty() && first.userName == entry.userName && first.type == entry.type &&
                first.action == entry.action)
                return &*line;
        }
        return nullptr;
    };
    // Reference A, its file F and reference B, added by one person within a minute, become two
    // lines: A and B with the count 2, and F with 1.
    for (const SyncActivity& entry : entries) {
        ActivityLine* line = lineOf(entry);
        // The pointer leads into `lines`, and emplace_back() may move its elements, so it is
        // fetched afresh for each entry.
        if (line)
            line->activity.count += entry.count;
        else
            line = &lines.emplace_back(ActivityLine{entry, {}, {}});
        // Guids and names are each added only when not empty, so the two lists can differ in
        // length and must not be paired by index.
        if (!entry.objectGuid.empty())
            line->guids.push_back(entry.objectGuid);
        if (!entry.name.empty())
            line->names.push_back(entry.name);
    }
    return lines;
}

std::optional<IDatabaseSync::SyncInfo> ActivityDisplay::itemOf(unsigned type, const std::string& guid) const
{
    CBasePtr<IDatabaseSync> sync;
    CBasePtr<IDatabaseSync::ISyncItem> item;
    // The order matters: each step needs what the one before it fetched. A failed lookup counts
    // the same as a deleted item.
    if (guid.empty() || GetSyncService()->GetDatabaseSync(*m_library.getUserDatabase(), sync) != Status::Ok ||
        sync->GetItemByGuid(guid, item) != Status::Ok || !item ||
        (item->GetSyncInfo().state & IDatabaseSync::kDeleted))
        return std::nullopt;
    const IDatabaseSync::SyncInfo& info = item->GetSyncInfo();
    const bool group = info.kind == IDatabaseSync::kGroup || info.kind == IDatabaseSync::kGroupSet;
    // The item must be on the same side, group or record, as the entry's type. Finer differences,
    // such as a set against a smart group, are not checked.
    if (group != ((type & kGroupTypes) != 0))
        return std::nullopt;
    return info;
}

std::wstring ActivityDisplay::goneNote(const SyncActivity& activity)
{
    // A deletion gets no note, since its sentence already says that the objects are gone; tell()
    // then answers false.
    if (!(activity.action & (kCreated | kUpdated | kTrashed | kRestored)))
        return {};
    if (activity.type & kReference)
        return wLocalString("These references have since been deleted");
    if (activity.type & (kFigure | kFile))
        return wLocalString("These attachments have since been deleted");
    // Must come before the test of kGroupTypes, which includes kSet and would call a set a group.
    if (activity.type & kSet)
        return wLocalString("This Group Set has since been deleted");
    if (activity.type & kGroupTypes)
        return wLocalString("This Group has since been deleted");
    return {};
}

bool ActivityDisplay::tell(const std::wstring& note, bool act) const
{
    if (note.empty())
        return false;
    // Without `act` the answer is still true, so that canShow() counts a note as something to
    // show.
    if (act)
        PresentAlert({.kind = Alert::Kind::Information, .text = note, .parent = m_library.window()});
    return true;
}

bool ActivityDisplay::reach(const ActivityLine& line, bool act) const
{
    // A line that names no object has nothing to show, nor anything to say has gone.
    if (line.guids.empty())
        return false;
    if (line.activity.type & kGroupTypes)
        return reachGroup(line, act);
    if (line.activity.type & kReferenceTypes)
        return reachReferences(line, act);
    return false;
}

bool ActivityDisplay::reachGroup(const ActivityLine& line, bool act) const
{
    // Goes by the line's first guid, that of its newest entry, as one group can be selected at a
    // time.
    if (const auto item = itemOf(line.activity.type, line.guids.front())) {
        auto* groups = m_library.providers().find<ILibraryGroups>();
        return groups && (!act || groups->selectGroup(item->id));
    }
    // With several names the note lists them, whatever the action was. Two deleted groups thus
    // have something to tell, while a single one gets an empty note from goneNote().
    if (line.names.size() < 2)
        return tell(goneNote(line.activity), act);
    std::wstring names;
    for (const std::string& name : line.names)
        names += L"\n" + Common::UTF8ToWide(name);
    const std::wstring kinds = wLocalString(line.activity.type & kSet ? "Group Sets" : "Groups");
    return tell(wLocalString("The following %1 have been deleted:", kinds) + L"\n" + names, act);
}

bool ActivityDisplay::reachReferences(const ActivityLine& line, bool act) const
{
    std::vector<RecordId> found;
    for (const std::string& guid : line.guids) {
        RecordId id;
        // The item is tested before its record is read. Guids that lead to no record are left out,
        // and the count of those found tells later whether some were missing.
        if (const auto item = itemOf(line.activity.type, guid);
            item && m_library.getUserDatabase()->GetRecordID(item->record, id) == Status::Ok)
            found.push_back(id);
    }
    auto* groups = m_library.providers().find<ILibraryGroups>();
    if (found.empty() || !groups)
        return tell(goneNote(line.activity), act);
    // Nothing above changes what the user sees; everything below does.
    if (!act)
        return true;
    // Of a reference's files, each is an object of its own.
    std::vector<RecordId> records = found;
    // std::ranges::unique drops only neighbouring duplicates, hence the sort. `found` is left as
    // it is for the count below: with three files, two of them in one reference, it holds 3 ids
    // and `records` 2.
    std::ranges::sort(records);
    records.erase(std::ranges::unique(records).begin(), records.end());
    // For trashed references the list becomes the selection among all the Trash's records. If the
    // Trash can't be selected, they are shown as search results like the others.
    const auto list = GetDatabaseService()->CreateRecordList(records);
    // References moved to the Trash are shown there, among the others.
    if ((line.activity.action & kTrashed) && groups->selectGroup(kTrashId))
        m_library.messages().Send(DisplayGroup{
            .records = groups->recordsOf(kTrashId), .selection = RecordSelection::Given, .selected = list});
    else if (!groups->postAutoGroup(GroupKind::SearchResults, *list))
        return false;
    // Compares `found`, not `records`, with the guids, since files sharing a reference would
    // otherwise look like missing ones. Missing references get no such note when others of their
    // line were found.
    if ((line.activity.type & (kFigure | kFile)) && found.size() < line.guids.size())
        tell(wLocalString("Some of the attachments have since been deleted. You are viewing the most up to "
                          "date set of references and attachments."),
             true);
    return true;
}
