/*
 * Gathers the figures of one reference or of a whole library into label and value lines, ready to
 * be shown or copied as text. RecordSummaryLines loads the record and asks each of the user's
 * groups whether it contains it; LibrarySummaryLines has the service count over all records at
 * once and adds the group and term list counts. Both format values through the small helpers at
 * the top. The order of the returned lines is the order in which SummaryText writes them.
 */
#include "desktop/tools/summaries/Summaries.h"

#include "foundation/failure/StatusError.h"
#include "foundation/files/CPath.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "gateway/Accessors.h"
#include "gateway/FieldNames.h"
#include "gateway/RecordExchange.h"
#include "services/IDatabaseService.h"
#include "services/IRecordListExtension.h"
#include "services/IRefTypeService.h"
#include "services/ITermList.h"
#include "services/ITermLists.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace {

// The groups that the user keeps.
constexpr OVServices::GroupType kUserGroups[] = {OVServices::GroupType::Plain, OVServices::GroupType::Smart,
                                                 OVServices::GroupType::Combined};

// Zero stands for a date that isn't known, and would otherwise show as a day in 1970. Other values
// are shown in local time, in the user's long format.
QString dateText(std::int64_t seconds)
{
    return seconds == 0 ? QString("Unknown")
                        : QLocale().toString(QDateTime::fromSecsSinceEpoch(seconds), QLocale::LongFormat);
}

// A type that the service doesn't know is shown by its number, so it still appears in the summary.
QString typeName(RefType type)
{
    const auto* found = GetRefTypeService()->GetReferenceType(type);
    return found ? QString::fromStdString(found->name) : QString::number(static_cast<int>(type));
}

QString shownCount(std::int64_t count)
{
    return QString::fromStdWString(countText(count));
}

// A library may lack a list; that counts as no terms.
int termCount(const Quillmark::ITermList* list)
{
    return list ? list->GetTermCount() : 0;
}

} // namespace

