#include "engine/format/FormatServices.h"

#include "bibstyle/CStyleCache.h"
#include "bibstyle/StyleFile.h"
#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/format/CitedWorks.h"
#include "engine/format/Formatter.h"
#include "engine/format/RecordsToFormat.h"
#include "engine/format/UserFormatContext.h"
#include "engine/store/Library.h"
#include "engine/store/sql/Connection.h"
#include "foundation/record/RecordXmlReader.h"
#include "foundation/text/Collator.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"
#include "foundation/xml/CXMLTree.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <ranges>
#include <tuple>
#include <unordered_map>

using namespace OVServices;
using Common::ToUTF8;

namespace Engine {
namespace {

// The style last read, kept while its file is the same one, unchanged: some callers format many short lists
// in one style, and reading the style would take most of their time.
class LastStyle {
public:
    bool read(const std::wstring& name, Orvane::BibStyleRec& style)
    {
        const auto path = Orvane::StyleUtils::ResolveStylePath(name);
        if (!path)
            return false;
        struct stat info{};
        if (::stat(path->utf8().c_str(), &info) != 0)
            return Orvane::StyleUtils::GetStyleWithPath(*path, style);
        const Key key{path->utf8(), info.st_dev,         info.st_ino,
                      info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
        {
            const std::scoped_lock lock(m_mutex);
            if (m_style && m_key == key) {
                style = *m_style;
                return true;
            }
        }
        if (!Orvane::StyleUtils::GetStyleWithPath(*path, style))
            return false;
        const std::scoped_lock lock(m_mutex);
        m_key = key;
        m_style = style;
        return true;
    }

private:
    using Key = std::tuple<std::string, dev_t, ino_t, off_t, time_t, long>;
    std::mutex m_mutex;
    Key m_key;
    std::optional<Orvane::BibStyleRec> m_style;
};

LastStyle& TheLastStyle()
{
    static LastStyle last;
    return last;
}

// What a <format_reflist> asks for.
struct ListSpecification {
    Orvane::BibStyleRec style;
    int startingNumber = 1;
    std::string progressMessage;
    // Of the records that the request holds: a <cite> names one by its place among them, from 1.
    std::vector<Citation> citations;
    // <journals><journal abbr-1="..." abbr-2="..." abbr-3="...">full name</journal>...</journals>: the
    // names of the request's journals, for records that no library's journal list knows.
    std::vector<std::array<std::wstring, 4>> journals;

    explicit ListSpecification(std::string_view xml)
    {
        const CElement root = CXMLTree(xml).first(L"format_reflist");
        Require(static_cast<bool>(root), Status::ConversionError);
        Require(TheLastStyle().read(root.child(L"style").content(), style), Status::NotFound);
        startingNumber =
            static_cast<int>(Common::ParseInteger(root.child(L"starting-refnum").content()).value_or(1));
        progressMessage = ToUTF8(root.child(L"progress-message").content());
        readCitations(root.child(L"citations"));
        for (const CElement& journal : root.child(L"journals").children(L"journal")) {
            journals.push_back({journal.content(), journal.attribute(L"abbr-1"), journal.attribute(L"abbr-2"),
                                journal.attribute(L"abbr-3")});
        }
    }

    // With the request's own journal names.
    FormatContext context() const
    {
        FormatContext context = UserFormatContext();
        if (journals.empty())
            return context;
        context.journalName = [journals = journals](int, const std::wstring& journal,
                                                    Orvane::JournalFormat format) {
            const int form =
                format == Orvane::JournalFormat::FullName
                    ? 0
                    : static_cast<int>(format) - static_cast<int>(Orvane::JournalFormat::Abbreviation1) + 1;
            for (const auto& names : journals) {
                if (form >= 0 && form < 4 && std::ranges::find(names, journal) != names.end())
                    return names.at(form);
            }
            return std::wstring();
        };
        return context;
    }

