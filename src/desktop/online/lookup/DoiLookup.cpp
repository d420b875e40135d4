/*
 * Looks up the record of a DOI in a fixed list of sources and accepts the first whose DOI field
 * confirms it. A source that times out is left out for a while, which m_skippedUntil remembers
 * from one call to the next. findOne instead sends the caller's own terms to one connection,
 * without skipping or that check.
 */
#include "desktop/online/lookup/DoiLookup.h"

#include "desktop/online/lookup/DataSource.h"
#include "foundation/record/RecordXmlReader.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"

namespace {

// The order counts: the first source is asked for every DOI before the second is tried.
constexpr std::pair<const wchar_t*, const char*> kSourcesAndTags[] = {{L"PubMed (NLM)", "AID"},
                                                                      {L"CrossRef", "id"}};
constexpr std::chrono::minutes kSkippingTime{5};

// Whether the record that a source found for a DOI carries it, on a line of its DOI field: a broken or
// hostile source may answer with another paper's, which would describe the PDF as that paper.
bool IsRecordOf(const std::string& recordXml, const std::string& doi)
{
    const std::wstring asked = Common::UTF8ToWide(doi);
    bool carries = false;
    RecordXmlReader reader([&](QMRecord&& record) {
        std::wstring_view lines = record.GetField(Field::Doi).text();
        while (!carries && !lines.empty()) {
            // For "doi:10.1000/ab\rPMC7" the first line is "doi:10.1000/ab", and its part from
            // "10." on must equal the DOI as a whole, apart from case. So 10.1000/AB matches and
            // 10.1000/abc doesn't. The last line has no carriage return after it, hence the
            // std::min.
            const std::wstring_view line = lines.substr(0, lines.find(L'\r'));
            lines.remove_prefix(std::min(lines.size(), line.size() + 1));
            const std::size_t start = line.find(L"10.");
            carries =
                start != line.npos && Orvane::EqualsIgnoringCase(Common::Trim(line.substr(start)), asked);
        }
        return false;
    });
    (void)reader.read(recordXml);
    return carries;
}

} // namespace

std::string DoiLookup::findRecord(ILibraryWindow& library, std::span<const std::string> dois,
                                  OVServices::IProgress* progress)
{
    for (const auto& [name, tag] : kSourcesAndTags) {
        for (const std::string& doi : dois) {
            // A default QDeadlineTimer has already expired, so a source without an entry is asked.
            // Tested for each DOI, so that a timeout on the first spares the wait for the rest.
            if (!m_skippedUntil[name].hasExpired())
                break;
            std::string record;
            const Status status = searchDataSource({name, {{tag, Common::UTF8ToWide(doi)}}}, library,
                                                   m_manager, progress, record);
            // Cancelling ends the whole lookup, not just this source. A record that doesn't carry
            // the DOI is dropped, and the search goes on.
            if (status == Status::Cancelled || (!record.empty() && IsRecordOf(record, doi)))
                return record;
            // Other failures, such as a missing connection, set no pause and merely lead on to the
            // next DOI.
            if (status == Status::RemoteConnectionTimeout)
                m_skippedUntil[name] = QDeadlineTimer(kSkippingTime);
        }
    }
    return {};
}

Status DoiLookup::findOne(ILibraryWindow& library, const Search& search, OVServices::IProgress* progress,
                          std::string& recordXml)
{
    DataSource source{search.connection, {}};
    for (const auto& [tag, value] : search.terms)
        source.pairs.push_back({tag, value});
    return searchDataSource(source, library, m_manager, progress, recordXml);
}
