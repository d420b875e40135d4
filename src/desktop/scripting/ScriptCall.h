#pragma once

#include "foundation/files/CPath.h"
#include "foundation/scripting/ScriptDictionary.h"
#include "foundation/strings/LocalString.h"
#include "services/IDatabase.h"
#include "services/IRecordList.h"

#include <QJsonValue>

#include <stdexcept>

class ILibraryWindow;

// Ends a command; the script is told the text.
class ScriptError : public std::runtime_error {
public:
    template <class... Arguments>
    explicit ScriptError(std::string_view key, const Arguments&... arguments)
        : std::runtime_error(Common::ToUTF8(wLocalString(key, arguments...)))
    {
    }
};

// A command's arguments, as the things that they name. What names nothing is thrown as a ScriptError.
class ScriptCall {
public:
    using RecordList = CBasePtr<OVServices::IRecordList>;

    // The request fits the dictionary.
    explicit ScriptCall(Scripting::Request request) : m_request(std::move(request)) {}

    bool hasDirect() const { return !m_request.direct.empty(); }
    const std::string& direct() const { return m_request.direct.at(0); }
    const std::string& importFile() const { return m_request.importFile; }
    // An empty file of the script's, for a long answer; empty when it has given none.
    const std::string& answerFile() const { return m_request.answerFile; }
    // The direct parameters, one to an item or to a line, whether or not they name records.
    std::vector<std::string> directIds() const;
    RecordList directRecords() const;

    bool has(std::string_view key) const { return m_request.keys.contains(key); }
    std::string text(std::string_view key, std::string_view fallback = {}) const;
    // In lower case, for the words that count in any.
    std::string word(std::string_view key) const;
    ILibraryWindow& library(std::string_view key) const;
    RecordId record(std::string_view key) const;
    RecordList records(std::string_view key) const;
    // "~" is the home folder, and a relative path starts where the script runs.
    CPath path(const std::string& text) const;

private:
    Scripting::Request m_request;
};

// A command's answer as it travels to the script: JSON text of a list that holds the one value, or that text
// in the script's answer file.
class ScriptAnswer {
public:
    ScriptAnswer() : ScriptAnswer(QJsonValue()) {}
    ScriptAnswer(const QJsonValue& value);
    template <class T>
        requires(std::constructible_from<QJsonValue, T> && !std::same_as<std::remove_cvref_t<T>, QJsonValue>)
    ScriptAnswer(T&& value) : ScriptAnswer(QJsonValue(std::forward<T>(value)))
    {
    }
    // The text must be such a list.
    static ScriptAnswer fromJson(std::string text);
    // One that WriteAnswerFile has written.
    static ScriptAnswer inAnswerFile();

    bool isInAnswerFile() const { return m_inAnswerFile; }
    std::string json() && { return std::move(m_json); }

private:
    struct FromJson {};
    ScriptAnswer(FromJson, std::string text) : m_json(std::move(text)) {}

    std::string m_json;
    bool m_inAnswerFile = false;
};

// Answers longer than this go into the script's answer file, when it has given one.
inline constexpr std::size_t kLongAnswer = 64 * 1024;

// Fills the answer file with the JSON text that `write` hands on, a piece at a time; only an empty file that
// the script has made. False when it could not.
bool WriteAnswerFile(const std::string& path,
                     const std::function<void(const std::function<void(std::string_view)>&)>& write);

using ScriptCommands = std::map<std::string_view, ScriptAnswer (*)(const ScriptCall&)>;

ScriptCommands ApplicationScriptCommands();
ScriptCommands FindScriptCommands();
ScriptCommands RecordScriptCommands();
ScriptCommands FormatScriptCommands();
ScriptCommands WindowScriptCommands();

// The library of a command that changes it. One open read-only is refused, saying so, before anything is
// asked of it.
OVServices::IDatabase& Writable(OVServices::IDatabase& database);

// The text that `write` writes, as the answer: into the answer file, when there is one, a piece at a time and
// written as JSON text there, so that neither the text, as the export of a large library, nor its JSON is
// held whole. `write` answers whether all was written.
ScriptAnswer TextAnswer(const std::function<bool(std::ostream&)>& write, const std::string& answerFile);

// The list of `count` items that `item` makes in turn, each written as Qt writes it: into the answer file,
// when there is one, a piece at a time, so that the list, as the XML of a hundred thousand records, is never
// whole.
ScriptAnswer ListAnswer(std::size_t count, const std::function<QJsonValue(std::size_t)>& item,
                        const std::string& answerFile);

// The record of an open library that the text names, if there is one.
std::optional<RecordId> FindRecord(std::string_view idText);
// The ids' texts as a list, written directly: a list of a million would be held twice on its way to JSON
// text. A long one goes into the answer file, when there is one, a piece at a time.
ScriptAnswer IdsAnswer(std::span<const RecordId> ids, const std::string& answerFile = {});
