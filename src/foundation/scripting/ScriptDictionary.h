#pragma once

#include "platform/events/EventValue.h"

#include <map>
#include <optional>
#include <span>

// The scripting commands, as qmscript offers them and the application answers them. People's scripts rely on
// these names.
namespace Scripting {

struct CommandForm {
    enum class Direct { None, Text, OptionalText, Path, RecordIds };

    std::string_view name;
    Direct direct;
    std::string_view directName;
    std::vector<std::string_view> requiredKeys;
    std::vector<std::string_view> optionalKeys;
    std::string_view summary;
};

std::span<const CommandForm> Dictionary();
const CommandForm* FindCommand(std::string_view name);

inline constexpr Platform::FourCC kEventClass = 'QMsc';
inline constexpr Platform::FourCC kRunCommand = 'Run ';
// The reply is a record that holds one of these.
inline constexpr Platform::FourCC kAnswer = 'JSON';   // A list of one value, as JSON text.
inline constexpr Platform::FourCC kTryLater = 'Busy'; // A long operation is under way.
// True: the answer, as kAnswer's text, is in the request's answer file instead.
inline constexpr Platform::FourCC kAnswerInFile = 'AnsF';
// Beside an answer, what the user would have been told of on the way, as a damaged record: lines of text.
inline constexpr Platform::FourCC kNotices = 'Note';

// One call of a command. The texts are as the caller gave them: an import's need not be UTF-8.
struct Request {
    std::string command;
    std::vector<std::string> direct;
    std::map<std::string, std::string, std::less<>> keys;
    std::string workingFolder; // Where relative paths start.
    // Where the text of an import lies when it came from standard input, which may be larger than a request
    // can carry: the application reads it a chunk at a time, as it reads the user's files.
    std::string importFile;
    // An empty file of the caller's own, where a long answer goes instead of into the reply, which would
    // otherwise be held several times over on its way: the ids of a million imported records are 60 MB.
    std::string answerFile;

    // Why the request doesn't fit the dictionary; empty when it does.
    std::string usageFault() const;

    Platform::EventValue toValue() const;
    static Request fromValue(const Platform::EventValue& value);
};

} // namespace Scripting
