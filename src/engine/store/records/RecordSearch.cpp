#include "engine/store/records/RecordSearch.h"

#include "engine/core/Progress.h"
#include "engine/query/DuplicateKey.h"
#include "engine/query/QueryMatcher.h"
#include "engine/query/SortOrder.h"
#include "engine/store/records/RecordList.h"
#include "engine/store/records/RecordScan.h"
#include "engine/store/records/RecordStore.h"

using namespace OVServices;

namespace Engine {

namespace {

std::vector<RecordId> candidatesOf(Library& library, Place place, const Query& query,
                                   const IRecordList* scope)
{
    if (!scope) {
        const auto since = query.earliestAdded();
        const RecordStore& records = library.records();
        return IdsOf(library.keyOf(place),
                     since ? records.numbersAddedSince(*since, place) : records.numbers(place));
    }
    std::vector<RecordId> ids;
    std::ranges::copy_if(scope->GetRecordIDs(), std::back_inserter(ids),
                         [&](const RecordId& id) { return library.placeOf(id) == place; });
    return ids;
}

AttachmentHits searchAttachments(const Library& library, const Query& query,
                                 std::span<const RecordId> candidates)
{
    AttachmentHits hits(query.terms.size());
    std::vector<int> numbers;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        if (query.terms[i].field != Field::AnyFieldAndPdf)
            continue;
        if (numbers.empty()) {
            std::ranges::transform(candidates, std::back_inserter(numbers), &RecordId::number);
            std::ranges::sort(numbers);
        }
        for (const auto& extension : library.extensions())
            extension->searchAttachments(query.terms[i], numbers, hits[i]);
    }
    return hits;
}

} // namespace

std::vector<RecordId> SearchRecords(Library& library, Place place, const Query& query,
                                    const IRecordList* scope, IProgress* progress)
{
    const std::vector<RecordId> candidates = candidatesOf(library, place, query, scope);
    ProgressScope steps(progress, candidates.size(), "IDS_ENGINE_SEARCHING");
    const AttachmentHits attachmentHits = searchAttachments(library, query, candidates);
    const TypeNames typeNames;

    std::vector<char> matched(candidates.size());
    ScanRecords(candidates, steps, [&] {
        return [&, matcher = QueryMatcher(query, typeNames, attachmentHits)](
                   std::size_t position, const RecordView& record) mutable {
            matched[position] = matcher.matches(record);
        };
    });

    std::vector<RecordId> found;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (matched[i])
            found.push_back(candidates[i]);
    }
    return found;
}

std::vector<RecordId> SortRecords(std::span<const RecordId> ids, const SortOrder& order, IProgress* progress)
{
    // The caller's list may change while the progress window lets other code run.
    const std::vector<RecordId> unsorted(ids.begin(), ids.end());
    ProgressScope steps(progress, unsorted.size(), "IDS_ENGINE_SORTING");
    std::vector<std::string> keys(unsorted.size());
    ScanRecords(unsorted, steps, [&] {
        return [&](std::size_t position, const RecordView& record) { keys[position] = order.keyOf(record); };
    });

    std::vector<RecordId> sorted;
    sorted.reserve(unsorted.size());
    for (const std::uint32_t position : OrderOf(keys))
        sorted.push_back(unsorted[position]);
    return sorted;
}

std::vector<std::string> DuplicateKeysOf(std::span<const RecordId> ids, const DuplicateKey& key,
                                         IProgress* progress)
{
    ProgressScope steps(progress, ids.size(), "IDS_ENGINE_FINDING_DUPLICATES");
    std::vector<std::string> keys(ids.size());
    ScanRecords(ids, steps, [&] {
        return [&keys, own = key](std::size_t position, const RecordView& record) mutable {
            keys[position] = own.of(record);
        };
    });
    return keys;
}

void ReadDuplicateKeys(std::span<const RecordId> ids, const DuplicateKey& key, IProgress* progress,
                       const std::function<DuplicateKeyReceiver()>& makeReceiver)
{
    ProgressScope steps(progress, ids.size(), "IDS_ENGINE_FINDING_DUPLICATES");
    ScanRecords(ids, steps, [&] {
        return [receive = makeReceiver(), own = key](std::size_t, const RecordView& record) mutable {
            if (const std::string text = own.of(record); !text.empty())
                receive(text);
        };
    });
}

} // namespace Engine
