#include "desktop/online/lookup/DoiLookup.h"

#include "desktop/online/lookup/DataSource.h"
#include "foundation/text/Utf8.h"

namespace {

constexpr std::pair<const wchar_t*, const char*> kSourcesAndTags[] = {{L"PubMed (NLM)", "AID"},
                                                                      {L"CrossRef", "id"}};
constexpr std::chrono::minutes kSkippingTime{5};

} // namespace

std::string DoiLookup::findRecord(ILibraryWindow& library, std::span<const std::string> dois,
                                  OVServices::IProgress* progress)
{
    for (const auto& [name, tag] : kSourcesAndTags) {
        for (const std::string& doi : dois) {
            if (!m_skippedUntil[name].hasExpired())
                break;
            std::string record;
            const Status status = searchDataSource({name, {{tag, Common::UTF8ToWide(doi)}}}, library,
                                                   m_manager, progress, record);
            if (!record.empty() || status == Status::Cancelled)
                return record;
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