    // For FormatBibliography.
    FormatRequest request(std::vector<QMRecord> records, FormatContext context) const
    {
        return {
            .records = std::move(records), .startingNumber = startingNumber, .context = std::move(context)};
    }

private:
    // <citations><citation place="note"><cite pages="12">2</cite>...</citation>...</citations>: each
    // <citation> is one citation of one or more works, in the text or (place="note") in a footnote of its
    // own.
    void readCitations(const CElement& list)
    {
        int note = 0;
        for (const CElement& element : list.children(L"citation")) {
            const bool inNote = element.attribute(L"place") == L"note";
            note += inNote ? 1 : 0;
            bool first = true;
            for (const CElement& cite : element.children(L"cite")) {
                const auto number = Common::ParseInteger(cite.content());
                Require(number && *number >= 1, Status::ConversionError);
                citations.push_back({.record = static_cast<int>(*number - 1),
                                     .pages = cite.attribute(L"pages"),
                                     .contiguous = !first,
                                     .place = inNote ? Citation::Place::StartOfNote : Citation::Place::Text,
                                     .noteId = inNote ? note : 0});
                first = false;
            }
        }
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

namespace {

// Each library's records read in one read transaction, rather than in one each: taking SQLite's locks for
// each record was a sixth of the processor time of saving a subject bibliography. A long list holds it only
// while it reads a batch, never while the window is served, as a change made then would need its connection.
class ReadingLibraries {
public:
    void add(const RecordId& id)
    {
        Library& library = Library::Holding(id);
        m_locks.try_emplace(&library, library.sql());
    }

private:
    std::map<const Library*, ReadLock> m_locks;
};

// The records of a list that are whole, with their types, and the order in which they lie in their libraries,
// which reads each page of a library once for their types and for ordering, and fewer for a batch of entries.
struct WholeRecords {
    RecordIds ids;
    std::vector<RefType> types;
    std::vector<int> readingOrder; // Indexes into `ids`.
};

WholeRecords wholeRecordsOf(const RecordsToFormat& source, std::span<const RecordId> listed,
                            ProgressScope& steps)
{
    std::vector<int> places(listed.size());
    std::iota(places.begin(), places.end(), 0);
    std::ranges::sort(places, {}, [&](int index) { return listed[index]; });
    std::vector<std::optional<RefType>> typeOf(listed.size());
    for (std::size_t begin = 0; begin < places.size(); begin += kRecordBatch) {
        ReadingLibraries reading;
        for (const int index :
             std::span(places).subspan(begin, std::min(kRecordBatch, places.size() - begin))) {
            reading.add(listed[index]);
            typeOf[index] = source.typeIfWhole(listed[index]);
        }
    }
    // The records that are whole are listed, and read in that order by their new indexes.
    WholeRecords whole;
    whole.ids.reserve(listed.size());
    whole.types.reserve(listed.size());
    std::vector<int> indexOf(listed.size(), -1);
    for (std::size_t index = 0; index < listed.size(); ++index) {
        if (typeOf[index]) {
            indexOf[index] = static_cast<int>(whole.ids.size());
            whole.ids.push_back(listed[index]);
            whole.types.push_back(*typeOf[index]);
        } else {
            steps.step(2);
        }
    }
    whole.readingOrder.reserve(whole.ids.size());
    for (const int index : places) {
        if (indexOf[index] >= 0)
            whole.readingOrder.push_back(indexOf[index]);
    }
    return whole;
}

// Ordered from keys of records loaded a batch at a time without what only the entries print, which is read
// for each batch of entries, so that neither a long list nor its records are held whole.
void FormatLongList(const ListSpecification& specification, const RecordsToFormat& source, WholeRecords whole,
                    IFormatServiceCallback& callback, ProgressScope& steps)
{
    // The context keeps the ids for the journal lists, and the records are loaded by them.
    FormatContext context = UserFormatContext();
    const std::shared_ptr<const RecordIds> kept = SetOrigins(context, std::move(whole.ids));
    const RecordIds& ids = *kept;
    // A step for each record loaded for ordering, though the few whose citations read alike load again.
    std::size_t ordered = 0;
    FormatBibliography(
        specification.style, specification.request({}, std::move(context)), std::move(whole.types),
        [&](const BibliographyEntry& entry) {
            Deliver(entry, callback);
            steps.step();
        },
        [&](std::span<const int> indexes, bool whole) {
            std::vector<int> order(indexes.size());
            std::iota(order.begin(), order.end(), 0);
            std::ranges::sort(order, {}, [&](int i) { return ids[indexes[i]]; });
            std::vector<QMRecord> records(indexes.size());
            {
                ReadingLibraries reading;
                for (const int i : order) {
                    reading.add(ids[indexes[i]]);
                    records[i] = source.load(ids[indexes[i]], whole ? RecordsToFormat::Part::Whole
                                                                    : RecordsToFormat::Part::ForOrdering);
                }
            }
            if (!whole && ordered < ids.size()) {
                const std::size_t count = std::min(indexes.size(), ids.size() - ordered);
                steps.step(count);
                ordered += count;
            }
            return records;
        },
        std::move(whole.readingOrder));
}

} // namespace

Status FormatRecordListService::FormatRecordList(std::vector<RecordId> listed, std::string_view specXml,
                                                 IFormatServiceCallback& callback, IProgress* progress)
{
    return Guard([&] {
        const ListSpecification specification(specXml);
        ProgressScope steps(progress, 2 * listed.size(), specification.progressMessage);
        const RecordsToFormat source(specification.style);
        WholeRecords whole = wholeRecordsOf(source, listed, steps);
        std::vector<RecordId>().swap(listed);
        FormatLongList(specification, source, std::move(whole), callback, steps);
    });
}

Status FormatRecordListService::FormatRecordLists(std::span<const ListToFormat> lists,
                                                  std::string_view specXml, IFormatListsCallback& callback)
{
    // Longer lists are formatted as FormatRecordList does.
    constexpr std::size_t kShortList = 2000;
    const auto isShort = [](const ListToFormat& list) { return list.records.size() <= kShortList; };
    return Guard([&] {
        ListSpecification specification(specXml);
        const RecordsToFormat source(specification.style);
        // Short lists are formatted from whole records, which need no stand-ins. Each is loaded once, and
        // let go of at its last list, and so is its sort key, which is made once.
        struct Loaded {
            int uses = 0;
            std::optional<QMRecord> record;
            std::optional<std::string> sortKey;
        };
        std::unordered_map<RecordId, Loaded> loaded;
        for (const ListToFormat& list : lists | std::views::filter(isShort)) {
            for (const RecordId& id : list.records)
                ++loaded[id].uses;
        }
        // For all the short lists.
        ReadingLibraries reading;
        FormatContext context = UserFormatContext();
        for (int index = 0; const ListToFormat& list : lists) {
            callback.OnBeginList(index++);
            specification.startingNumber = list.startingNumber;
            if (!isShort(list)) {
                ProgressScope none(nullptr, 0, {});
                FormatLongList(specification, source, wholeRecordsOf(source, list.records, none), callback,
                               none);
                continue;
            }
            RecordIds ids;
            std::vector<QMRecord> records;
            std::vector<Loaded*> heldOf; // By the index in the request.
            for (const RecordId& id : list.records) {
                Loaded& held = loaded.at(id);
                if (!held.record) {
                    reading.add(id);
                    held.record = source.loadIfWhole(id);
                }
                --held.uses;
                // A damaged record is left out.
                if (held.record) {
                    ids.push_back(id);
                    heldOf.push_back(&held);
                    records.push_back(held.uses == 0 ? *std::exchange(held.record, std::nullopt)
                                                     : *held.record);
                }
            }
            SetOrigins(context, std::move(ids));
            FormatRequest request = specification.request(std::move(records), std::move(context));
            FormatBibliography(
                specification.style, request,
                [&](const BibliographyEntry& entry) { Deliver(entry, callback); },
                [&](int record, const std::function<std::string()>& make) -> std::string_view {
                    std::optional<std::string>& key = heldOf[record]->sortKey;
                    if (!key)
                        key = make();
                    return *key;
                });
            for (Loaded* held : heldOf) {
                if (held->uses == 0)
                    held->sortKey.reset();
            }
            context = std::move(request.context);
        }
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
        if (specification.citations.empty()) {
            FormatBibliography(specification.style,
                               specification.request(std::move(records), specification.context()),
                               [&](const BibliographyEntry& entry) { Deliver(entry, callback); });
            return;
        }
        // The citations first, each as one record, then the list of the works they cite, in the style's
        // categories, each heading as a record of its own.
        for (const Citation& citation : specification.citations)
            Require(citation.record < std::ssize(records), Status::ConversionError);
        const FormatResult result =
            Format(specification.style, {.records = std::move(records),
                                         .citations = specification.citations,
                                         .startingNumber = specification.startingNumber,
                                         .useCategories = true,
                                         .context = specification.context()});
        for (const FormattedCitation& citation : result.citations) {
            if (!citation.text.empty())
                Deliver({.text = citation.text}, callback);
        }
        const ReferenceList& list = result.referenceList;
        auto entry = list.entries.begin();
        for (const ReferenceList::Category& category : list.categories) {
            if (!category.heading.text.empty())
                Deliver({.text = category.heading.text}, callback);
            for (int count = 0; count < category.entryCount && entry != list.entries.end(); ++count)
                Deliver(*entry++, callback);
        }
        for (; entry != list.entries.end(); ++entry)
            Deliver(*entry, callback);
    });
}

} // namespace Engine
