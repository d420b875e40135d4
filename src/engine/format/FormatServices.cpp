#include "engine/format/FormatServices.h"

#include "bibstyle/CStyleCache.h"
#include "bibstyle/StyleFile.h"
#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/format/Formatter.h"
#include "engine/format/RecordsToFormat.h"
#include "engine/format/UserFormatContext.h"
#include "foundation/record/RecordXmlReader.h"
#include "foundation/text/Collator.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"
#include "foundation/xml/CXMLTree.h"

using namespace OVServices;
using Common::ToUTF8;

namespace Engine {
namespace {

// What a <format_reflist> asks for.
struct ListSpecification {
    Orvane::BibStyleRec style;
    int startingNumber = 1;
    std::string progressMessage;

    explicit ListSpecification(std::string_view xml)
    {
        const CElement root = CXMLTree(xml).first(L"format_reflist");
        Require(static_cast<bool>(root), Status::ConversionError);
        Require(Orvane::StyleUtils::GetStyleWithName(root.child(L"style").content(), style),
                Status::NotFound);
        startingNumber =
            static_cast<int>(Common::ParseInteger(root.child(L"starting-refnum").content()).value_or(1));
        progressMessage = ToUTF8(root.child(L"progress-message").content());
    }

    FormatRequest request(std::vector<QMRecord> records, FormatContext context) const
    {
        FormatRequest request = BibliographyRequest(std::move(records), std::move(context));
        request.startingNumber = startingNumber;
        return request;
    }
};

} // namespace

void Deliver(const BibliographyEntry& entry, IFormatServiceCallback& callback)
{
    callback.OnBeginRecord();
    int offset = 0;
    entry.text.forEachRun([&](std::wstring_view run, const TextStyle& style) {
        const std::string font = ToUTF8(style.font.text());
        while (!run.empty()) {
            const std::size_t length = std::min(run.find(L'\r'), run.size() - 1) + 1;
            std::string piece = ToUTF8(run.substr(0, length));
            std::erase(piece, IFormatServiceCallback::kHangingIndentMark);
            if (std::ranges::binary_search(entry.indents, offset))
                piece.insert(0, 1, IFormatServiceCallback::kHangingIndentMark);
            callback.OnFormatText(piece, {font, style.face, style.size, style.characterSet});
            offset += static_cast<int>(length);
            run.remove_prefix(length);
        }
    });
    callback.OnEndRecord();
}

Status FormatRecordListService::FormatRecordList(const IRecordList& list, std::string_view specXml,
                                                 IFormatServiceCallback& callback, IProgress* progress)
{
    return Guard([&] {
        const ListSpecification specification(specXml);
        // A copy, since the list may change while the progress window serves events.
        const std::vector<RecordId> ids(list.GetRecordIDs().begin(), list.GetRecordIDs().end());
        ProgressScope steps(progress, 2 * ids.size(), specification.progressMessage);

        const RecordsToFormat source(specification.style);
        std::vector<QMRecord> records;
        for (const RecordId& id : ids) {
            records.push_back(source.load(id, RecordsToFormat::Part::ForOrdering));
            steps.step();
        }
        // What only the entries print is read for each batch of them, so that it is never all held.
        FormatBibliography(
            specification.style, specification.request(std::move(records), UserFormatContext(ids)),
            [&](const BibliographyEntry& entry) {
                Deliver(entry, callback);
                steps.step();
            },
            [&](std::span<const int> indexes) {
                std::vector<QMRecord> whole;
                for (const int index : indexes)
                    whole.push_back(source.load(ids[index]));
                return whole;
            });
    });
}

Status FormatService::GetOutputStyles(std::vector<std::string>& names)
{
    return Guard([&] {
        names.clear();
        for (const auto& [name, entry] :
             Orvane::CStyleCache::GetInstance().LoadStyles(Orvane::StyleUtils::UserStylesFolder()))
            names.push_back(ToUTF8(name));
        std::ranges::sort(names, [](std::string_view a, std::string_view b) {
            return Collator::Default().compare(a, b) < 0;
        });
    });
}

Status FormatService::FormatReferences(std::string_view requestXml, IFormatServiceCallback& callback)
{
    return Guard([&] {
        const ListSpecification specification(requestXml);
        std::vector<QMRecord> records;
        RecordXmlReader reader([&](QMRecord&& record) {
            records.push_back(std::move(record));
            return true;
        });
        Require(reader.read(requestXml) == RecordXmlReader::Result::Ok, Status::ConversionError);
        FormatBibliography(specification.style,
                           specification.request(std::move(records), UserFormatContext()),
                           [&](const BibliographyEntry& entry) { Deliver(entry, callback); });
    });
}

} // namespace Engine
