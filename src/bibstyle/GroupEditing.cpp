/*
 * Finds, copies and adapts the groups of templates for the code that derives one template from
 * another. Lookups return a pointer or reference into the caller's own data, which must outlive it
 * and stay unchanged meanwhile. HideQuotes and ShowQuotes undo each other, as long as the text
 * isn't edited in between.
 */
#include "bibstyle/GroupEditing.h"

#include <QChar>

namespace Orvane {
namespace {

constexpr std::size_t kMaxHiddenQuotes = 4;

bool contains(const CStyledString& text, wchar_t character)
{
    return text.text().find(character) != std::wstring::npos;
}

bool separates(wchar_t c)
{
    // These belong to the text that follows: from ", §" just the comma and the space are stripped.
    if (c == L'`' || c == L'"' || c == L'§')
        return false;
    return QChar::isSpace(c) || QChar::isPunct(c) || QChar::isSymbol(c);
}

} // namespace

const GroupRec* FindGroup(const Groups& groups, int fieldId)
{
    const auto found = std::ranges::find(groups, fieldId, &GroupRec::fieldId);
    return found == groups.end() ? nullptr : &*found;
}

const Groups& GroupsOf(const TemplateMap& templates, int localRefType)
{
    // Static, so that the reference returned for a missing type stays valid, and the map gets no
    // entry.
    static const Groups none;
    const auto found = templates.find(static_cast<std::int16_t>(localRefType));
    return found == templates.end() ? none : found->second.groups;
}

const Groups& TemplateFor(const TemplateMap& templates, RefType type)
{
    const Groups& own = GroupsOf(templates, MapRefType::GlobaltoQM(type));
    return own.empty() ? GroupsOf(templates, kGenericTemplate) : own;
}

void HideQuotes(CStyledString& text, QuotePositions& positions)
{
    positions.clear();
    // Going backwards, each position still counts in the original text. For "`a`b" the quote at
    // index 2 gives 3, the one at index 0 gives 1, and "ab" is left with positions 1 and 3.
    for (int index = text.length() - 1; index >= 0 && positions.size() < kMaxHiddenQuotes; --index) {
        if (text.text()[index] == L'`') {
            positions.insert(positions.begin(), static_cast<std::uint16_t>(index + 1));
            text.Delete(index, 1);
        }
    }
}

CStyledString ShowQuotes(CStyledString text, const QuotePositions& positions)
{
    // Positions must ascend: each one counts the quotes already put back before it.
    for (const int position : positions)
        text.Insert(position - 1, L"`");
    return text;
}

Groups SubstituteField(const Groups& groups, int from, int to)
{
    const GroupRec* found = FindGroup(groups, from);
    if (!found)
        return {};
    GroupRec group = *found;
    group.fieldId = to;
    group.style = {};
    return {group};
}

void FixSeparatingPunctuation(GroupRec& group)
{
    // Looked up before prefix and suffix are overwritten below.
    const bool parentheses = contains(group.prefix, L'(') || contains(group.suffix, L')');
    const bool brackets = contains(group.prefix, L'[') || contains(group.suffix, L']');
    CStyledString rest = ShowQuotes(group.prefix, group.prefixQuotes);
    rest = rest.Mid(static_cast<int>(std::ranges::find_if_not(rest.text(), separates) - rest.text().begin()));

    group.prefix = L",\u00A0";
    // The stripping above may have removed the opening bracket: " (" leaves nothing, so "(" is
    // added again, whereas ", vol. (" leaves "vol. (", which still has it.
    if (parentheses && !contains(rest, L'('))
        group.prefix += L'(';
    else if (brackets && !contains(rest, L'['))
        group.prefix += L'[';
    group.prefix += rest;
    HideQuotes(group.prefix, group.prefixQuotes);
    group.suffix = parentheses ? L")" : brackets ? L"]" : L"";
    group.suffixQuotes.clear();
}

} // namespace Orvane
