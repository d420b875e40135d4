/*
 * Splits a field code into words, quoted texts and switches, and puts codes together. The helpers
 * take what they read off the front of the view they are given, so their calls must follow the
 * order of the code. The constructor skips the keyword and keeps the rest as tokens, which
 * argument and option then search.
 */
#include "writer/model/FieldCode.h"

#include <algorithm>
#include <cwctype>

namespace Writer {

namespace {

using Word::FieldType;

// In capitals, since keywordOf gives capitals. The table is read in both directions: typeOf looks
// up the word, compose the type.
constexpr std::pair<std::wstring_view, FieldType> kKeywords[] = {
    {L"ADDIN", FieldType::Addin},         {L"QUOTE", FieldType::Quote},
    {L"HYPERLINK", FieldType::Hyperlink}, {L"REF", FieldType::Ref},
    {L"SEQ", FieldType::Sequence},        {L"MACROBUTTON", FieldType::MacroButton},
    {L"LINK", FieldType::Link},           {L"TOC", FieldType::TableOfContents},
};
constexpr std::wstring_view kBlanks = L" \t\r\n";

void skipBlanks(std::wstring_view& code)
{
    // If there is nothing but blanks, the search finds no position and the view becomes empty.
    code.remove_prefix(std::min(code.find_first_not_of(kBlanks), code.size()));
}

std::wstring_view takeWord(std::wstring_view& code)
{
    const std::wstring_view word = code.substr(0, code.find_first_of(kBlanks));
    code.remove_prefix(word.size());
    return word;
}

std::wstring takeQuoted(std::wstring_view& code)
{
    std::wstring text;
    // Begins behind the opening quote, which the caller has seen.
    std::size_t index = 1;
    for (; index < code.size() && code[index] != L'"'; ++index) {
        // A backslash escapes only a quote or another backslash, so a\\b and a\b both give a\b.
        const bool escapes = code[index] == L'\\' && index + 1 < code.size() &&
                             (code[index + 1] == L'"' || code[index + 1] == L'\\');
        text += code[escapes ? ++index : index];
    }
    // Without a closing quote the text reaches to the end of the code.
    code.remove_prefix(std::min(index + 1, code.size()));
    return text;
}

} // namespace

FieldCode::FieldCode(std::wstring_view code)
{
    skipBlanks(code);
    takeWord(code);
    for (skipBlanks(code); !code.empty(); skipBlanks(code)) {
        if (code.front() == L'"') {
            m_tokens.push_back({takeQuoted(code)});
        } else if (code.front() == L'\\' && code.size() > 1) {
            // Made lower case, so option must be asked for a small letter. Only one letter is
            // taken: \l"x" gives the switch l and then x.
            m_tokens.push_back({std::wstring(1, std::towlower(code[1])), true});
            code.remove_prefix(2);
        } else {
            // A single backslash at the end also comes here and is taken as a word, so each round
            // uses up something.
            m_tokens.push_back({std::wstring(takeWord(code))});
        }
    }
}

std::wstring FieldCode::keywordOf(std::wstring_view code)
{
    skipBlanks(code);
    std::wstring keyword(takeWord(code));
    std::ranges::transform(keyword, keyword.begin(), std::towupper);
    return keyword;
}

FieldType FieldCode::typeOf(std::wstring_view code)
{
    const auto found =
        std::ranges::find(kKeywords, keywordOf(code), [](const auto& row) { return row.first; });
    return found == std::end(kKeywords) ? FieldType::Other : found->second;
}

std::wstring FieldCode::compose(FieldType type, std::wstring_view text)
{
    const auto found = std::ranges::find(kKeywords, type, [](const auto& row) { return row.second; });
    std::wstring code = L" ";
    // A type without a keyword gives the text alone between blanks; an empty text gives just " TOC
    // ".
    for (const std::wstring_view part : {found == std::end(kKeywords) ? L"" : found->first, text}) {
        if (!part.empty())
            code.append(part).append(L" ");
    }
    return code;
}

std::wstring FieldCode::quoted(std::wstring_view text)
{
    std::wstring result = L"\"";
    for (const wchar_t character : text) {
        // The reverse of takeQuoted: a"b becomes "a\"b".
        if (character == L'"' || character == L'\\')
            result += L'\\';
        result += character;
    }
    return result + L'"';
}

std::wstring FieldCode::argument(std::size_t index) const
{
    const auto firstSwitch = std::ranges::find_if(m_tokens, &Token::isSwitch);
    // In REF x \h y, argument 0 is x and argument 1 is empty, because y comes after a switch.
    return index < static_cast<std::size_t>(firstSwitch - m_tokens.begin()) ? m_tokens[index].text : L"";
}

std::optional<std::wstring> FieldCode::option(wchar_t letter) const
{
    auto token =
        std::ranges::find_if(m_tokens, [&](const Token& t) { return t.isSwitch && t.text[0] == letter; });
    if (token == m_tokens.end())
        return std::nullopt;
    // In \l "a" \h, l gives a, h an empty text and x nothing. Any word right after a switch counts
    // as its value.
    return ++token == m_tokens.end() || token->isSwitch ? L"" : token->text;
}

bool FieldCode::hasAnyOption(std::wstring_view letters) const
{
    return std::ranges::any_of(letters, [this](wchar_t letter) { return option(letter).has_value(); });
}

} // namespace Writer
