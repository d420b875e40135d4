#pragma once

#include "foundation/files/CPath.h"
#include "foundation/scripting/ScriptDictionary.h"
#include "foundation/strings/LocalString.h"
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

using ScriptCommands = std::map<std::string_view, QJsonValue (*)(const ScriptCall&)>;

ScriptCommands ApplicationScriptCommands();
ScriptCommands FindScriptCommands();
ScriptCommands RecordScriptCommands();
ScriptCommands FormatScriptCommands();
ScriptCommands WindowScriptCommands();

// The record of an open library that the text names, if there is one.
std::optional<RecordId> FindRecord(std::string_view idText);
QJsonValue IdsAnswer(std::span<const RecordId> ids);
