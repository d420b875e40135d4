/*
 * Converts between the text of a template and its groups, in which a field carries the literal
 * text around it. TemplateParser goes through the text once, from left to right, taking a bar, a
 * field name or a literal at each position and filling one open group until something closes it.
 * The way back writes each group's bar, prefix, field word and suffix in that order. Both
 * directions share magicFields, the words that don't depend on the reference type.
 */
#include "bibstyle/TemplateText.h"

#include "bibstyle/GroupEditing.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "gateway/FieldNames.h"

namespace Orvane::StyleUtils {
namespace {

struct FieldWord {
    std::wstring word;
    int fieldId;
};

const FieldWord magicFields[] = {
    {L"\n", LocalField::LineBreak},
    {L"Cited Pages", LocalField::CitedPages},
    {L"Citation", LocalField::Citation},
    {L"Bibliography Number", LocalField::BibliographyNumber},
    {L"Record Number", LocalField::RecordNumber},
    {L"Reference Type", LocalField::ReferenceType},
};

class TemplateParser {
public:
    TemplateParser(const CStyledString& text, const Quillmark::ReferenceType& type) : m_text(text)
    {
        for (const Quillmark::FieldLabel& field : type.fields) {
            // An empty label would match at every position without moving the parser on, so parse
            // would never end.
            if (const int number = MapField::GlobaltoQM(field.field); number != 0 && !field.label.empty())
                m_words.push_back({Common::UTF8ToWide(field.label), number});
        }
        // These come last, so on equal words the type's own label wins in wordHere.
        m_words.insert(m_words.end(), std::begin(magicFields), std::end(magicFields));
    }

    Groups parse()
    {
        while (m_position < m_text.length()) {
            if (m_text.text()[m_position] == L'|')
                readBar();
            else if (const FieldWord* word = wordHere())
                readField(*word);
            else
                readLiteral();
        }
        // The last group has no bar, field or space after it that would close it.
        CloseGroup();
        return std::move(m_groups);
    }

private:
    const FieldWord* wordHere() const
    {
        const std::wstring_view rest = std::wstring_view(m_text.text()).substr(m_position);
        const FieldWord* longest = nullptr;
        for (const FieldWord& candidate : m_words) {
            // The longest word wins: with the labels "Title" and "Title Prefix", the text "Title
            // Prefix" is one field. Case counts, but word ends don't, so "Titles" gives the field
            // Title and the suffix "s".
            if (rest.starts_with(candidate.word) &&
                (!longest || candidate.word.size() > longest->word.size()))
                longest = &candidate;
        }
        return longest;
    }

    void readBar()
    {
        CloseGroup();
        // Marks the group that comes next. Several bars in a row set the same flag, and a bar at
        // the very end is dropped because its group stays empty.
        m_group.barBefore = true;
        ++m_position;
    }

    void readField(const FieldWord& word)
    {
        // An open group with only a prefix is kept and takes the field, so "(Year" becomes one
        // group with the prefix "(".
        if (m_group.fieldId != LocalField::None)
            CloseGroup();
        m_group.fieldId = word.fieldId;
        m_group.style = m_text.styleAt(m_position);
        m_position += static_cast<int>(word.word.size());
    }

    // Up to a bar or a field, or past the first white space outside backquotes.
    void readLiteral()
    {
        const std::wstring& text = m_text.text();
        const int start = m_position;
        bool endsInSpace = false;
        while (!endsInSpace && m_position < m_text.length() && text[m_position] != L'|' && !wordHere()) {
            const wchar_t character = text[m_position++];
            // Jumps past the closing backquote, so bars, spaces and field names in between stay
            // literal. In "`A B`" the position goes from 1 to 5. Without a closing backquote, find
            // gives npos and the rest of the text is literal.
            if (character == L'`')
                m_position = static_cast<int>(std::min(text.find(L'`', m_position), text.size() - 1)) + 1;
            endsInSpace = character == L' ' || character == L'\t' || character == L'\r';
        }
        // A tab that starts a literal doesn't become the suffix of the field before it, but gets a
        // group of its own.
        if (text[start] == L'\t')
            CloseGroup();
        (m_group.fieldId == LocalField::None ? m_group.prefix : m_group.suffix) =
            m_text.Mid(start, m_position - start);
        // With the labels Author and Year, "Author, (Year)" splits after the space: Author with
        // the suffix ", ", then Year between parentheses.
        if (endsInSpace)
            CloseGroup();
    }

