#pragma once

#include "foundation/files/CPath.h"
#include "services/IProgress.h"

#include <cstdint>
#include <functional>

class QObject;

// Fetches one address into one file. Nothing is shown; the caller reports a failure. A download that fails
// leaves every file as it was.
namespace QMURL {

struct Download {
    std::wstring address;
    // Empty for a file in the temporary folder that is named after the address.
    CPath target;
    std::wstring userAgent = L"Quillmark";
    // Otherwise a web page counts as a failure: a server's error page would pass for the file.
    bool acceptHTML = false;
    // A longer reply fails as its bytes arrive, or before any is written where it says it is longer; none
    // for no bound.
    std::int64_t maxBytes = 0;
    // A reply that takes longer as a whole fails too, however it trickles; none for no bound. Nothing
    // arriving for a minute ends any.
    int totalTimeoutMs = 0;
};

struct DownloadResult {
    CPath file;         // Empty unless it succeeded.
    std::wstring error; // For the user; empty when cancelled.
    // The server's HTTP status; 0 when no answer came, as when it could not be reached.
    int status = 0;
    bool cancelled = false;

    explicit operator bool() const { return !file.empty(); }
    // Whether the server answered with an error, whose page the file then holds.
    bool isErrorPage() const { return status >= 400; }
};

// Waits for the file, serving events but no user input. It begins the progress and leaves it to the caller to
// end. When the server suggests another name, the file gets that, beside the target and replacing nothing.
DownloadResult DownloadURL(const Download& download, OVServices::IProgress* progress = nullptr,
                           std::wstring_view message = {});
// The same on a thread of its own, with nothing shown; `done` runs on the main thread, unless `context` has
// gone by then.
void DownloadURLAsync(Download download, QObject* context, std::function<void(DownloadResult)> done);

} // namespace QMURL
