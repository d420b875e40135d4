#include "engine/store/api/RecordListExtension.h"

#include "citation/UnformattedSpec.h"
#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/query/DuplicateKey.h"
#include "engine/query/SortOrder.h"
#include "engine/store/records/LibrarySort.h"
#include "engine/store/records/RecordList.h"
#include "engine/store/records/RecordScan.h"
#include "engine/store/records/RecordSearch.h"
#include "engine/store/records/RecordStore.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/text/PersonName.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"

#include <QThreadPool>

#include <algorithm>
#include <cwctype>
#include <limits>
#include <numeric>
#include <unordered_map>

using namespace OVServices;
using Common::ToUTF8;
using Common::UTF8ToWide;

namespace Engine {

namespace {

RecordRow rowOf(const RecordId& id, std::span<const Field> fields)
{
    const Library* library = Library::Find(id.database);
    const RecordRow none{.texts = std::vector<std::string>(fields.size())};
    if (!library || library->placeOf(id) == Place::Nowhere)
        return none;
    std::string bytes;
    try {
        bytes = library->records().bytesOf(id.number);
    } catch (const StatusError& error) {
        // Shown empty; the user has been told which record it is.
        if (error.status() != Status::DatabaseDamaged)
            throw;
        return none;
    }
    const RecordView record(id.number, bytes);
    RecordRow row{true, record.type(), record.added(), record.updated()};
    for (const Field field : fields)
        row.texts.push_back(record.plainText(field));
    return row;
}

// As the add-in unformats a citation: "Smith, 2001 #1", ", 2001 #1" without an author, "Smith,  #1" without a
// year, and so ",  #1" with neither, which is read back as "#1" is.
std::wstring temporaryCitation(const WT::UnformattedSpec& syntax, std::string_view authors,
                               std::string_view year, std::string_view key)
{
    WT::Citation citation;
    citation.Author = PersonName::Parse(FirstParagraph(UTF8ToWide(Common::Trim(authors)))).surname;
    citation.Year = UTF8ToWide(year);
    const std::wstring text = syntax.MakeUnformatted(citation);
    // The key may be a label, where a citation has only a record number.
    return key.empty() ? text : text + L" " + syntax.m_strRecNumMarker + UTF8ToWide(key);
}

// Whether the ids are the whole library in that order as it stands, the order it keeps: a list sorted once
// and shown since may no longer be, as a record changed meanwhile goes elsewhere in that order.
bool isKeptOrder(std::span<const RecordId> ids, const SortOrder& order)
{
    Library* library = ids.empty() ? nullptr : Library::Find(ids.front().database);
    return library && library->isOpen() && ids.front().database == library->keyOf(Place::Library) &&
           library->sort().keeps(order, ids);
}

// Each character beyond ASCII whose fold is other than itself, with that fold: made once, for the letters
// that may sort elsewhere than their folded spelling. Not the Korean syllables, which fold to their letters
// and collate as those.
const std::vector<std::pair<wchar_t, std::wstring>>& foldedLetters()
{
    static const std::vector<std::pair<wchar_t, std::wstring>> letters = [] {
        std::vector<std::pair<wchar_t, std::wstring>> found;
        for (wchar_t c = 0x80; c < 0xFFFE; ++c) {
            if ((c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xD800 && c < 0xE000))
                continue;
            if (std::wstring fold = Orvane::FoldText({&c, 1});
                !fold.empty() && fold != std::wstring_view(&c, 1))
                found.emplace_back(c, std::move(fold));
        }
        return found;
    }();
    return letters;
}

// The texts between which to look, in the order, for rows that begin with `wanted` (folded): those that
// collate from `wanted` up to it followed by the last of all characters; those of each letter that folds to a
// piece of `wanted` but collates elsewhere than that piece ("þ", typed "th", after "z"), one such letter to a
// row; and, where `wanted` ends in digits, which collate as numbers ("9" before "10"), those of each longer
// number that begins with them, from its zeros to its nines.
struct Span {
    std::wstring first, end;
};
std::vector<Span> spansOf(const std::wstring& wanted, const Collator& collator)
{
    constexpr std::size_t kLongestNumber = 20;
    constexpr wchar_t kLast = L'\uFFFF'; // Collates after every character.
    std::vector<Span> spans{{wanted, wanted + kLast}};
    std::size_t digits = 0;
    while (digits < wanted.size() && iswdigit(wanted[wanted.size() - 1 - digits]))
        ++digits;
    for (std::size_t more = 1; digits > 0 && digits + more <= kLongestNumber; ++more)
        spans.push_back({wanted + std::wstring(more, L'0'), wanted + std::wstring(more, L'9') + kLast});
    for (const auto& [letter, fold] : foldedLetters()) {
        std::optional<bool> sortsElsewhere;
        for (std::size_t at = 0; at < wanted.size(); ++at) {
            const std::wstring_view rest = std::wstring_view(wanted).substr(at);
            if (!rest.starts_with(fold) && !std::wstring_view(fold).starts_with(rest))
                continue;
            const std::wstring alone(1, letter);
            if (!sortsElsewhere) // Else it sorts among the texts that begin with its fold.
                sortsElsewhere =
                    collator.compare(alone, fold) < 0 || collator.compare(alone, fold + kLast) >= 0;
            if (!*sortsElsewhere)
                break;
            std::wstring first = wanted.substr(0, at) + alone;
            if (rest.starts_with(fold))
                first += rest.substr(fold.size());
            spans.push_back({first, first + kLast});
        }
    }
    return spans;
}

// Where the rows whose text in a field sorted by its number begins with `wanted` (folded) lie in that order:
// among those of each span of numbers, and, where `unread`, among those whose text reads as no number, which
// sort as 0. Nothing where the rows must be read one by one instead: a file's links sort by their count, and
// a text that begins with a zero or a sign may read as any number.
struct NumberSpans {
    std::vector<std::pair<std::int64_t, std::int64_t>> spans; // From, to, both in.
    bool unread = false;
};
std::optional<NumberSpans> numberSpansOf(Field field, const std::wstring& wanted)
{
    const bool numbered = field == Field::RecordNumber;
    if (field == Field::AddedToLibrary || field == Field::LastUpdated || field == Field::NumberOfAuthors)
        return NumberSpans(); // No record holds a text in them.
    if (wanted.empty() || (!numbered && field != Field::Rating && field != Field::ReadStatus))
        return std::nullopt;
    const auto isDigit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
    const bool digits = !wanted.empty() && std::ranges::all_of(wanted, isDigit);
    // A record's number is written without a zero before it or a sign, and a text that reads as a number
    // begins with its sign or a digit: one that begins with anything else can only be one that doesn't.
    if (numbered && (!digits || (wanted.size() > 1 && wanted.front() == L'0')))
        return NumberSpans();
    if (!numbered && (wanted.front() == L'0' || wanted.front() == L'-'))
        return std::nullopt;
    NumberSpans found{.unread = !numbered};
    if (!digits)
        return found;
    constexpr auto kMost = std::numeric_limits<std::int64_t>::max();
    const std::optional<std::int64_t> typed = Common::ParseInteger(ToUTF8(wanted));
    // The numbers written as what was typed and as many digits more, from its zeros to its nines; 0 alone.
    if (typed == 0)
        found.spans.emplace_back(0, 0);
    for (__int128 from = typed.value_or(0), width = 1; from > 0 && from <= kMost; from *= 10, width *= 10)
        found.spans.emplace_back(static_cast<std::int64_t>(from),
                                 static_cast<std::int64_t>(std::min<__int128>(from + width - 1, kMost)));
    return found;
}

// The first row that `begins`, found by halving the numbers of the list, which is the whole library in its
// kept order by such a field, and reading only the rows of numbersOf's spans; those whose text reads as no
// number are read on several threads, as the pass over all would read them.
template <class Begins>
std::optional<int> halvedNumberRow(std::span<const RecordId> ids, const SortOrder& order,
                                   const NumberSpans& spans, const Begins& begins)
{
    const auto& [field, ascending] = order.keys().front();
    Library& library = *Library::Find(ids.front().database);
    std::string bytes;
    RecordView record;
    const auto read = [&](std::size_t position) {
        bytes = library.records().bytesOf(ids[position].number);
        record.assign(ids[position].number, bytes);
    };
    const auto numberAt = [&](std::size_t position) {
        if (field == Field::RecordNumber)
            return std::int64_t(ids[position].number);
        read(position);
        return SortOrder::NumberOf(record, field).value_or(0);
    };
    // Ascending, the first position whose number is `bound` or more; descending, the first whose number is
    // `bound` or less.
    const auto passed = [&](__int128 bound) {
        std::size_t first = 0;
        for (std::size_t count = ids.size(); count > 0;) {
            const std::size_t half = count / 2;
            if (const std::int64_t number = numberAt(first + half);
                (number < bound) == ascending && number != bound) {
                first += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        return first;
    };
    std::vector<std::pair<std::size_t, std::size_t>> ranges; // Of positions, each with whether it is unread.
    std::vector<bool> unread;
    const auto add = [&](std::int64_t from, std::int64_t to, bool isUnread) {
        const std::size_t first = ascending ? passed(from) : passed(to);
        const std::size_t end = ascending ? passed(__int128(to) + 1) : passed(__int128(from) - 1);
        if (first < end) {
            ranges.emplace_back(first, end);
            unread.push_back(isUnread);
        }
    };
    // None beyond the list's greatest number.
    const std::int64_t greatest = numberAt(ascending ? ids.size() - 1 : 0);
    for (const auto& [from, to] : spans.spans) {
        if (from <= greatest)
            add(from, to, false);
    }
    if (spans.unread)
        add(0, 0, true);
    std::vector<std::size_t> byPosition(ranges.size());
    std::iota(byPosition.begin(), byPosition.end(), 0);
    std::ranges::sort(byPosition, {}, [&](std::size_t i) { return ranges[i].first; });
    for (const std::size_t i : byPosition) {
        const auto [first, end] = ranges[i];
        if (!unread[i]) {
            for (std::size_t position = first; position < end; ++position) {
                read(position);
                if (begins(record))
                    return static_cast<int>(position);
            }
            continue;
        }
        std::vector<char> found(end - first);
        ProgressScope silent(nullptr, 0, {});
        ScanRecords(ids.subspan(first, end - first), silent, [&] {
            return [&](std::size_t position, const RecordView& read) { found[position] = begins(read); };
        });
        if (const auto at = std::ranges::find(found, true); at != found.end())
            return static_cast<int>(first + (at - found.begin()));
    }
    return std::nullopt;
}

// The first row whose text in the order's first field begins with `wanted` (folded), found by halving where
// the list is the whole library in its kept order: by a text, the rows that do lie in one of spansOf; by a
// number, as halvedNumberRow finds it. Nothing where the rows must be read one by one instead.
template <class Begins>
std::optional<std::optional<int>> halvedRow(std::span<const RecordId> ids, const SortOrder& order,
                                            const std::wstring& wanted, const Begins& begins)
{
    const auto& [field, ascending] = order.keys().front();
    if (!isKeptOrder(ids, order))
        return std::nullopt;
    if (SortOrder::SortsAsNumber(field)) {
        const std::optional<NumberSpans> spans = numberSpansOf(field, wanted);
        if (!spans)
            return std::nullopt;
        try {
            return halvedNumberRow(ids, order, *spans, begins);
        } catch (const StatusError&) {
            return std::nullopt; // Damaged or gone since the library was sorted: the pass leaves it out.
        }
    }
    const Collator& collator = order.collator();
    Library& library = *Library::Find(ids.front().database);
    std::string bytes;
    RecordView record;
    const auto textAt = [&](std::size_t position) {
        bytes = library.records().bytesOf(ids[position].number);
        record.assign(ids[position].number, bytes);
        return order.textOf(record, field);
    };
    // Ascending, the first position whose text collates at `bound` or after it; descending, the first whose
    // text collates before it.
    const auto passed = [&](const std::wstring& bound) {
        std::size_t first = 0;
        for (std::size_t count = ids.size(); count > 0;) {
            const std::size_t half = count / 2;
            if ((collator.compare(textAt(first + half), bound) < 0) == ascending) {
                first += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        return first;
    };
    std::optional<int> row;
    try {
        for (const auto& [first, end] : spansOf(wanted, collator)) {
            const std::size_t from = passed(ascending ? first : end);
            const std::size_t to =
                std::min<std::size_t>(passed(ascending ? end : first), row ? std::size_t(*row) : ids.size());
            for (std::size_t position = from; position < to; ++position) {
                textAt(position);
                if (begins(record)) {
                    row = static_cast<int>(position);
                    break;
                }
            }
        }
    } catch (const StatusError&) {
        // Damaged or gone since the library was sorted: the pass leaves it out.
        return std::nullopt;
    }
    return row;
}

} // namespace

Field CitationKeyField()
{
    const auto index = Common::ParseInteger(Common::Preferences::strOtherField.value()).value_or(0);
    const bool isChosen =
        Common::Preferences::bUseOtherField.value() && index >= 0 && index < std::ssize(kCitationKeyFields);
    return isChosen ? kCitationKeyFields[index] : Field::RecordNumber;
}

Status RecordListExtension::GetRows(std::span<const RecordId> ids, std::span<const Field> fields,
                                    std::vector<RecordRow>& rows)
{
    return Guard([&] {
        std::vector<RecordRow> read;
        for (const RecordId& id : ids)
            read.push_back(rowOf(id, fields));
        rows = std::move(read);
    });
}

Status RecordListExtension::Sort(const IRecordList& records, std::string_view sortXml, IProgress* progress,
                                 CBasePtr<IRecordList>& sorted)
{
    return Guard([&] {
        // Only a progress window lets other code run, which may change the list meanwhile. A copy of a
        // million ids is 8 MB.
        std::span<const RecordId> ids = records.GetRecordIDs();
        std::vector<RecordId> copy;
        if (progress) {
            copy.assign(ids.begin(), ids.end());
            ids = copy;
        }
        sorted = CreateInstance<RecordList>(SortRecords(ids, SortOrder(sortXml), progress));
    });
}

Status RecordListExtension::FindRow(const IRecordList& sorted, std::string_view sortXml,
                                    std::string_view prefix, int& row)
{
    return Guard([&] {
        const SortOrder order(sortXml);
        const Field field = order.keys().front().field;
        const std::wstring wanted = Orvane::FoldText(UTF8ToWide(prefix));
        const auto begins = [&](const RecordView& record) {
            return Orvane::FoldText(order.textOf(record, field)).starts_with(wanted);
        };
        if (const auto halved = halvedRow(sorted.GetRecordIDs(), order, wanted, begins)) {
            Require(halved->has_value(), Status::NotFound);
            row = **halved;
            return;
        }
        std::vector<char> found(sorted.GetCount());
        ProgressScope silent(nullptr, 0, {});
        ScanRecords(sorted.GetRecordIDs(), silent, [&] {
            return [&](std::size_t position, const RecordView& record) { found[position] = begins(record); };
        });
        const auto first = std::ranges::find(found, true);
        Require(first != found.end(), Status::NotFound);
        row = static_cast<int>(first - found.begin());
    });
}

Status RecordListExtension::FindDuplicates(const IRecordList& records, std::string_view sortXml,
                                           bool ignoreSpacingAndPunctuation, IProgress* progress,
                                           CBasePtr<IRecordList>& sets, CBasePtr<IRecordList>& duplicates)
{
    return Guard([&] {
        const SortOrder order(sortXml);
        Quillmark::FindDuplicatesSpec spec{ignoreSpacingAndPunctuation};
        std::ranges::transform(order.keys(), std::back_inserter(spec.fields), &SortSpec::SortItem::field);
        const std::span<const RecordId> ids = records.GetRecordIDs();
        std::vector<std::string> keys = DuplicateKeysOf(ids, DuplicateKey(spec), progress);

        // Only the records that have duplicates need sorting: each set then stands where its first member
        // sorts, in the order in which a sort of the whole list would have them. Those of a key are found by
        // sorting the keys' hashes and comparing the keys of a hash: a table of a million keys took 1 s to
        // fill, each look-up far from the last.
        struct Hashed {
            std::size_t hash;
            std::uint32_t position;
        };
        std::vector<Hashed> hashed;
        hashed.reserve(ids.size());
        for (std::uint32_t i = 0; i < ids.size(); ++i) {
            if (!keys[i].empty())
                hashed.push_back({std::hash<std::string_view>{}(keys[i]), i});
        }
        std::ranges::sort(hashed, [&](const Hashed& a, const Hashed& b) {
            return a.hash != b.hash ? a.hash < b.hash : keys[a.position] < keys[b.position];
        });
        constexpr std::uint32_t kAlone = std::numeric_limits<std::uint32_t>::max();
        std::vector<std::uint32_t> setOf(ids.size(), kAlone);
        std::uint32_t setCount = 0;
        for (auto first = hashed.begin(); first != hashed.end();) {
            const auto end = std::find_if(first + 1, hashed.end(), [&](const Hashed& h) {
                return keys[h.position] != keys[first->position];
            });
            if (end - first > 1) {
                for (auto member = first; member != end; ++member)
                    setOf[member->position] = setCount;
                ++setCount;
            }
            first = end;
        }
        std::vector<RecordId> members;
        std::unordered_map<RecordId, std::uint32_t> setOfMember;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (setOf[i] != kAlone) {
                members.push_back(ids[i]);
                setOfMember.emplace(ids[i], setOf[i]);
            }
        }
        QThreadPool::globalInstance()->start(
            [freed = std::move(keys)] {}); // A million took the window 250 ms.
        std::vector<std::vector<RecordId>> alike(setCount);
        std::vector<std::uint32_t> setOrder;
        for (const RecordId& id : SortRecords(members, order, progress)) {
            std::vector<RecordId>& set = alike[setOfMember.at(id)];
            if (set.empty())
                setOrder.push_back(setOfMember.at(id));
            set.push_back(id);
        }
        std::vector<RecordId> inSets, followers;
        for (const std::uint32_t set : setOrder) {
            inSets.insert(inSets.end(), alike[set].begin(), alike[set].end());
            followers.insert(followers.end(), alike[set].begin() + 1, alike[set].end());
        }
        sets = CreateInstance<RecordList>(std::move(inSets));
        duplicates = CreateInstance<RecordList>(std::move(followers));
    });
}

Status RecordListExtension::GetFieldUse(const IRecordList& records, std::span<const Field> fields,
                                        FieldUse& use)
{
    return Guard([&] {
        const std::span<const RecordId> ids = records.GetRecordIDs();
        // One mark for each field, and the type, at the record's position: the threads share no counter.
        std::vector<std::uint64_t> filled(ids.size());
        std::vector<RefType> types(ids.size(), RefType::None);
        Require(fields.size() <= 64, Status::NullParameter);
        ProgressScope steps(nullptr, ids.size(), "IDS_ENGINE_SEARCHING");
        ScanRecords(ids, steps, [&] {
            return [&](std::size_t position, const RecordView& record) {
                for (std::size_t i = 0; i < fields.size(); ++i) {
                    if (!record.text(fields[i]).empty())
                        filled[position] |= std::uint64_t(1) << i;
                }
                types[position] = record.type();
            };
        });
        FieldUse counted{std::vector<int>(fields.size()), {}};
        for (std::size_t position = 0; position < ids.size(); ++position) {
            for (std::size_t i = 0; i < fields.size(); ++i)
                counted.filled[i] += (filled[position] >> i) & 1;
            if (types[position] != RefType::None)
                ++counted.types[types[position]];
        }
        use = std::move(counted);
    });
}

Status RecordListExtension::GetTemporaryCitations(const IRecordList& records, std::string& text)
{
    return Guard([&] {
        const Field fields[] = {Field::Author, Field::Year, CitationKeyField()};
        const WT::UnformattedSpec syntax;
        std::vector<std::wstring> citations;
        for (const RecordId& id : records.GetRecordIDs()) {
            const RecordRow row = rowOf(id, fields);
            Require(row.exists, Status::NotFound);
            citations.push_back(
                temporaryCitation(syntax, row.texts[0], Common::Trim(row.texts[1]), row.texts[2]));
        }
        text = citations.empty() ? "" : ToUTF8(syntax.MakeDelimited(Common::Join(citations, L";")));
    });
}

} // namespace Engine
