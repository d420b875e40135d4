#pragma once

#include <functional>
#include <optional>
#include <string>

// The rule of a smart or combined group as the sync service carries it: a small document whose one rule is
// the rule's name, a semicolon and its text. Groups and sets that a combined group names go by the server's
// GUID on the wire and by their local id in the library.
namespace Engine::GroupSpec {

// Gives the other name of an id or a GUID, or nothing when it has none.
using Translate = std::function<std::optional<std::string>(const std::string&)>;

// For a rule name of "SEARCH" or "SET_SEARCH"; an empty name gives the document of a plain group.
std::string Write(const std::string& ruleName, const std::string& ruleText, const Translate& toGuid);

struct Rule {
    std::string name, text;
};
// Nothing when the document holds no rule that can be read.
std::optional<Rule> Read(const std::string& spec, const Translate& toId);

// Each <group> and <groupset> element of a combined group's rule that holds a whole name of the other kind
// gets that name; the rest of the text stays as it is.
std::string TranslateMembers(const std::string& text, const Translate& translate);

} // namespace Engine::GroupSpec
