/*
 * Turns the rows of a search into one bracketed expression and wraps it, with the options, into an
 * XML query document. Names and values are escaped while the expression is built, so the document
 * takes it in as finished XML. Values have an escaping of their own, of which decode undoes the
 * part that an XML parser leaves.
 */
#include "foundation/search/SearchSpec.h"

#include "foundation/text/QtText.h"
#include "foundation/xml/CXmlWriter.h"

#include <algorithm>
#include <span>

namespace Common {
namespace {

struct Replacement {
    std::wstring_view from, to;
};

// Uneven, but stored searches hold it so: "]" and "(" are escaped twice, "[" and ")" once. A parser would
// read a bare CR as a line feed, in a value as in a name.
constexpr Replacement kValueEscapes[] = {
    {L"]", L"&amp;#093;"}, {L"(", L"&amp;#040;"}, {L"&", L"&amp;"},  {L"\\", LR"(\\\\)"},
    {L"<", L"&lt;"},       {L")", L"&#041;"},     {L"[", L"&#091;"}, {L"\r", L"&#013;"},
};
// For "a]", encode gives "a&amp;#093;", a parser makes "a&#093;" of it, and this table restores
// "a]".
constexpr Replacement kEscapesLeftByParser[] = {{L"&#093;", L"]"}, {L"&#040;", L"("}, {LR"(\\\\)", L"\\"}};
constexpr Replacement kNameEscapes[] = {
    {L"&", L"&amp;"}, {L"<", L"&lt;"}, {L">", L"&gt;"}, {L"\r", L"&#013;"}};

std::wstring replaced(std::wstring_view text, std::span<const Replacement> table)
{
    std::wstring result;
    // One pass that never looks at its own output again, so the "&" of an escape just written
    // isn't escaped once more.
    while (!text.empty()) {
        const auto found =
            std::ranges::find_if(table, [&](const auto& row) { return text.starts_with(row.from); });
        result += found == table.end() ? text.substr(0, 1) : found->to;
        text.remove_prefix(found == table.end() ? 1 : found->from.size());
    }
    return result;
}

// A pasted control character would make the whole document unreadable.
bool isForbiddenInXml(wchar_t c)
{
    return (c < L' ' && c != L'\t' && c != L'\n' && c != L'\r') || c == 0xFFFE || c == 0xFFFF;
}

} // namespace

std::wstring SearchSpec::flatten_query() const
{
    std::wstring expression;
    std::size_t rows = 0;
    for (const SearchTerm& term : terms) {
        if (!term.usable())
            continue;
        const std::wstring comparison = ToQString(term.comparisonText).toUpper().toStdWString();
        const std::wstring row = L"'" + encodeName(term.fieldName) + L"' " + encodeName(comparison) + L" [" +
                                 encode(term.value) + L"]";
        // Each row closes one more bracket, and as many are opened in front at the end, when their
        // number is known. Three rows give (((A) OR (B)) AND (C)), which joins from first to last.
        // The first usable row's joint is not used.
        expression += rows++ == 0 ? row : L" " + encodeName(term.jointText) + L" (" + row + L")";
        expression += L')';
    }
    return std::wstring(rows, L'(') + expression;
}

std::wstring SearchSpec::encode(std::wstring_view value)
{
    std::wstring encoded = replaced(value, kValueEscapes);
    std::ranges::replace_if(encoded, isForbiddenInXml, L' ');
    return encoded;
}

std::wstring SearchSpec::decode(std::wstring_view parsed)
{
    return replaced(parsed, kEscapesLeftByParser);
}

std::wstring SearchSpec::encodeName(std::wstring_view name)
{
    return replaced(name, kNameEscapes);
}

std::string SearchSpec::build_xml(std::wstring_view extra) const
{
    const std::wstring expression = flatten_query();
    // Without a usable row there is no document, even if `extra` has content.
    if (expression.empty())
        return {};
    CXmlWriter xml;
    xml.OpenElement("QMQuery");
    xml.AddElement("MatchCase", matchCase);
    xml.AddElement("MatchWholeWords", matchWholeWords);
    xml.AddElement("UseIndexes", useIndexes);
    xml.AddElement("RecNumOptional", recNumOptional);
    xml.OpenElement("FlatQuery");
    // Already escaped by flatten_query. `extra` follows inside the same element and must be XML
    // already too.
    xml.AddXML(expression);
    xml.AddXML(extra);
    return xml.TakeOutput();
}

} // namespace Common
