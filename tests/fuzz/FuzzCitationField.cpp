/*
 * Feeds arbitrary bytes to the readers of citation data. The first byte chooses one of twelve
 * readers and the rest is its text. Ten of them load XML, and what loads must be stored in a form
 * that loads again and is stored the same; the other two parse typed citations.
 */
#include "citation/UnformattedSpec.h"
#include "citation/xml/CitationXml.h"
#include "foundation/text/Utf8.h"
#include "fuzz/FuzzTargets.h"

namespace Fuzz {

namespace {

// The two stored texts are compared, not the input with the first, since the input may spell the
// same value in another way. Input that doesn't load is simply passed over.
template <class Value, class Load, class Store>
void readBack(std::string_view xml, Load load, Store store)
{
    Value value{};
    if (!load(xml, value))
        return;
    const std::string stored = store(value);
    Value again{};
    Check(load(stored, again), "a field that was written can't be read");
    Check(store(again) == stored, "a field reads back otherwise");
}

template <class Value>
void readBack(std::string_view xml)
{
    readBack<Value>(
        xml, [](std::string_view text, Value& value) { return WT::LoadXML(text, value); },
        [](const Value& value) { return WT::StoreXML(value); });
}

// What a user typed between the delimiters.
void parseTyped(std::string_view bytes, bool converterSyntax)
{
    // No result is compared here: the parsing and the writing back only have to get through any
    // text.
    const WT::UnformattedSpec syntax(converterSyntax);
    const std::wstring typed = syntax.StripDelimiters(Common::UTF8ToWide(bytes));
    for (const std::wstring& member : syntax.ExtractCitations(typed)) {
        WT::Citation citation;
        if (syntax.ParseUnformatted(member, citation))
            syntax.MakeUnformatted(citation);
    }
}

} // namespace

void CitationField(std::string_view bytes)
{
    if (bytes.empty())
        return;
    const std::string_view text = bytes.substr(1);
    // As unsigned, a byte above 127 can't give a negative remainder: 255 gives 3, the layout
    // defaults. Only 11 reaches the default case.
    switch (static_cast<unsigned char>(bytes.front()) % 12) {
    case 0: return readBack<std::vector<WT::Citation>>(text);
    case 1:
        return readBack<std::vector<WT::Citation>>(
            text, [](std::string_view xml, auto& citations) { return WT::LoadKSXML(xml, citations); },
            [](const auto& citations) { return WT::StoreKSXML(citations); });
    case 2: return readBack<WT::LayoutSpec>(text);
    case 3: return readBack<WT::LayoutDefaultsSpec>(text);
    case 4: return readBack<WT::LiveFormatSpec>(text);
    case 5: return readBack<WT::LibrariesUsedSpec>(text);
    case 6: return readBack<WT::LibraryKeysSpec>(text);
    case 7: return readBack<WT::ReferenceGroupsSpec>(text);
    case 8: return readBack<WT::DefaultCategoryHeadingStylesSpec>(text);
    case 9: return readBack<WT::Figure>(text);
    case 10: return parseTyped(text, false);
    default: return parseTyped(text, true);
    }
}

} // namespace Fuzz