    // A group that holds nothing yet stays open.
    void CloseGroup()
    {
        if (m_group.fieldId == LocalField::None && m_group.prefix.empty())
            return;
        // Text without a field takes the style of its first character, read before HideQuotes
        // works on the prefix.
        if (m_group.fieldId == LocalField::None)
            m_group.style = m_group.prefix.styleAt(0);
        HideQuotes(m_group.prefix, m_group.prefixQuotes);
        HideQuotes(m_group.suffix, m_group.suffixQuotes);
        // The exchange also clears barBefore, so a bar counts for one group only.
        m_groups.push_back(std::exchange(m_group, {}));
    }

    // Held by reference, so the text must outlive the parser.
    const CStyledString& m_text;
    std::vector<FieldWord> m_words;
    int m_position = 0;
    GroupRec m_group;
    Groups m_groups;
};

// Nothing when the type has no such field.
std::optional<std::wstring> wordFor(int fieldId, RefType type)
{
    // Groups of plain text get an empty word rather than no word, which keeps them when unnamed
    // fields are skipped. A line break is answered here, before the table lookup could return its
    // "\n".
    switch (fieldId) {
    case LocalField::None:
    case LocalField::Nothing: return L"";
    case LocalField::Tab: return L"\t";
    case LocalField::LineBreak: return L"\r";
    default: break;
    }
    if (const auto* magic = std::ranges::find(magicFields, fieldId, &FieldWord::fieldId);
        magic != std::end(magicFields))
        return magic->word;
    std::wstring name = GetFieldName(MapField::QMtoGlobal(fieldId), type);
    return name.empty() ? std::nullopt : std::optional(std::move(name));
}

void appendGroup(CStyledString& text, const GroupRec& group, std::wstring_view word,
                 const TextStyle& wordStyle)
{
    if (group.barBefore)
        text.AddStyledText(L"|", {});
    text += ShowQuotes(group.prefix, group.prefixQuotes);
    text.AddStyledText(word, wordStyle);
    text += ShowQuotes(group.suffix, group.suffixQuotes);
}

} // namespace

Groups TextToGroups(const CStyledString& text, const Quillmark::ReferenceType& type)
{
    return TemplateParser(text, type).parse();
}

Groups TextToGroups(const CStyledString& text, RefType type)
{
    const Quillmark::ReferenceType* known = GetRefTypeService()->GetReferenceType(type);
    // An unknown type has no labels, so only the words in magicFields are recognized as fields.
    return TextToGroups(text, known ? *known : Quillmark::ReferenceType{});
}

CStyledString GroupsToStyledString(const Groups& groups)
{
    CStyledString text;
    for (const GroupRec& group : groups) {
        // A field without a generic name leaves its prefix and suffix in place. The word takes
        // only face and size from the group's style.
        appendGroup(text, group, wordFor(group.fieldId, RefType::Generic).value_or(L""),
                    {.face = group.style.face, .size = group.style.size});
    }
    return text;
}

LabelAndText GroupsToLabelAndText(int localRefType, const Groups& groups, bool skipFieldsWithoutName)
{
    const RefType type = MapRefType::QMtoGlobal(localRefType);
    if (type == RefType::None)
        return {L"*INVALID REFERENCE TYPE*"};
    LabelAndText result{RefTypeNameFromID(localRefType)};
    for (const GroupRec& group : groups) {
        // Skipping drops the whole group, with its bar, prefix and suffix. Otherwise {IGNORE}
        // stands in for the missing name.
        if (const auto word = wordFor(group.fieldId, type); word || !skipFieldsWithoutName)
            appendGroup(result.text, group, word.value_or(L"{IGNORE}"), group.style);
    }
    return result;
}

std::wstring RefTypeNameFromID(int localRefType)
{
    const auto* type = GetRefTypeService()->GetReferenceType(MapRefType::QMtoGlobal(localRefType));
    return type ? Common::UTF8ToWide(type->name) : L"";
}

} // namespace Orvane::StyleUtils
