/*
 * Shows the groups that other accounts share as rows of the groups pane, each backed by a group in
 * the library's database. m_shared holds the list by key, filled by load from the library or by
 * setSharedGroups from a sync. getSetMembership brings the database's groups in line with it,
 * matching them by label, and records in m_keys which key each row stands for. A click goes back
 * through both maps to the item and hands it to m_open. A new list therefore shows in the rows
 * only after the next getSetMembership.
 */
#include "desktop/sync/CSharedGroupSet.h"

#include "desktop/groups/CGroupController.h"
#include "desktop/groups/sets/GroupSetIds.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"

#include <QByteArray>

using namespace OVServices;
using QMWebSync::SharedItem;
using QMWebSync::SharedItemMap;

namespace {

// A library shared with many people could flood the pane: the rest waits for the next refresh.
constexpr std::size_t kMostNewGroups = 501;

// The only link between a shared group and a database group kept from an earlier refresh: a
// changed owner or name makes a new row, and the old one goes.
std::wstring LabelOf(const SharedItem& item)
{
    return item.owner + L", " + item.name;
}

// Base64 contains neither ";" nor "|", so any text can stand in a record without breaking it.
std::string Encoded(const std::wstring& text)
{
    return QByteArray::fromStdString(Common::ToUTF8(text)).toBase64().toStdString();
}

std::wstring Decoded(std::string_view text)
{
    return Common::UTF8ToWide(
        QByteArray::fromBase64(QByteArray(text.data(), static_cast<qsizetype>(text.size()))).toStdString());
}

// The pieces are views into the text, which must outlive them. There is always at least one:
// "a|b|" gives "a", "b" and an empty one, and an empty text gives one empty piece, so FromText can
// always drop the last.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return pieces;
        start = end + 1;
    }
}

} // namespace

CSharedGroupSet::CSharedGroupSet(CGroupController& controller, std::function<bool()> shown, Open open)
    : CStandardGroupSet(controller, kSharedGroupsSetId), m_shown(std::move(shown)), m_open(std::move(open))
{
}

// The owner's address is kept as it is, as it always was; one that holds a separator, as an address may,
// is encoded, and its record has a sixth field that says so, which older releases skip.
std::string CSharedGroupSet::ToText(const SharedItemMap& groups)
{
    std::string text;
    // With key "k", owner "x", id "1" and name "N", not read-only, the record is
    // "aw==;x;MQ==;Tg==;F|".
    for (const auto& [key, item] : groups) {
        const std::string owner = Common::ToUTF8(item.owner);
        const bool encoded = owner.find_first_of(";|") != std::string::npos;
        text += Encoded(key) + ';' + (encoded ? Encoded(item.owner) : owner) + ';' + Encoded(item.id) + ';' +
                Encoded(item.name) + ';' + (item.readOnly ? "T" : "F") + (encoded ? ";B|" : "|");
    }
    return text;
}

SharedItemMap CSharedGroupSet::FromText(std::string_view text)
{
    SharedItemMap groups;
    std::vector<std::string_view> records = Split(text, '|');
    // What follows the last "|" is no record.
    records.pop_back();
    for (const std::string_view record : records) {
        const std::vector<std::string_view> fields = Split(record, ';');
        const bool encoded = fields.size() == 6 && fields[5] == "B";
        // A record of another shape is passed over, and the rest of the list is still read.
        if (fields.size() != 5 && !encoded)
            continue;
        SharedItem item{encoded ? Decoded(fields[1]) : Common::UTF8ToWide(std::string(fields[1])),
                        Decoded(fields[2]), Decoded(fields[3]), fields[4] == "T"};
        // When a key comes twice, the later record wins.
        groups[Decoded(fields[0])] = std::move(item);
    }
    return groups;
}

// An empty text is read as an empty list and counts as loaded. On false, m_shared stays as it was.
bool CSharedGroupSet::load()
{
    std::string text;
    const auto extension = GetDatabaseExtension();
    if (!extension || extension->GetDatabaseProperty(*controller().library().getUserDatabase(),
                                                     DatabaseProperty::SharedGroups, text) != Status::Ok)
        return false;
    m_shared = FromText(text);
    return true;
}

