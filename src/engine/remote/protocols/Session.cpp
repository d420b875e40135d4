/*
 * Chooses the protocol for a server and does what the sessions have in common. A fetch goes on to
 * the subclass's present, as one request or as one for each hit. A subclass calls checkPatience
 * while it waits, which is how a cancelled or stalled request comes to an end.
 */
#include "engine/remote/protocols/Session.h"

#include "engine/core/Guard.h"
#include "engine/remote/RemoteError.h"
#include "engine/remote/protocols/CrossrefSession.h"
#include "engine/remote/protocols/EUtilitiesSession.h"
#include "engine/remote/protocols/SruSession.h"
#include "engine/remote/protocols/Z3950Session.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "web/SitePrefs.h"

namespace Engine {

namespace {

constexpr std::chrono::seconds kLongestSilence{45};
constexpr int kBatchSize = 50;
constexpr int kSinglesInABlock = 5;

} // namespace

std::shared_ptr<Session> Session::For(ServerSettings settings)
{
    if (!settings.isWebAddress())
        return std::make_shared<Z3950Session>(std::move(settings));
    // The slash at the end has to go first, since the file name of a path that ends in one is
    // empty. With it gone, "a/works" and "a/works/" both give "works".
    const QString service = QUrl(ToQString(settings.host)).adjusted(QUrl::StripTrailingSlash).fileName();
    if (service == "eutils")
        return std::make_shared<EUtilitiesSession>(std::move(settings));
    if (service == "works")
        return std::make_shared<CrossrefSession>(std::move(settings));
    return std::make_shared<SruSession>(std::move(settings));
}

Session::Records Session::fetch(int first, int count)
{
    if (m_settings.batch)
        return present(first, count);
    Records records;
    // Without batches, fetch(10, 3) calls present for the hits 10, 11 and 12 in turn. If one of
    // them throws, the records gathered so far are lost with it.
    for (int hit = first; hit < first + count; ++hit)
        std::ranges::move(present(hit, 1), std::back_inserter(records));
    return records;
}

int Session::blockSize() const
{
    return m_settings.batch ? kBatchSize : kSinglesInABlock;
}

void Session::checkPatience(std::chrono::steady_clock::time_point lastHeard,
                            std::chrono::steady_clock::time_point asked) const
{
    // Tested first, so that an abandoned session reports Cancelled even if it has timed out as
    // well.
    Require(!m_abandoned, Status::Cancelled);
    long seconds = 0;
    CSitePrefs::GetSetting(CSitePrefs::kReceiveTimeout, seconds);
    const auto now = std::chrono::steady_clock::now();
    // A time-out of none bounds only the silence.
    if (now - lastHeard > kLongestSilence || (seconds > 0 && now - asked > std::chrono::seconds(seconds)))
        throw RemoteError(Status::RemoteConnectionTimeout,
                          wLocalString("IDS_REMOTE_TIMEOUT", m_settings.shownHost()));
}

} // namespace Engine
