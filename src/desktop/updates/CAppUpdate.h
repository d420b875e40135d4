#pragma once

#include "desktop/updates/CAppUpdateInfo.h"
#include "foundation/files/CPath.h"
#include "foundation/net/URLDownload.h"
#include "foundation/xml/CXMLTree.h"
#include "services/IProgress.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <vector>

// One check of the update feed: at launch quietly, from the menu with progress and an answer either way.
// Each entry that applies is offered in the update prompt; an accepted package is downloaded, checked
// against the key that ships with the application, unpacked and started, and the application quits.
class CAppUpdate : public QObject {
    Q_OBJECT

public:
    // What the check asks of the rest of the application; tests give their own.
    struct Host {
        // 1 to install or open, 2 to skip this version, anything else to cancel.
        std::function<int(const CAppUpdateInfo&, bool downloadAndInstall)> prompt;
        std::function<void()> quit;
        // The PEM file of the public key that packages are signed with.
        CPath publicKey;
    };

    // The version this build installs as, such as "7.1.2.7120", which the feed's entries name.
    static std::wstring InstalledVersion();
    // Where packages are unpacked.
    static CPath UpdatesFolder();
    // The user defaults key of the versions the user skipped.
    static constexpr std::string_view kIgnoredVersions = "IgnoredVersions";

    // False when the setting names a host under "invalid", which stands for a server that this build has
    // no address for: nothing then looks for updates by itself.
    static bool HasUpdateServer();

    // The most that a feed, or the notes that an entry names, may hold; a longer one is refused.
    static constexpr std::int64_t kMaxFeedBytes = 1 << 20;
    static constexpr std::int64_t kMaxNotesBytes = 256 << 10;
    // The most that a package may hold, some ten times the suite's archive: one that never ended filled the
    // disk for as long as nobody cancelled its progress.
    static constexpr std::int64_t kMaxPackageBytes = std::int64_t(1) << 30;
    // What the update server sends that is small, the feed, the notes and a signature, comes within this
    // time or not at all: one that trickled held its check, and a thread of the pool, for as long as it did.
    static constexpr int kSmallDownloadMs = 2 * 60'000;

    // The entries of `feed` for the installed `version` ("*" for those for every version) that may be
    // offered here: for this system, leading to a newer version than this one, with a name; locations
    // relative to the update server start with `base`, and those of another kind than a web address are
    // left out.
    static std::vector<CAppUpdateInfo> EntriesFor(const CXMLTree& feed, const std::wstring& version,
                                                  const std::wstring& base);
    // Whether `version`, such as 7.5 or 7.1.2.7200, comes after this build.
    static bool IsNewerThanInstalled(std::wstring_view version);

    explicit CAppUpdate(Host host);
    ~CAppUpdate() override;

    // Quietly, the feed is downloaded on another thread; asked for, in place with its progress. `finished`
    // follows, after this has returned, when all is done.
    void check_for_updates(bool quiet);

signals:
    void finished();

private:
    static bool _get_version_components(std::wstring_view text, int& major, int& minor, int& patch);
    static bool _get_os_version_components(int& major, int& minor, int& patch);
    static void _skip_update(const std::wstring& version);
    static bool _is_update_skipped(const std::wstring& version);

    void feedArrived(const QMURL::DownloadResult& download);
    void finish();
    bool _check_updates_for_version(const CXMLTree& feed, const std::wstring& version);
    static std::wstring _get_node_value(const CElement& entry, std::wstring_view element,
                                        const std::wstring& base);
    void _process_an_update(const CAppUpdateInfo& entry);
    void install(const CAppUpdateInfo& entry);
    // That the download came to nothing, and why.
    void alertFailedDownload(const QMURL::DownloadResult& download, const std::wstring& address) const;
    // That the update was not installed, and why.
    void alertRefused(const std::wstring& why) const;

    Host m_host;
    std::wstring m_feedLocation;
    std::wstring m_baseLocation;
    bool m_quiet = true;
};

// The user agent of every download of the check, the same for the life of the process.
std::wstring UpdateUserAgent();
