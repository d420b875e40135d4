/*
 * Turns citations into works, one for each record or set of merged duplicates, and gathers
 * citations that stand together. Works live in blocks that stay in place, since the lists and maps
 * here hold plain pointers to them. A work is looked up by its record's index, then by its
 * description where duplicates merge, and is made only when neither finds it. Works made from
 * types alone have no record until WithRecords lends them one for the length of a call.
 */
#include "engine/format/CitedWorks.h"

#include "engine/core/Guard.h"
#include "engine/format/NameList.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/TextPieces.h"

using namespace Orvane;

namespace Engine {
namespace {

// Stricter than finding duplicates in a library, since nobody looks at what is merged here: the volumes of a
// work and the parts of an article stay apart.
constexpr Field kDescribingFields[] = {Field::Author, Field::Year,   Field::Title, Field::SecondaryTitle,
                                       Field::Volume, Field::Number, Field::Pages, Field::Edition};

// A tab goes before each field, even an empty one, so that neighbouring values can't run together:
// volume 1, number 23 differs from volume 12, number 3.
std::wstring descriptionOf(const QMRecord& record)
{
    std::wstring description = std::to_wstring(static_cast<int>(record.GetReferenceType()));
    for (const Field field : kDescribingFields)
        description.append(L"\t").append(Common::CollapseSpaces(record.GetField(field).text()));
    return FoldCase(description);
}

// The result points into the record, which must stay in place for as long as a work holds it.
std::unique_ptr<Work::Rare> readOf(const QMRecord& record)
{
    return std::make_unique<Work::Rare>(
        Work::Rare{.read = {.record = &record, .authors = ParseNames(record.GetField(Field::Author))}});
}

} // namespace

CitedWorks::CitedWorks(const BibStyleRec& style, const FormatRequest& request, std::span<const int> citations)
    : m_byRecord(request.records.size())
{
    for (const int index : citations) {
        const Citation& citation = request.citations[index];
        // The first citation opens a multiple even when marked contiguous, so that back() has one
        // to give.
        if (!citation.contiguous || m_multiples.empty())
            m_multiples.emplace_back();
        Work& work = workOf(request, citation.record);
        m_multiples.back().push_back({index, &citation, &work});
        // The multiple's first citation decides for all in it whether they have a footnote form.
        // The flag is only ever set here, so one citation that lists a work is enough.
        if (style.footnote.includeReferences || citation.hidden ||
            !HasFootnoteForm(style, *m_multiples.back().front().citation))
            work.listed = true;
    }
}

CitedWorks::CitedWorks(const FormatRequest& request)
{
    m_works.reserve(request.records.size());
    for (const QMRecord& record : request.records) {
        addListed({.rare = readOf(record), .referenceType = record.GetReferenceType()});
    }
}

CitedWorks::CitedWorks(std::span<const RefType> types)
{
    m_works.reserve(types.size());
    for (const RefType type : types)
        addListed({.referenceType = type});
}

void CitedWorks::addListed(Work work)
{
    // The count of works doubles as the record's index, which holds because the callers add one
    // work for each record, in order.
    const int record = static_cast<int>(m_works.size());
    work.recordIndex = record;
    work.appearance = record;
    work.listed = true;
    m_works.push_back(&store(std::move(work)));
}

Work& CitedWorks::store(Work work)
{
    // Each block twice the last, so that a short list takes little and a long one few blocks.
    constexpr std::size_t kFirstBlock = 8, kLargestBlock = 1024;
    // Thirty works fill blocks of 8 and 16 and take 6 places of a block of 32.
    if (m_storage.empty() || m_stored == m_blockSize) {
        m_blockSize = m_storage.empty() ? kFirstBlock : std::min(2 * m_blockSize, kLargestBlock);
        m_storage.push_back(std::make_unique<Work[]>(m_blockSize));
        m_stored = 0;
    }
    return m_storage.back()[m_stored++] = std::move(work);
}

Work& CitedWorks::workOf(const FormatRequest& request, int record)
{
    Require(record >= 0 && record < std::ssize(request.records), Status::NotFound);
    Work*& work = m_byRecord[record];
    if (work)
        return *work;

    const QMRecord& value = request.records[record];
    const bool merges = request.context.mergeDuplicates && !value.GetField(Field::Title).empty();
    // Without merging, this is the record's own slot, still null, so a new work is made. With
    // merging, it is the map's entry, null for a new description, and filling it lets later
    // duplicates find the work.
    Work*& same = merges ? m_byDescription[descriptionOf(value)] : work;
    if (!same) {
        same = &store(Work{.rare = readOf(value),
                           .referenceType = value.GetReferenceType(),
                           .recordIndex = record,
                           .appearance = static_cast<int>(m_works.size())});
        m_works.push_back(same);
    }
    work = same;
    // Reached once for each record, since later citations of it return above. If records 5 and 2
    // match and 5 is cited first, the work keeps 5 and 2 is noted here.
    if (work->recordIndex != record)
        m_duplicates[work].push_back(record);
    return *work;
}

void Work::setGroup(std::vector<Work*> works)
{
    if (!rare)
        rare = std::make_unique<Rare>();
    rare->group = std::move(works);
}

std::wstring Work::yearLetter() const
{
    return yearLetterIndex < 0 ? std::wstring() : LetterOf(static_cast<std::size_t>(yearLetterIndex));
}

std::vector<int> CitedWorks::recordsOf(const Work& work) const
{
    // Duplicates follow in the order of their first citation, not of their indexes.
    std::vector<int> all{work.recordIndex};
    if (const auto found = m_duplicates.find(&work); found != m_duplicates.end())
        all.insert(all.end(), found->second.begin(), found->second.end());
    return all;
}

PersonName FirstAuthorOf(const Work& work)
{
    return work.authors().empty() ? PersonName() : work.authors().front();
}

// The works must all differ: one given twice would lose its Rare at its first turn of the last
// loop and have nowhere to put its read back at the second.
void WithRecords(std::span<Work* const> works, const LoadRecords& load, bool whole,
                 const std::function<void()>& use)
{
    std::vector<int> indexes;
    indexes.reserve(works.size());
    for (const Work* work : works)
        indexes.push_back(work->recordIndex);
    // Lives until the function returns, so the pointers and name views into it last through use(),
    // but no longer.
    const std::vector<QMRecord> lent = load(indexes, whole);
    Require(lent.size() == works.size(), Status::NotFound);
    // What each held before, which it gets back after; one that held nothing holds nothing again.
    std::vector<std::optional<Work::Read>> own(works.size());
    for (std::size_t i = 0; i < works.size(); ++i) {
        Work& work = *works[i];
        Work::Read read{.record = &lent[i], .authors = ParseNames(lent[i].GetField(Field::Author))};
        // Only the read is exchanged, so a group the work already has is kept.
        if (work.rare)
            own[i] = std::exchange(work.rare->read, std::move(read));
        else
            work.rare = std::make_unique<Work::Rare>(Work::Rare{.read = std::move(read)});
    }
    use();
    for (std::size_t i = 0; i < works.size(); ++i) {
        Work& work = *works[i];
        // A work that came without a Rare loses all of it, including a group set during use().
        if (own[i])
            work.rare->read = std::move(*own[i]);
        else
            work.rare.reset();
    }
}

bool HasFootnoteForm(const BibStyleRec& style, const Citation& citation)
{
    return citation.place != Citation::Place::Text &&
           style.footnote.footnoteFormat != FootnoteFormat::AsInText;
}

std::wstring LetterOf(std::size_t index)
{
    // One is subtracted because no letter stands for zero: 25 gives "z", 26 gives LetterOf(0) and
    // "a", so "aa", and 702 gives LetterOf(26) and "a", so "aaa".
    constexpr std::size_t kLetters = 26;
    return (index < kLetters ? L"" : LetterOf(index / kLetters - 1)) +
           static_cast<wchar_t>(L'a' + index % kLetters);
}

} // namespace Engine
