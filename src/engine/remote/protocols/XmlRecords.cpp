#include "engine/remote/protocols/XmlRecords.h"

#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"

#include <yaz/marcdisp.h>

using Common::ToUTF8;
using Orvane::CElement;

namespace Engine::XmlRecords {

namespace {

constexpr std::size_t kLeaderLength = 24;
constexpr std::size_t kTagLength = 3;

std::string padded(std::wstring_view text, std::size_t length)
{
    std::string bytes = ToUTF8(text);
    bytes.resize(length, ' ');
    return bytes;
}

void addField(yaz_marc_t marc, const CElement& field)
{
    const std::string tag = padded(field.attribute(L"tag"), kTagLength);
    if (LocalName(field) == L"controlfield") {
        const std::string data = ToUTF8(field.content());
        yaz_marc_add_controlfield(marc, tag.c_str(), data.data(), data.size());
    } else if (LocalName(field) == L"datafield") {
        const std::string indicators =
            padded(field.attribute(L"ind1"), 1) + padded(field.attribute(L"ind2"), 1);
        yaz_marc_add_datafield(marc, tag.c_str(), indicators.data(), indicators.size());
        for (const CElement& subfield : field.children()) {
            const std::string data = padded(subfield.attribute(L"code"), 1) + ToUTF8(subfield.content());
            yaz_marc_add_subfield(marc, data.data(), data.size());
        }
    }
}

std::string exchangeRecordOf(const CElement& record)
{
    const auto leaders = Find(record, L"leader");
    if (leaders.empty())
        return {};
    const std::unique_ptr<yaz_marc_t_, decltype(&yaz_marc_destroy)> marc(yaz_marc_create(), yaz_marc_destroy);
    int lengths[6];
    yaz_marc_set_leader(marc.get(), padded(leaders.front().content(), kLeaderLength).c_str(), &lengths[0],
                        &lengths[1], &lengths[2], &lengths[3], &lengths[4], &lengths[5]);
    for (const CElement& field : leaders.front().parent().children())
        addField(marc.get(), field);
    const std::unique_ptr<wrbuf, decltype(&wrbuf_destroy)> bytes(wrbuf_alloc(), wrbuf_destroy);
    yaz_marc_write_iso2709(marc.get(), bytes.get());
    return {wrbuf_buf(bytes), wrbuf_len(bytes)};
}

void appendLines(std::wstring& lines, const CElement& parent)
{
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
