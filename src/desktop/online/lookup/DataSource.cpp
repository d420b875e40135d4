/*
 * Asks one connection for the record that matches a set of tagged values, and fetches it only if
 * it is the sole hit. The tags are translated through the connection's own search fields. The
 * record arrives through the receiver given to RemoteConnection, which copies it to recordXml.
 * After a search the connection's log goes to the manager, whether it succeeded or not.
 */
#include "desktop/online/lookup/DataSource.h"

#include "desktop/online/COnlineSearchMgr.h"
#include "desktop/online/RemoteConnection.h"
#include "foundation/search/SearchSpec.h"
#include "foundation/text/Utf8.h"
#include "widgets/commands/CommandRouter.h"

using Quillmark::IRemoteDatabase;

namespace {

std::string makeQuery(const DataSource& source, const std::vector<IRemoteDatabase::SearchField>& fields)
{
    SearchSpec search;
    for (const auto& [tag, value] : source.pairs) {
        const auto field = std::ranges::find(fields, tag, &IRemoteDatabase::SearchField::tag);
        // One unknown tag empties the whole query, because leaving out its term would widen the
        // search.
        if (field == fields.end())
            return {};
        search.terms.emplace_back(SearchOp::And, field->field, Common::UTF8ToWide(field->name),
                                  SearchOp::Contains, value);
    }
    return search.make_xml_query();
}

} // namespace

Status searchDataSource(const DataSource& source, ILibraryWindow& library, COnlineSearchMgr& manager,
                        OVServices::IProgress* progress, std::string& recordXml)
{
    recordXml.clear();
    RemoteConnection remote(library, source.name, [&](std::string_view xml) {
        recordXml = xml;
        return Status::Ok;
    });
    // The connection is tested first, as its fields can't be read without a remote database.
    const std::string query = remote ? makeQuery(source, remote->GetSearchFields()) : "";
    if (query.empty())
        return Status::NotFound;

    IRemoteDatabase::Hits hits;
    Status status = remote.Search(query, progress, hits);
    // With no hit or several, the status stays Ok and recordXml empty, so a caller has to look at
    // both.
    if (status == Status::Ok && hits.found == 1) {
        const CommandRouter::HoldBack waiting;
        status = remote->RequestRecords(0, 1);
        if (status == Status::Ok)
            status = remote->WaitForRecords(progress);
    }
    manager.Write(remote->TakeLog());
    return status;
}