void CSharedGroupSet::setSharedGroups(SharedItemMap groups)
{
    m_shared = std::move(groups);
    // The list is shown even when the library can't keep it.
    if (const auto extension = GetDatabaseExtension())
        ReportOnError(extension->SetDatabaseProperty(*controller().library().getUserDatabase(),
                                                     DatabaseProperty::SharedGroups, ToText(m_shared)));
}

void CSharedGroupSet::removeGroups()
{
    CBasePtr<IGroups> groups;
    if (controller().library().getUserDatabase()->GetGroups(groups) != Status::Ok)
        return;
    for (const std::string& id : groups->GetGroupIDs(GroupType::Shared))
        ReportOnError(groups->DeleteGroup(id));
    // Without these keys itemOf finds nothing for the old rows; m_shared is untouched, so the next
    // getSetMembership can make them anew.
    m_keys.clear();
}

// Either lookup may miss: the id may be no row's, or its key may be gone from a list that arrived
// after the rows were made. Both give an item with an empty id, which Click tests for.
SharedItem CSharedGroupSet::itemOf(std::string_view id) const
{
    const auto key = m_keys.find(id);
    const auto item = key == m_keys.end() ? m_shared.end() : m_shared.find(key->second);
    return item == m_shared.end() ? SharedItem() : item->second;
}

bool CSharedGroupSet::isShownIn(DisplayMode mode) const
{
    return mode != DisplayMode::Online && m_shown();
}

GroupRow CSharedGroupSet::describe(std::string_view id) const
{
    GroupRow row = CStandardGroupSet::describe(id);
    // Other kinds that the base class describes pass through unchanged.
    if (row.kind == GroupKind::Shared) {
        // A click opens the group online and leaves the selection where it was.
        row.kind = GroupKind::Action;
        row.icon = "group-shared";
    }
    return row;
}

void CSharedGroupSet::Click(std::string_view id)
{
    if (const SharedItem item = itemOf(id); !item.id.empty())
        m_open(item);
}

std::wstring CSharedGroupSet::getHeadingLabel() const
{
    return wLocalString("Groups Shared by Others");
}

// Keeps the database groups whose name is the label of a shared group, deletes the others, then
// makes groups for the labels left over. With labels A and B and groups A and C, A stays, C is
// deleted and B is made.
std::vector<std::string> CSharedGroupSet::getSetMembership(IGroups& groups)
{
    std::map<std::wstring, std::wstring> waiting; // Key by label, of the groups that have no row yet.
    // Of items with the same label, the first by key gets the row, since emplace doesn't replace.
    for (const auto& [key, item] : m_shared)
        waiting.emplace(LabelOf(item), key);
    m_keys.clear();
    std::vector<std::string> ids;
    for (const std::string& id : groups.GetGroupIDs(GroupType::Shared)) {
        CBasePtr<IGroup> group;
        if (groups.GetGroup(id, group) != Status::Ok)
            continue;
        const auto found = waiting.find(Common::UTF8ToWide(group->GetName()));
        if (found == waiting.end()) {
            ReportOnError(groups.DeleteGroup(id));
            continue;
        }
        m_keys.emplace(id, found->second);
        ids.push_back(id);
        // A label is used up by its first match, so a second group of the same name is deleted as
        // a leftover.
        waiting.erase(found);
    }
    for (std::size_t made = 0; const auto& [label, key] : waiting) {
        CBasePtr<IGroup> group;
        // The count is compared before it is raised, so 501 groups are made and the next one ends
        // the loop. Rows kept from before don't count, which lets each refresh go further. A
        // failed creation ends the loop too, with the rows so far kept.
        if (made++ == kMostNewGroups ||
            groups.CreateGroup(Common::ToUTF8(label), GroupType::Shared, nullptr, group) != Status::Ok ||
            !group)
            break;
        m_keys.emplace(group->GetID(), key);
        ids.push_back(group->GetID());
    }
    // Kept rows come before new ones until here, so the two are sorted together.
    sortByName(groups, ids);
    return ids;
}
