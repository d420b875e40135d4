/*
 * Writes the rows of a search into its query document and reads them back. Reading is all or
 * nothing: a missing option, a missing cell or a bad row number yields no search at all. Writing
 * numbers the usable rows from 1 without gaps, which is the numbering that reading demands.
 */
#include "foundation/search/StorableSearchSpec.h"

#include "foundation/xml/CXMLTree.h"
#include "foundation/xml/CXmlWriter.h"

namespace Common {
namespace {

// An element of a stored row, which holds a text and has its number as attribute.
struct Cell {
    const wchar_t *element, *attribute;
};

constexpr Cell kJoint{L"boolean", L"opID"};
constexpr Cell kComparison{L"qualifier", L"qualifierID"};
constexpr Cell kField{L"field", L"OVSfldID"};

// Reading requires each of these elements, so a name added here makes stored searches that lack it
// unreadable.
constexpr std::pair<const wchar_t*, bool SearchSpec::*> kOptions[] = {
    {L"MatchCase", &SearchSpec::matchCase},
    {L"MatchWholeWords", &SearchSpec::matchWholeWords},
    {L"RecNumOptional", &SearchSpec::recNumOptional},
    {L"UseIndexes", &SearchSpec::useIndexes},
};

template <class Number>
bool readCell(const CElement& row, const Cell& cell, Number& number, std::wstring& text)
{
    const CElement element = row.child(cell.element);
    number = static_cast<Number>(element.attributes().number(cell.attribute));
    text = element.content();
    // The number must be present, while the text may be empty.
    return !element.attribute(cell.attribute).empty();
}

// On failure the term may be half filled; the caller then discards the whole search.
bool readTerm(const CElement& row, SearchTerm& term)
{
    const CElement value = row.child(L"text");
    term.value = SearchSpec::decode(value.content());
    return value && readCell(row, kJoint, term.joint, term.jointText) &&
           readCell(row, kComparison, term.comparison, term.comparisonText) &&
           readCell(row, kField, term.field, term.fieldName);
}

} // namespace

std::optional<SearchSpec> StorableSearchSpec::read(std::string_view stored)
{
    return read(CXMLTree(stored).root());
}

std::optional<SearchSpec> StorableSearchSpec::read(const CElement& query, std::wstring_view rowsElement)
{
    const CElementCollection rows = query.child(rowsElement).select(L"terms.term");
    // The count is checked before anything is sized by it.
    if (query.name() != L"QMQuery" || rows.empty() || rows.size() > kMaxTerms)
        return std::nullopt;

    SearchSpec search;
    for (const auto& [name, option] : kOptions) {
        const CElement element = query.descendant(name);
        if (!element)
            return std::nullopt;
        // Any content other than "0" switches the option on, even an empty one.
        search.*option = element.content() != L"0";
    }

    search.terms.resize(rows.size());
    std::vector<bool> taken(rows.size());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        // The row's position is the fallback: at index 2 it is 3.
        const long order = rows[index].attributes().number(L"order", static_cast<long>(index) + 1);
        // The range test must come first, as it guards the index into `taken`. With as many slots
        // as rows and none used twice, success means that each slot is filled: orders 3, 1, 2
        // pass, while 1, 1, 2 fail at the second row.
        if (order < 1 || order > std::ssize(rows) || taken[order - 1] ||
            !readTerm(rows[index], search.terms[order - 1]))
            return std::nullopt;
        taken[order - 1] = true;
    }
    return search;
}

std::string StorableSearchSpec::make_storable_xml(std::wstring_view rowsElement) const
{
    CXmlWriter xml;
    const auto writeCell = [&](const Cell& cell, long number, std::wstring_view text) {
        xml.OpenElement(cell.element);
        xml.AddAttribute(cell.attribute, number);
        xml.AddXML(encodeName(text));
    };

    xml.OpenElement(rowsElement);
    xml.OpenElement("terms");
    long order = 0;
    for (const SearchTerm& term : terms) {
        if (!term.usable())
            continue;
        xml.OpenElement("term");
        // Counts written rows, not positions: if the second of three rows is unusable, the others
        // get 1 and 2.
        xml.AddAttribute("order", ++order);
        writeCell(kJoint, static_cast<long>(term.joint), term.jointText);
        writeCell(kComparison, static_cast<long>(term.comparison), term.comparisonText);
        writeCell(kField, static_cast<std::uint32_t>(term.field), term.fieldName);
        xml.OpenElement("text");
        xml.AddXML(encode(term.value));
        xml.CloseElement();
    }
    xml.CloseElement();
    xml.CloseElement();
    return build_xml(UTF8ToWide(xml.GetOutput()));
}

} // namespace Common
