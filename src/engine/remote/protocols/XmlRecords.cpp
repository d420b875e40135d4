/*
 * Turns a record's XML into text for an import filter. MARCXML is taken apart into fields, which
 * YAZ puts together as an exchange record; other XML is walked for its text and becomes lines.
 * Elements are matched by local name throughout, so the prefix that a server picks doesn't matter.
 */
#include "engine/remote/protocols/XmlRecords.h"

#include "engine/import/filter/YazLibrary.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"

using Common::ToUTF8;
using Orvane::CElement;

namespace Engine::XmlRecords {

namespace {

constexpr std::size_t kLeaderLength = 24;
constexpr std::size_t kTagLength = 3;

// Pads with blanks or cuts, so the result has exactly the given number of bytes: "1" at length 3
// becomes "1" and two blanks. The length counts UTF-8 bytes, not characters.
std::string padded(std::wstring_view text, std::size_t length)
{
    std::string bytes = ToUTF8(text);
    bytes.resize(length, ' ');
    return bytes;
}

std::optional<YazLibrary::Field> fieldOf(const CElement& element)
{
    YazLibrary::Field field{.tag = padded(element.attribute(L"tag"), kTagLength)};
    if (LocalName(element) == L"controlfield") {
        field.isControl = true;
        field.data = ToUTF8(element.content());
    } else if (LocalName(element) == L"datafield") {
        // The data of a data field is its two indicators. A missing one becomes a blank, so that
        // the second keeps its position.
        field.data = padded(element.attribute(L"ind1"), 1) + padded(element.attribute(L"ind2"), 1);
        // The code and the text are joined: code "a" with the text "Dune" is passed on as "aDune".
        for (const CElement& subfield : element.children())
            field.subfields.push_back(padded(subfield.attribute(L"code"), 1) + ToUTF8(subfield.content()));
    } else {
        return std::nullopt;
    }
    return field;
}

std::string exchangeRecordOf(const CElement& record)
{
    const auto leaders = Find(record, L"leader");
    if (leaders.empty())
        return {};
    std::vector<YazLibrary::Field> fields;
    // The fields are looked for beside the leader, so it doesn't matter how many elements are
    // wrapped around the record. The leader itself is among these children, and fieldOf drops it,
    // as it does whatever else is no field.
    for (const CElement& element : leaders.front().parent().children()) {
        if (auto field = fieldOf(element))
            fields.push_back(std::move(*field));
    }
    return YazLibrary::Loaded().exchangeRecord(padded(leaders.front().content(), kLeaderLength), fields);
}

void appendLines(std::wstring& lines, const CElement& parent)
{
    // An element with no content of its own gives no line but is searched for lines further down.
    // One that has content gives a single line and isn't entered.
    for (const CElement& element : parent.children()) {
        if (Common::Trim(element.content()).empty())
            appendLines(lines, element);
        else
            lines.append(LocalName(element)).append(L": ").append(Common::CollapseSpaces(element.text())) +=
                L'\n';
    }
}

} // namespace

std::wstring_view LocalName(const CElement& element)
{
    // A name without a colon is kept whole, since npos + 1 wraps round to 0. "marc:leader" gives
    // "leader".
    return std::wstring_view(element.name()).substr(element.name().find(L':') + 1);
}

Orvane::CElementCollection Find(const CElement& within, std::wstring_view localName)
{
    Orvane::CElementCollection found = within.descendants();
    std::erase_if(found, [&](const CElement& element) { return LocalName(element) != localName; });
    return found;
}

std::string ToFilterText(const CElement& record, bool isMarc)
{
    if (isMarc)
        return exchangeRecordOf(record);
    std::wstring lines;
    appendLines(lines, record);
    return ToUTF8(lines);
}

} // namespace Engine::XmlRecords
