#pragma once

#include "citation/UnformattedSpec.h"
#include "engine/store/Library.h"

#include <unordered_map>

namespace Engine {

class RecordView;

using Libraries = std::vector<CBasePtr<Library>>;

// Those with a window, front to back; in a program without windows, all that are open.
Libraries LibrariesInUse();

// The surname of the first author, by which a record is cited.
std::wstring CitedAuthor(std::wstring_view authors);

// Finds the records that a temporary citation can mean. Case and accents never count.
//
// With a record number, that record is the only candidate of each library, and nothing is searched. Otherwise
// the author has to be the first. Keep one matcher for a whole manuscript: it indexes a library when it first
// needs to, and again only when that has changed.
class CitationMatcher {
public:
    struct Match {
        bool isCitation = false;       // Or a note. Otherwise the rest is empty.
        WT::Citation citation;         // What the text says.
        std::vector<RecordId> records; // Resolved when there is exactly one.
    };

    // The text of one citation, without delimiters. A citation of one record leaves out its author or year
    // only where the record has one.
    Match match(std::wstring_view text, const Libraries& libraries, const WT::UnformattedSpec& syntax);
    std::vector<RecordId> find(const WT::Citation& citation, const Libraries& libraries);

    // For a record that is in no library.
    static bool Fits(const WT::Citation& citation, const RecordView& record);

private:
    struct Index {
        struct Entry {
            int number;
            std::uint32_t year; // In `years`, so that a candidate of another year is left unread.
        };
        std::int64_t changeCount = -1;
        std::string libraryId;
        std::vector<std::string> years; // Each text of a year once, as it stands.
        std::unordered_map<std::string, std::vector<Entry>> entries;
    };

    std::optional<Match> matchByKey(std::wstring_view text, const Libraries& libraries,
                                    const WT::UnformattedSpec& syntax);
    std::vector<int> candidates(const WT::Citation& citation, Library& library);
    // Those whose `field` is `value` and whose year has the phrase `year`.
    std::vector<int> lookUp(Library& library, Field field, std::wstring_view value, std::wstring_view year);
    static Index makeIndex(Library& library, Field field);

    std::map<std::pair<OVServices::DatabaseKey, Field>, Index> m_indexes;
};

} // namespace Engine
