#include "desktop/scripting/ScriptCall.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/shell/library/WindowMessages.h"
#include "foundation/failure/FailureReporter.h"
#include "foundation/failure/StatusError.h"
#include "foundation/record/RecordIdText.h"
#include "foundation/strings/LocalString.h"
#include "foundation/strings/WordForms.h"
#include "foundation/text/QtText.h"

#include <QJsonArray>

#include <algorithm>
#include <vector>

namespace {

using OVServices::GroupType;
using OVServices::IGroup;

constexpr std::string_view kDefaultGroupName = "AppleScript Group";

// Any other word stands for every type. Find Full Text's groups are among the automatic ones, as the
// window shows them.
std::vector<GroupType> typesNamed(const std::string& word)
{
    const std::map<std::string, std::vector<GroupType>> types = {
        {"automatic", {GroupType::Automatic, GroupType::FullText}},
        {"custom", {GroupType::Plain}},
        {"smart", {GroupType::Smart}},
        {"web", {GroupType::Shared}},
        {"online", {GroupType::OnlineSearch}},
    };
    if (types.contains(word))
        return types.at(word);
    return {GroupType::Automatic,    GroupType::FullText, GroupType::Plain, GroupType::Smart,
            GroupType::OnlineSearch, GroupType::Combined, GroupType::Shared};
}

std::vector<CBasePtr<IGroup>> groupsAskedFor(const ScriptCall& call)
{
    CBasePtr<OVServices::IGroups> store;
    ThrowOnError(call.library("window").getDatabase()->GetGroups(store));
    std::vector<CBasePtr<IGroup>> groups;
    for (const GroupType type : typesNamed(call.word("type"))) {
        for (const std::string& id : store->GetGroupIDs(type))
            ThrowOnError(store->GetGroup(id, groups.emplace_back()));
    }
    return groups;
}

// A window shows and groups the records of its own library, and of its Trash, alone.
void requireOwnRecords(const ILibraryWindow& library, const ScriptCall::RecordList& records)
{
    // Each library once, however many of its records there are.
    std::vector<OVServices::DatabaseKey> own;
    for (const RecordId& id : records->GetRecordIDs()) {
        if (std::ranges::find(own, id.database) != own.end())
            continue;
        if (const ILibraryWindow* owner = QMDocumentController::shared().documentForDatabase(id.database);
            owner != &library)
            throw ScriptError("The record %1 is in “%2”, not in “%3”.", RecordIdToText(id),
                              owner ? owner->displayName() : QString(), library.displayName());
        own.push_back(id.database);
    }
}

// Exactly those, in the order that the list's heading says it is in.
ScriptAnswer show(ILibraryWindow& library, const ScriptCall::RecordList& records)
{
    requireOwnRecords(library, records);
    library.messages().Send(DisplayList{.records = records});
    return {};
}

std::int64_t count(std::size_t number)
{
    return static_cast<std::int64_t>(number);
}

// Only the shown ones can be; the script is told of the others beside the answer.
ScriptAnswer highlight(ILibraryWindow& library, const ScriptCall::RecordList& records)
{
    requireOwnRecords(library, records);
    if (const std::size_t hidden = records->Difference(*library.currentRecordList())->GetCount(); hidden > 0)
        FailureReporter::shared().reportFailure(
            0, wLocalString("IDS_SCRIPT_NOT_SHOWN", countText(count(hidden)), getPluralStr(count(hidden)),
                            library.displayName(), getWasWereStr(count(hidden))));
    library.selectRecords(*records);
    return {};
}

ScriptAnswer QMPostCommand(const ScriptCall& call)
{
    ILibraryWindow& library = call.library("window");
    ILibraryGroups& groups = *library.providers().find<ILibraryGroups>();
    const auto records = call.directRecords();
    requireOwnRecords(library, records);
    const std::wstring name = Common::UTF8ToWide(call.text("group", kDefaultGroupName));
    const bool kept = call.word("type") == "custom";
    if (kept)
        Writable(*library.getDatabase());
    if (kept ? groups.postGroup(name, records.get()).empty() : !groups.postAutoGroup(name, *records))
        throw ScriptError("The group \"%1\" could not be made.", name);
    return {};
}

ScriptAnswer QMGetGroupCommand(const ScriptCall& call)
{
    const std::string name(call.hasDirect() ? call.direct() : kDefaultGroupName);
    std::vector<RecordId> ids;
    for (const auto& group : groupsAskedFor(call)) {
        if (group->GetName() == name)
            ids.insert(ids.end(), group->GetRecordIDs().begin(), group->GetRecordIDs().end());
    }
    return IdsAnswer(ids);
}

ScriptAnswer QMGetGroupsCommand(const ScriptCall& call)
{
    const RecordId member = call.has("recID") ? call.record("recID") : RecordId();
    const auto groups = groupsAskedFor(call);
    QJsonArray names;
    for (const auto& group : groups) {
        if (!member || group->Contains(member))
            names.append(ToQString(group->GetName()));
    }
    return groups.empty() ? QJsonValue() : names;
}

} // namespace

ScriptCommands WindowScriptCommands()
{
    return {
        {"show", [](const ScriptCall& call) { return show(call.library("window"), call.directRecords()); }},
        {"highlight",
         [](const ScriptCall& call) { return highlight(call.library("window"), call.directRecords()); }},
        {"library-select",
         [](const ScriptCall& call) { return show(call.library("document"), call.records("recordsIn")); }},
        {"library-highlight",
         [](const ScriptCall& call) {
             return highlight(call.library("document"), call.records("recordsIn"));
         }},
        {"post", QMPostCommand},
        {"group", QMGetGroupCommand},
        {"groups", QMGetGroupsCommand},
    };
}