std::wstring TimesCited(std::wstring_view notes)
{
    constexpr std::wstring_view label = L"Times Cited:";
    const std::size_t at = notes.find(label);
    if (at == notes.npos)
        return {};
    // With a line end after the label, the rest of that line is returned as it is, spaces
    // included: “Times Cited: 12”, a return and more text give “ 12”.
    const std::wstring_view rest = notes.substr(at + label.size());
    if (const std::size_t end = rest.find(L'\r'); end != rest.npos)
        return std::wstring(rest.substr(0, end));
    // On the last line, with no return after it, only the first run of digits is taken: “Times
    // Cited: about 30 by now” gives “30”. Without a digit both iterators are at the end, and the
    // result is empty.
    const auto digit = std::ranges::find_if(rest, [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    const auto after = std::find_if(digit, rest.end(), [](wchar_t c) { return c < L'0' || c > L'9'; });
    return {digit, after};
}

std::vector<RefType> MostUsedTypes(const std::map<RefType, int>& counts)
{
    // A map is ordered by its keys, so the pairs are copied out to be ordered by count. Types 1, 2
    // and 3 with counts 4, 9 and 4 come out as 2, 1, 3. As no type occurs twice, the order is the
    // same on each run.
    std::vector<std::pair<RefType, int>> ranked(counts.begin(), counts.end());
    std::ranges::sort(ranked, [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    std::vector<RefType> types;
    for (std::size_t i = 0; i < std::min<std::size_t>(ranked.size(), 5); ++i)
        types.push_back(ranked[i].first);
    return types;
}

QString SummaryText(const std::vector<SummaryLine>& lines)
{
    QString text;
    for (const auto& [label, value] : lines)
        text += label + ' ' + value + '\n';
    return text;
}

std::vector<SummaryLine> RecordSummaryLines(const RecordId& id)
{
    QMRecord record;
    LoadXML(id, record);
    int used = 0;
    // Only the fields in the list of the Generic type are looked at, each counted once however
    // long its text is.
    for (const auto& [field, label] : GetFieldList("Generic"))
        used += record.GetField(field).empty() ? 0 : 1;

    CBasePtr<OVServices::IDatabase> database;
    FailOnError(GetDatabaseService()->GetDatabase(id, database));
    CBasePtr<OVServices::IGroups> groups;
    FailOnError(database->GetGroups(groups));
    QStringList names;
    for (const OVServices::GroupType type : kUserGroups) {
        for (const std::string& groupId : groups->GetGroupIDs(type)) {
            CBasePtr<OVServices::IGroup> group;
            // A group that can't be fetched is left out, where the failures above go to
            // FailOnError. The names follow the order of kUserGroups, then that of the ids.
            if (groups->GetGroup(groupId, group) == Status::Ok && group->Contains(id))
                names.push_back(QString::fromStdString(group->GetName()));
        }
    }
    const auto [added, updated] = record.GetTimestamps();
    return {
        {qLocalString("Times Cited:"),
         QString::fromStdWString(TimesCited(record.GetField(Field::Notes).text()))},
        {qLocalString("Date Added:"), dateText(added)},
        {qLocalString("Last Updated:"), dateText(updated)},
        {qLocalString("Fields Used:"), shownCount(used)},
        {qLocalString("Groups:"), names.join(", ")},
    };
}

std::vector<SummaryLine> LibrarySummaryLines(OVServices::IDatabase& library)
{
    CBasePtr<OVServices::IRecordList> all;
    FailOnError(library.GetAllRecords(all));
    // The order decides which count is which: filled[0] belongs to attachments, filled[1] to
    // figures. Change both places together.
    const Field fields[] = {Field::FileAttachments, Field::Figure};
    OVServices::IRecordListExtension::FieldUse use;
    // One call fills both the field counts and the map of types, so the records needn't be loaded
    // one by one here.
    FailOnError(GetRecordListExtension()->GetFieldUse(*all, fields, use));
    const int attachments = use.filled[0], figures = use.filled[1];
    const std::map<RefType, int>& types = use.types;
    QStringList mostUsed;
    for (const RefType type : MostUsedTypes(types))
        mostUsed.push_back(typeName(type));

    CBasePtr<OVServices::IGroups> groups;
    FailOnError(library.GetGroups(groups));
    // The counts of the three kinds are added up; groups of other kinds don't enter the total.
    int groupCount = 0;
    for (const OVServices::GroupType type : kUserGroups)
        groupCount += groups->GetGroupCount(type);

    const auto lists = GetTermLists(&library);
    CBasePtr<Quillmark::ITermList> journals;
    // The journal list is found by its own flag, while authors and keywords are looked up by field
    // below. The first one found ends the loop, and without any lists the loop doesn't start.
    for (int i = 0; lists && i < lists->GetListCount() && !journals; ++i) {
        if (auto list = lists->GetListAt(i); list->IsJournalList())
            journals = list;
    }
    const CPath path = library.GetPath();
    const QFileInfo file(path.qstring());
    // The size of the map is the number of different types in use. GetListForField's result lives
    // until termCount has read it, so its bare pointer is good for that call only.
    return {
        {qLocalString("Library:"), QString::fromStdWString(path.copy_unicode_item(CPath::item_name))},
        {qLocalString("Location:"), path.qstring()},
        {qLocalString("Last Saved:"), QLocale().toString(file.lastModified(), QLocale::LongFormat)},
        {qLocalString("References:"), shownCount(all->GetCount())},
        {qLocalString("Groups:"), shownCount(groupCount)},
        {qLocalString("Reference Types Used:"), shownCount(types.size())},
        {qLocalString("Most Used Types:"), mostUsed.join(", ")},
        {qLocalString("References with File Attachments:"), shownCount(attachments)},
        {qLocalString("References with Figures:"), shownCount(figures)},
        {qLocalString("Authors Term List:"),
         shownCount(termCount(lists ? lists->GetListForField(Field::Author).get() : nullptr))},
        {qLocalString("Journals Term List:"), shownCount(termCount(journals.get()))},
        {qLocalString("Keywords Term List:"),
         shownCount(termCount(lists ? lists->GetListForField(Field::Keywords).get() : nullptr))},
    };
}
