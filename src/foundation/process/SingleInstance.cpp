/*
 * Keeps one listening process per program name: a launch either becomes the listener or sends its
 * files to the process that is. Both sides use the shared endpoint and one open-documents event,
 * whose direct parameter lists the paths as UTF-8 and which may carry a kind. A receiver that
 * refuses the kind answers with its own, and by that the sender tells a refusal from a failure
 * worth another attempt.
 */
#include "foundation/process/SingleInstance.h"

#include "platform/events/EventEndpoint.h"
#include "platform/events/ProgramEvents.h"

#include <thread>

using namespace Platform;

namespace {

// The other instance may be just starting to listen, or just leaving.
constexpr int kAttempts = 20;
// With 20 attempts, the pauses add up to two seconds at most; the time that the calls take comes
// on top.
constexpr std::chrono::milliseconds kPause{100};
constexpr std::chrono::seconds kAnswerTimeout{10};

} // namespace

bool HandOverToRunningInstance(std::string_view program, const std::vector<CPath>& files,
                               std::optional<std::int64_t> kind)
{
    EventValue::List paths;
    for (const CPath& file : files)
        paths.emplace_back(file.utf8());
    Event request{kCoreEventClass, kOpenDocuments, {}};
    request.parameters.set(kDirectParameter, std::move(paths));
    if (kind)
        request.parameters.set(kInstanceKind, *kind);

    EventEndpoint& endpoint = EventEndpoint::shared();
    // Listening is tried anew in each round, since the other process may leave between the failed
    // attempt to listen and the connection. Once it succeeds, this process is the instance, and
    // the loop ends with false.
    for (int attempt = 0; attempt < kAttempts && !endpoint.listen(program); ++attempt) {
        if (const auto running = endpoint.connectTo(program)) {
            // One that is too busy to answer finds the request later.
            const EventReply reply = running->call(request, kAnswerTimeout);
            if (reply.ok() || reply.error == EventError::TimedOut)
                return true;
            // This asks whether the reply holds a kind at all, not for its value, so that a kind
            // of 0 counts too.
            if (kind && reply.value.get<std::int64_t>())
                return false; // It is of another kind, and stays.
        }
        std::this_thread::sleep_for(kPause);
    }
    return false;
}

void ReceiveFilesOfLaterInstances(std::function<void(const std::vector<CPath>&)> receive,
                                  std::optional<std::int64_t> kind)
{
    if (!receive) {
        EventEndpoint::shared().removeHandler(kCoreEventClass, kOpenDocuments);
        return;
    }
    // The handler captures by copy, because it runs long after this function has returned.
    EventEndpoint::shared().setHandler(
        kCoreEventClass, kOpenDocuments, [=](const Event& event, EventConnection&) {
            const std::int64_t* theirs = event.parameters[kInstanceKind].get<std::int64_t>();
            // Refused only when both sides name a kind and the two differ. A launch that names
            // none is accepted, as is any launch by a receiver without one.
            if (kind && theirs && *theirs != *kind)
                return EventReply{*kind, EventError::Failed, "A program of another kind is running."};
            std::vector<CPath> files;
            for (const EventValue& path : event.parameters[kDirectParameter].valueOr(EventValue::List())) {
                if (const auto* text = path.get<std::string>())
                    files.emplace_back(*text);
            }
            // Entries that aren't text have been passed over, and the call is made even when no
            // file is left.
            receive(files);
            return EventReply{};
        });
}
