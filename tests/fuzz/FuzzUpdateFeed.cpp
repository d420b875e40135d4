/*
 * Parses the bytes as an update feed and checks each entry offered, once for the installed version
 * and once for "*". An entry needs a name and a version newer than the installed one, and its
 * locations must be web addresses or empty.
 */
#include "desktop/updates/CAppUpdate.h"
#include "foundation/text/QtText.h"
#include "fuzz/FuzzTargets.h"

#include <QUrl>

namespace Fuzz {

void UpdateFeed(std::string_view bytes)
{
    CXMLTree feed;
    // The size is compared first, so a feed above the limit is never parsed.
    if (bytes.size() > CAppUpdate::kMaxFeedBytes || !feed.set_buffer(bytes))
        return;
    const std::wstring base = L"https://download.quillmark.test/";
    for (const std::wstring& version : {CAppUpdate::InstalledVersion(), std::wstring(L"*")})
        for (const CAppUpdateInfo& entry : CAppUpdate::EntriesFor(feed, version, base)) {
            Check(!entry.wszName.empty(), "an entry without a name is offered");
            Check(CAppUpdate::IsNewerThanInstalled(entry.wszUpdateTo), "an entry leads to no newer version");
            for (const std::wstring* location : {&entry.wszWebPage, &entry.wszReadmeUrl, &entry.wszUrl}) {
                const QUrl url(ToQString(*location));
                Check(location->empty() ||
                          ((url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty()),
                      "an entry names a location that is no web address");
            }
        }
}

} // namespace Fuzz
