/*
 * Turns a group's rule into a small XML document and back. Write joins name and text with a
 * semicolon, escapes the result and wraps it; Read parses the document and splits at the first
 * semicolon. Both pass the text of a combined rule, and of no other, through TranslateMembers.
 */
#include "engine/sync/GroupSpec.h"

#include "foundation/text/Utf8.h"
#include "foundation/xml/CXMLTree.h"
#include "foundation/xml/CXmlWriter.h"

#include <cstring>

namespace Engine::GroupSpec {

namespace {

constexpr const char* kCombined = "SET_SEARCH";

} // namespace

std::string TranslateMembers(const std::string& text, const Translate& translate)
{
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('<', at);
        if (open == std::string::npos)
            break;
        std::string tag;
        // The closing bracket is part of what is compared, so a groupset isn't taken for a group.
        for (const char* name : {"<group>", "<groupset>"})
            if (text.compare(open, std::strlen(name), name) == 0)
                tag = name;
        if (tag.empty()) {
            out.append(text, at, open + 1 - at);
            at = open + 1;
            continue;
        }
        const std::size_t start = open + tag.size();
        const std::string close = "</" + tag.substr(1);
        const std::size_t end = text.find(close, start);
        if (end == std::string::npos)
            break;
        out.append(text, at, start - at);
        const std::string name = text.substr(start, end - start);
        // A name without a counterpart is kept, so an unknown member survives the trip.
        out += translate(name).value_or(name);
        out += close;
        at = end + close.size();
    }
    // What follows the last element, or an element left unclosed, is copied unchanged.
    out.append(text, std::min(at, text.size()));
    return out;
}

std::string Write(const std::string& ruleName, const std::string& ruleText, const Translate& toGuid)
{
    std::string entry;
    if (!ruleName.empty())
        entry = ruleName + ";" + (ruleName == kCombined ? TranslateMembers(ruleText, toGuid) : ruleText);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><group version=\"1\"><rules><rule>" +
           MakeEscaped(entry) + "</rule></rules></group>";
}

std::optional<Rule> Read(const std::string& spec, const Translate& toId)
{
    const Orvane::CXMLTree tree(spec);
    if (!tree)
        return std::nullopt;
    const std::string entry = Common::ToUTF8(tree.root().child(L"rules").child(L"rule").text());
    const std::size_t semicolon = entry.find(';');
    // An empty name, which Write takes for a plain group, leaves an empty entry and so gives
    // nothing here.
    if (semicolon == std::string::npos || semicolon == 0)
        return std::nullopt;
    // Only the first semicolon splits: "SEARCH;a;b" gives the name "SEARCH" and the text "a;b".
    Rule rule{entry.substr(0, semicolon), entry.substr(semicolon + 1)};
    if (rule.name == kCombined)
        rule.text = TranslateMembers(rule.text, toId);
    return rule;
}

} // namespace Engine::GroupSpec
