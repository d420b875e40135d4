#include "engine/match/CitationMatcher.h"

#include "engine/core/Progress.h"
#include "engine/core/UserInterface.h"
#include "engine/query/Query.h"
#include "engine/store/api/RecordListExtension.h"
#include "engine/store/records/RecordScan.h"
#include "engine/store/records/RecordSearch.h"
#include "engine/store/records/RecordStore.h"
#include "foundation/text/PersonName.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"

#include <algorithm>

using Common::UTF8ToWide;
using Orvane::FoldText;

namespace Engine {
namespace {

// Whether the phrase stands in the text, and not as a part of a longer word.
bool hasPhrase(std::string_view utf8, std::wstring_view phrase)
{
    const std::wstring wanted = FoldText(Common::Trim(phrase));
    if (wanted.empty())
        return true;
    const std::wstring text = FoldText(UTF8ToWide(utf8));
    for (std::size_t at = text.find(wanted); at != text.npos; at = text.find(wanted, at + 1)) {
        const std::size_t end = at + wanted.size();
        if ((at == 0 || !Orvane::IsLetter(text[at - 1])) &&
            (end == text.size() || !Orvane::IsLetter(text[end])))
            return true;
    }
    return false;
}

// In UTF-8, which most keys fit in without a block of their own.
std::string indexKey(const RecordView& record, Field field)
{
    const std::string_view text = Common::Trim(record.text(field));
    if (field != Field::Author)
        return Common::ToUTF8(FoldText(UTF8ToWide(text)));
    return Common::ToUTF8(FoldText(CitedAuthor(UTF8ToWide(text.substr(0, text.find('\r'))))));
}

void appendFitting(std::vector<RecordId>& found, const WT::Citation& citation, const Library& library,
                   std::span<const int> numbers)
{
    for (const int number : numbers) {
        const std::string bytes = library.records().bytesOf(number);
        if (CitationMatcher::Fits(citation, RecordView(number, bytes)))
            found.push_back(library.idOf(number));
    }
}

// Leaving out an author or a year that the record doesn't have leaves nothing out: "{, 2018 #4}", as a work
// without an author is copied, still cites it by its title, and "{Li, #1}" a work without a date by the
// style's text for none, as they were cited before they were unformatted.
void leaveOutOnlyWhatItHas(WT::Citation& citation, const RecordId& id)
{
    const std::string bytes = Library::Holding(id).records().bytesOf(id.number); // The view reads them.
    const RecordView record(id.number, bytes);
    citation.ExcludeAuth = citation.ExcludeAuth && !Common::Trim(record.text(Field::Author)).empty();
    citation.ExcludeYear = citation.ExcludeYear && !Common::Trim(record.text(Field::Year)).empty();
}

} // namespace

Libraries LibrariesInUse()
{
    const auto application = UserInterface::instance().callback();
    if (!application)
        return Library::All();
    Libraries libraries;
    for (const auto& database : application->GetOpenDatabases()) {
        if (Library* library = database ? Library::Find(database->GetKey()) : nullptr)
            libraries.emplace_back(library);
    }
    return libraries;
}

std::wstring CitedAuthor(std::wstring_view authors)
{
    const std::wstring first = FirstParagraph(Common::Trim(authors));
    return std::wstring(PersonName::Parse(first).surname);
}

CitationMatcher::Match CitationMatcher::match(std::wstring_view text, const Libraries& libraries,
                                              const WT::UnformattedSpec& syntax)
{
    Match match;
    if (auto byKey = matchByKey(text, libraries, syntax)) {
        match = std::move(*byKey);
    } else {
        match.isCitation = syntax.ParseUnformatted(text, match.citation);
        match.records = find(match.citation, libraries);
    }
    if (match.records.size() == 1)
        leaveOutOnlyWhatItHas(match.citation, match.records.front());
    return match;
}

std::vector<RecordId> CitationMatcher::find(const WT::Citation& citation, const Libraries& libraries)
{
    std::vector<RecordId> found;
    for (const auto& library : libraries)
        appendFitting(found, citation, *library, candidates(citation, *library));
    return found;
}

bool CitationMatcher::Fits(const WT::Citation& citation, const RecordView& record)
{
    const auto identifies = [&](const RecordView::Value& value) {
        return hasPhrase(value.text, citation.IDText);
    };
    return (citation.recordNumber() == 0 || citation.recordNumber() == record.number()) &&
           hasPhrase(record.text(Field::Year), citation.Year) &&
           hasPhrase(record.text(Field::Author), citation.Author) &&
           (citation.IDText.empty() || std::ranges::any_of(record.values(), identifies));
}

// The user may have a label or accession number follow the marker. Nothing when no record has that one, since
// citations that were unformatted have a record number all the same.
std::optional<CitationMatcher::Match> CitationMatcher::matchByKey(std::wstring_view text,
                                                                  const Libraries& libraries,
                                                                  const WT::UnformattedSpec& syntax)
{
    const Field field = CitationKeyField();
    const std::size_t marker = text.rfind(syntax.m_strRecNumMarker);
    if (field == Field::RecordNumber || marker == text.npos)
        return std::nullopt;
    const std::size_t start = marker + syntax.m_strRecNumMarker.size();
    const std::size_t end = std::min(text.find_first_of(L",@", start), text.size());

    // The grammar knows only numbers there.
    Match match;
    match.isCitation = syntax.ParseUnformatted(
        std::wstring(text.substr(0, start)) + L"1" + std::wstring(text.substr(end)), match.citation);
    if (!match.citation.Note.empty())
        return std::nullopt;
    match.citation.RecNum.clear();
    for (const auto& library : libraries)
        appendFitting(
            match.records, match.citation, *library,
            lookUp(*library, field, Common::Trim(text.substr(start, end - start)), match.citation.Year));
    return match.records.empty() ? std::nullopt : std::optional(std::move(match));
}

std::vector<int> CitationMatcher::candidates(const WT::Citation& citation, Library& library)
{
    if (const int number = citation.recordNumber())
        return library.records().placeOf(number) == Place::Library ? std::vector{number} : std::vector<int>();
    if (!citation.Author.empty()) {
        // Whole, for "García Márquez"; or else taken apart, for "Smith, J."
        const std::vector<int> numbers = lookUp(library, Field::Author, citation.Author, citation.Year);
        return numbers.empty() ? lookUp(library, Field::Author, CitedAuthor(citation.Author), citation.Year)
                               : numbers;
    }
    if (citation.IDText.empty())
        return lookUp(library, Field::Year, citation.Year, {});

    const Query query{{{.value = Common::ToUTF8(citation.IDText)}}, {{Query::Step::Term, 0}}};
    std::vector<int> numbers;
    for (const RecordId& id : SearchRecords(library, Place::Library, query, nullptr, nullptr))
        numbers.push_back(id.number);
    return numbers;
}

// Whether a record fits is told by reading it, and in a large library a surname stands for many records: the
// year kept from the scan leaves only those of the citation's year to be read. A surname is kept once with
// its records, and a year's text once, which is asked of each year at most once.
std::vector<int> CitationMatcher::lookUp(Library& library, Field field, std::wstring_view value,
                                         std::wstring_view year)
{
    if (value.empty())
        return {};
    std::erase_if(m_indexes, [](const auto& entry) { return !Library::Find(entry.first.first); });
    Index& index = m_indexes[{library.keyOf(Place::Library), field}];
    if (index.changeCount != library.changeCount() || index.libraryId != library.id())
        index = makeIndex(library, field);

    const auto found = index.entries.find(Common::ToUTF8(FoldText(value)));
    if (found == index.entries.end())
        return {};
    enum Fit : char { Untold, Fits, Not };
    std::vector<Fit> years(index.years.size(), Untold);
    std::vector<int> numbers;
    for (const Index::Entry& entry : found->second) {
        Fit& fit = years[entry.year];
        if (fit == Untold)
            fit = hasPhrase(index.years[entry.year], year) ? Fits : Not;
        if (fit == Fits)
            numbers.push_back(entry.number);
    }
    std::ranges::sort(numbers);
    return numbers;
}

CitationMatcher::Index CitationMatcher::makeIndex(Library& library, Field field)
{
    std::vector<RecordId> ids;
    for (const int number : library.records().numbers(Place::Library))
        ids.push_back(library.idOf(number));
    std::vector<std::string> keys(ids.size());
    std::vector<std::string> years(ids.size());
    ProgressScope silent(nullptr, ids.size(), {});
    ScanRecords(ids, silent, [&] {
        return [&](std::size_t position, const RecordView& record) {
            keys[position] = indexKey(record, field);
            if (!keys[position].empty())
                years[position] = record.text(Field::Year);
        };
    });

    Index index{library.changeCount(), library.id(), {}, {}};
    std::unordered_map<std::string, std::uint32_t> yearAt;
    for (std::size_t position = 0; position < ids.size(); ++position) {
        if (keys[position].empty())
            continue;
        const auto [place, isNew] =
            yearAt.try_emplace(std::move(years[position]), static_cast<std::uint32_t>(index.years.size()));
        if (isNew)
            index.years.push_back(place->first);
        index.entries[std::move(keys[position])].push_back({ids[position].number, place->second});
    }
    return index;
}

} // namespace Engine
