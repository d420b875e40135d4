/*
 * Holds the table of scripting commands, checks requests against it and converts requests to event
 * values and back. The check looks up the command's row and compares the request's arguments and
 * keys with it. The two conversions mirror each other: they share the four-character entry names
 * and a flat list of key, text, key, text, so a change to one needs its counterpart in the other.
 * Neither conversion checks the request; that is left to usageFault.
 */
#include "foundation/scripting/ScriptDictionary.h"

#include <algorithm>

using Platform::EventValue;

namespace Scripting {
namespace {

using enum CommandForm::Direct;

EventValue listOf(const std::vector<std::string>& texts)
{
    return EventValue::List(texts.begin(), texts.end());
}

// A value that isn't a list gives no texts. Every item yields an entry, if need be an empty one,
// so that positions hold; the pairing of keys and texts in fromValue depends on that.
std::vector<std::string> textsOf(const EventValue& value)
{
    std::vector<std::string> texts;
    if (const auto* list = value.get<EventValue::List>()) {
        for (const EventValue& item : *list)
            texts.push_back(item.valueOr(std::string()));
    }
    return texts;
}

} // namespace

// The table is a local static, built on the first call, so spans of it and pointers into it stay
// valid from then on. A row gives the name, the kind of direct argument and its name in messages,
// the required keys, the optional keys and the summary. Keys are compared exactly and differ
// between commands: write-field takes "recordId", write-record "RecID" and groups "recID". A key
// that is missing from its command's row is refused by usageFault.
std::span<const CommandForm> Dictionary()
{
    // clang-format off
    static const CommandForm forms[] = {
        {"open", Path, "PATH", {}, {}, "Opens a library and answers its name. A style, filter or connection opens in its editor."},
        {"new", Path, "PATH", {}, {}, "Creates a library or package, opens it and answers its name."},
        {"close", None, "", {"document"}, {}, "Closes a library."},
        {"documents", None, "", {}, {}, "The names of the open libraries, front to back."},
        {"quit", None, "", {}, {}, "Quits Quillmark."},

        {"find", Text, "TEXT", {}, {"field", "constraint"}, "The records of all open libraries that contain the text. Constraints: selected, shown, hidden."},
        {"query", Text, "XML", {}, {"document"}, "The records that a query document finds."},
        {"get", Text, "LIST", {"document"}, {}, "The records of a list: all, selected, shown or hidden."},
        {"styles", None, "", {}, {}, "The names of the output styles."},

        {"record-xml", RecordIds, "ID", {}, {}, "The XML of each record."},
        {"fields", RecordIds, "ID", {}, {}, "The names of each record's fields."},
        {"read-field", Text, "FIELD", {"recordId"}, {}, "The text of a field, or the name of the \"Reference Type\". The command fields names the fields."},
        {"write-field", Text, "FIELD", {"recordId", "contents"}, {}, "Replaces the text of a field."},
        {"write-record", Text, "XML", {"RecID"}, {}, "Replaces a record."},
        {"create", None, "", {"in"}, {"with"}, "Adds the record whose XML is given with --with, and selects it."},
        {"import", Text, "TEXT", {"document"}, {}, "Imports record XML or tagged text such as RIS, and answers the new records."},
        {"delete", RecordIds, "ID", {}, {}, "Deletes records for good."},

        {"temporary-citations", RecordIds, "ID", {}, {}, "The records as one temporary citation."},
        {"formatted", RecordIds, "ID", {}, {}, "The records in the current style, as RTF."},
        {"export", RecordIds, "ID", {}, {}, "The records as one XML document."},
        {"bibliography", RecordIds, "ID", {}, {"style", "file"}, "Writes a bibliography as RTF to a file, or else to the clipboard."},
        {"manuscript", Text, "TEXT", {}, {}, "Formats a text's temporary citations: the RTF of each citation, then of the whole."},

        {"show", RecordIds, "ID", {"window"}, {}, "Shows just these records."},
        {"highlight", RecordIds, "ID", {"window"}, {}, "Selects these among the shown records."},
        {"post", RecordIds, "ID", {"window"}, {"group", "type"}, "Shows the records as a group, \"AppleScript Group\" unless --group names it; of type custom, it is kept."},
        {"group", OptionalText, "NAME", {"window"}, {"type"}, "The records of the groups of that name, by default \"AppleScript Group\". Types: automatic, custom, smart, web (shared), online (searches), or else all."},
        {"groups", None, "", {"window"}, {"type", "recID"}, "The names of the groups, or of those that hold a record. Types as for group."},

        {"library-highlight", None, "", {"document", "recordsIn"}, {}, "As highlight, with one record id to a line."},
        {"library-select", None, "", {"document", "recordsIn"}, {}, "As show, with one record id to a line."},
        {"library-import", None, "", {"document", "recordsFrom"}, {}, "As import."},
        {"library-write", None, "", {"document", "content"}, {"recordId"}, "Replaces a record, or adds one, and answers its id."},
        {"library-export", None, "", {"document"}, {}, "All records of a library as one XML document."},
    };
    // clang-format on
    return forms;
}

// Matches the whole name, case included, and answers null for an unknown one. The pointer leads
// into the static table, so it outlives the local span.
const CommandForm* FindCommand(std::string_view name)
{
    const auto forms = Dictionary();
    const auto found = std::ranges::find(forms, name, &CommandForm::name);
    return found == forms.end() ? nullptr : &*found;
}

// Reports the first fault found, in this order: unknown command, surplus argument, missing
// argument, missing key, unknown key. It checks presence only; whether an id or a constraint makes
// sense is not looked at.
std::string Request::usageFault() const
{
    const CommandForm* form = FindCommand(command);
    if (!form)
        return "There is no command \"" + command + "\".";

    // For record ids the limit is the number given, so there is never a surplus. Otherwise
    // direct[most] is the first argument too many: open with "a" and "b" has a limit of 1 and is
    // told that it does not take "b".
    const std::size_t most = form->direct == None ? 0 : form->direct == RecordIds ? direct.size() : 1;
    if (direct.size() > most)
        return command + " does not take \"" + direct[most] + "\".";
    // Records too: a window told to show none, or a group made of none, is no one's wish.
    if (direct.empty() && form->direct != None && form->direct != OptionalText)
        return command + " needs " + std::string(form->directName) + ".";

    // A key with an empty text counts as given. The lookup by string_view works because the map
    // compares with std::less<>.
    for (const std::string_view key : form->requiredKeys) {
        if (!keys.contains(key))
            return command + " needs --" + std::string(key) + ".";
    }
    // A key in neither list is refused, so a mistyped option is reported instead of being ignored:
    // quit with the key style gives "quit does not take --style."
    for (const auto& [key, value] : keys) {
        if (std::ranges::count(form->requiredKeys, key) + std::ranges::count(form->optionalKeys, key) == 0)
            return command + " does not take --" + key + ".";
    }
    return {};
}

EventValue Request::toValue() const
{
    // Keys and texts alternate in one list: style=APA and file=x become file, x, style, APA, in
    // the map's order.
    std::vector<std::string> pairs;
    for (const auto& [key, text] : keys)
        pairs.insert(pairs.end(), {key, text});
    EventValue value;
    value.set('cmnd', command);
    value.set('----', listOf(direct));
    value.set('keys', listOf(pairs));
    value.set('cwd ', workingFolder);
    // The two file entries are set only when there is a path. In fromValue the fallback for them
    // is an empty string, which means the same.
    if (!importFile.empty())
        value.set('file', importFile);
    if (!answerFile.empty())
        value.set('ansf', answerFile);
    return value;
}

Request Request::fromValue(const EventValue& value)
{
    // Filled by position, so the order must follow the members of Request. The empty braces are
    // the keys, which are added below.
    Request request{value['cmnd'].valueOr(std::string()),
                    textsOf(value['----']),
                    {},
                    value['cwd '].valueOr(std::string()),
                    value['file'].valueOr(std::string()),
                    value['ansf'].valueOr(std::string())};
    std::vector<std::string> pairs = textsOf(value['keys']);
    // Steps by pairs and leaves out a last key that has no text. If a key occurs twice, the later
    // text wins.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        request.keys[pairs[i]] = std::move(pairs[i + 1]);
    return request;
}

} // namespace Scripting
