/*
 * Fetches a list of updates, offers the entries that fit this build, and downloads, verifies,
 * unpacks and starts the installer of the one the user accepts. check_for_updates loads the feed,
 * in the background when quiet or behind a progress window when asked for, and both ways lead to
 * feedArrived. From there EntriesFor filters, _check_updates_for_version leaves out skipped
 * entries, and the host's prompt decides between install, skip and neither. m_quiet is set at the
 * start of a check and silences later messages about the feed. Each check ends in finish, which
 * emits finished from the event loop.
 */
#include "desktop/updates/CAppUpdate.h"

#include "desktop/updates/PackageSignature.h"
#include "foundation/failure/Alert.h"
#include "foundation/net/URLDownload.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "foundation/text/TidyText.h"
#include "foundation/zip/CZipReader.h"
#include "platform/Folders.h"
#include "platform/settings/PreferenceDomain.h"
#include "web/SitePrefs.h"
#include "widgets/progress/ProgressCallback.h"
#include "widgets/urls/QMURL.h"

#include <QDir>
#include <QDirIterator>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>

#include <array>

namespace {

constexpr int kMajor = QUILLMARK_VERSION_MAJOR;
constexpr int kMinor = QUILLMARK_VERSION_MINOR;
constexpr int kPatch = QUILLMARK_VERSION_PATCH;
constexpr int kBuild = QUILLMARK_BUILD_NUMBER;
const std::wstring kGeneration = std::to_wstring(kMajor);
// An entry whose version attribute is a star is meant for all builds; it is looked for after those
// that name the installed version exactly.
const std::wstring kEveryVersion = L"*";
// A signature is a few dozen bytes.
constexpr std::int64_t kMaxSignatureBytes = 64 << 10;
// What an installer application holds that starts it.
constexpr auto kInstallerProgram = "AppRun";

std::wstring productLabel()
{
    return FillPlaceholders(L"Quillmark R%d.%d.%d",
                            std::array<Common::FormatArgument, 3>{kMajor, kMinor, kPatch});
}

bool isInstallerType(const std::wstring& type)
{
    // Used to keep quiet checks from offering an installer to someone whose preferences don't let
    // them apply updates.
    return type == L"exe" || type == L"msi" || type == L"msp" || type == L"install";
}

bool isWebAddress(const std::wstring& text)
{
    // A relative address has no scheme and a file address has another one, so both are refused, as
    // is a web address that names no host.
    const QUrl url(ToQString(text));
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}

// A name from the feed becomes a file or a folder that is deleted with all it holds, so it must stay one
// plain name inside the folder of updates.
bool isPlainName(const QString& name)
{
    static const QRegularExpression plain(R"(^[A-Za-z0-9][A-Za-z0-9 ._+-]*$)");
    // "21.2.1" and "Update_21.zip" pass. "a/b", ".hidden", "a..b" and an empty name don't: a slash
    // isn't among the characters, the first must be a letter or digit, and two dots in a row are
    // refused apart.
    return plain.match(name).hasMatch() && !name.contains("..");
}

void log(const char* message)
{
    qWarning("Update: %s", message);
}

} // namespace

// The text is built at the first call and kept, so the requests of one process carry the same
// number and those of the next another.
std::wstring UpdateUserAgent()
{
    // Nothing that tells one user from another: a number for this process only.
    static const std::wstring agent =
        FillPlaceholders(L"%s [bld %d] (Linux %@; %@; %@)",
                         std::array<Common::FormatArgument, 5>{
                             productLabel(), kBuild, QSysInfo::prettyProductName(), QLocale().name(),
                             QString::number(QRandomGenerator::global()->generate64(), 16)});
    return agent;
}

std::wstring CAppUpdate::InstalledVersion()
{
    return FillPlaceholders(L"%d.%d.%d.%d",
                            std::array<Common::FormatArgument, 4>{kMajor, kMinor, kPatch, kBuild});
}

CPath CAppUpdate::UpdatesFolder()
{
    return CPath(Platform::Folders::applicationData()) / L"Quillmark" / L"Updates";
}

bool CAppUpdate::HasUpdateServer()
{
    // The user's own feed wins over the site's setting, in the same order as in the constructor.
    // If GetSetting returns false, the answer is true without a look at the address.
    if (const std::wstring feed = Common::Preferences::strUpdateUrl; !feed.empty())
        return QMURL::HasRealHost(feed);
    std::wstring server;
    return !CSitePrefs::GetSetting(CSitePrefs::kUpdateServer, server) || QMURL::HasRealHost(server);
}

CAppUpdate::CAppUpdate(Host host) : m_host(std::move(host))
{
    if (const std::wstring feed = Common::Preferences::strUpdateUrl; !feed.empty()) {
        // A feed of the user's own: what it names relative to the server lies beside it.
        m_feedLocation = feed;
        // Resolving "." drops the last part and keeps the slash: a feed at updates/list.xml gives
        // updates/ as the base.
        m_baseLocation = QUrl(ToQString(feed)).resolved(QUrl(".")).toString().toStdWString();
        return;
    }
    CSitePrefs::GetSetting(CSitePrefs::kUpdateServer, m_baseLocation);
    // _get_node_value joins base and path without adding a slash, so the base has to end in one.
    if (!m_baseLocation.empty() && !m_baseLocation.ends_with(L'/'))
        m_baseLocation += L'/';
    // For a major version of 21, this ends in updates/21.0/QM21LinuxUpdates.xml.
    m_feedLocation =
        m_baseLocation + L"updates/" + kGeneration + L".0/QM" + kGeneration + L"LinuxUpdates.xml";
}

CAppUpdate::~CAppUpdate() = default;

void CAppUpdate::check_for_updates(bool quiet)
{
    // Read again when the feed arrives, which for a quiet check is after this has returned. A
    // second check begun on this object before then would change how the first one reports.
    m_quiet = quiet;
    const QMURL::Download feed{.address = m_feedLocation,
                               .userAgent = UpdateUserAgent(),
                               .maxBytes = kMaxFeedBytes,
                               .totalTimeoutMs = kSmallDownloadMs};
    if (quiet) {
        QMURL::DownloadURLAsync(feed, this,
                                [this](const QMURL::DownloadResult& result) { feedArrived(result); });
        return;
    }
    // Asked for, the check shows that it waits, and its Cancel ends it: a server that answered slowly left
    // the menu's check without a word until it did. A check changes nothing, so its Cancel asks nothing.
    const CBasePtr<OVServices::IProgress> progress = Quillmark::CreateUndoableProgress();
    const QMURL::DownloadResult result =
        QMURL::DownloadURL(feed, progress.get(), wLocalString("IDS_APPUPDATE_CHK_FOR_UPDATE"));
    // The waiting window ends before any alert or prompt comes up.
    progress->EndProgress();
    // The user ended the check, so there is nothing to tell, but whoever waits for finished still
    // has to hear of it.
    if (result.cancelled) {
        finish();
        return;
    }
    feedArrived(result);
}

void CAppUpdate::finish()
{
    // After the check has returned, also where it waited in place.
    QMetaObject::invokeMethod(this, &CAppUpdate::finished, Qt::QueuedConnection);
}

void CAppUpdate::feedArrived(const QMURL::DownloadResult& download)
{
    CXMLTree feed;
    // An error page is a completed download too, but what it holds is no feed.
    const bool arrived = download && !download.isErrorPage();
    const bool loaded = arrived && feed.set_file(download.file);
    // The tree has been read by now, or never will be, so the downloaded file can go in either
    // case.
    if (download)
        QFile::remove(download.file.qstring());
    if (!loaded || feed.root().name() != L"updates") {
        // A quiet check says nothing of a failure, since nobody asked for it.
        if (m_quiet) {
        } else if (!arrived) {
            alertFailedDownload(download, m_feedLocation);
        } else {
            // XML that loads but has another root element is told apart from a file that doesn't
            // parse, which is reported with the parser's own error.
            const std::wstring why = loaded ? wLocalString("It holds no list of updates.")
                                            : wLocalString("It is not readable XML: %@.", feed.error());
            PresentAlert({.text = wLocalString("IDS_APPUPDATE_NO_FEED") + L"\n\n" + why});
        }
        finish();
        return;
    }
    bool offered = _check_updates_for_version(feed, InstalledVersion());
    // The call stands before the "or" so that it runs even when the first one offered something;
    // the other way round, the entries for all versions would be passed over.
    offered = _check_updates_for_version(feed, kEveryVersion) || offered;
    if (!offered && !m_quiet)
        PresentAlert({.kind = Alert::Kind::Information,
                      .text = wLocalString("IDS_APPUPDATE_UP_TO_DATE", L"Quillmark R" + kGeneration) +
                              L"\n\n" + wLocalString("IDS_APPUPDATE_UP_TO_DATE_INFO")});
    finish();
}

bool CAppUpdate::IsNewerThanInstalled(std::wstring_view version)
{
    // Each component's leading digits, up to the first that has none; what is absent is 0.
    std::array<long long, 4> components{};
    size_t index = 0;
    for (const QString& part : ToQString(version).split('.')) {
        qsizetype digits = 0;
        // Nine digits always fit the number, and a longer run is cut there. isDigit also accepts
        // digits of other scripts, hence the limit to ASCII.
        while (digits < part.size() && digits < 9 && part[digits].isDigit() && part[digits].unicode() < 128)
            ++digits;
        // "21.2b.4" gives 21, 2, 4 and 0, while "21.x.4" stops at the x and gives 21, 0, 0 and 0.
        // Components after the fourth are ignored.
        if (digits == 0 || index == components.size())
            break;
        components[index++] = part.left(digits).toLongLong();
    }
    return index > 0 && components > std::array<long long, 4>{kMajor, kMinor, kPatch, kBuild};
}

std::vector<CAppUpdateInfo> CAppUpdate::EntriesFor(const CXMLTree& feed, const std::wstring& version,
                                                   const std::wstring& base)
{
    std::vector<CAppUpdateInfo> entries;
    if (version.empty() || feed.root().name() != L"updates")
        return entries;
    for (const CElement& build : feed.root().children(L"build")) {
        if (build.attribute(L"version") != version)
            continue;
        CAppUpdateInfo entry{
            .wszName = _get_node_value(build, L"name", base),
            .wszMessage = _get_node_value(build, L"message", base),
            .wszUpdateTo = _get_node_value(build, L"updateTo", base),
            .wszWebPage = _get_node_value(build, L"webPage", base),
            .wszReadmeUrl = _get_node_value(build, L"readme", base),
            .wszType = _get_node_value(build, L"type", base),
            .wszUrl = _get_node_value(build, L"url", base),
            .wszMinimumOS = _get_node_value(build, L"minimumOS", base),
        };
        // An entry is left out only when both versions can be read and the system's is lower:
        // 20.04 against a minimum of 22.04 compares 20, 4, 0 with 22, 4, 0. If either can't be
        // read, the minimum doesn't count.
        int major = 0, minor = 0, patch = 0, osMajor = 0, osMinor = 0, osPatch = 0;
        if (!entry.wszMinimumOS.empty() && _get_version_components(entry.wszMinimumOS, major, minor, patch) &&
            _get_os_version_components(osMajor, osMinor, osPatch) &&
            std::tie(osMajor, osMinor, osPatch) < std::tie(major, minor, patch))
            continue;
        // A feed may offer only what comes after this build: an older one would undo the user's updates.
        if (entry.wszName.empty() || !IsNewerThanInstalled(entry.wszUpdateTo))
            continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool CAppUpdate::_check_updates_for_version(const CXMLTree& feed, const std::wstring& version)
{
    bool offered = false;
    for (const CAppUpdateInfo& entry : EntriesFor(feed, version, m_baseLocation)) {
        // A quiet check keeps back what the user skipped. A check the user asked for shows a
        // skipped update again, but not an announcement that was dealt with before.
        const bool skipped = _is_update_skipped(entry.wszUpdateTo);
        if (m_quiet &&
            (skipped || (isInstallerType(entry.wszType) && !Common::Preferences::bUserCanApplyUpdates)))
            continue;
        if (!m_quiet && skipped && entry.isAnnouncement())
            continue;
        _process_an_update(entry);
        // Stays false when all entries were held back, and an asked-for check then says that the
        // program is up to date.
        offered = true;
    }
    return offered;
}

std::wstring CAppUpdate::_get_node_value(const CElement& entry, std::wstring_view element,
                                         const std::wstring& base)
{
    std::wstring value = entry.child(element).text();
    // These three are addresses and must come out as complete web addresses or empty. The others
    // are texts for display or comparison, from which control characters are removed.
    const bool location = element == L"webPage" || element == L"readme" || element == L"url";
    if (!location || value.empty())
        return stringByRemovingControls(std::move(value), element != L"message");
    // The feed names web pages and downloads; an address of any other kind is no part of an update.
    if (!QUrl(ToQString(value)).scheme().isEmpty())
        return isWebAddress(value) ? value : std::wstring();
    // The path's leading slash goes because the base ends in one: "/pkg/a.zip" is appended as
    // "pkg/a.zip". So even such a path is taken from the base, not from the root of the server.
    std::wstring whole = base + (value.starts_with(L'/') ? value.substr(1) : value);
    return isWebAddress(whole) ? whole : std::wstring();
}

void CAppUpdate::_process_an_update(const CAppUpdateInfo& entry)
{
    // The host answers 1 to accept and 2 to skip this version; after any other answer nothing is
    // recorded, so the entry can come up at the next check.
    const int answer = m_host.prompt(entry, !entry.isAnnouncement());
    if (answer == 2) {
        _skip_update(entry.wszUpdateTo);
    } else if (answer == 1 && entry.isAnnouncement()) {
        // Only a web page: an address of the feed is no command to start anything else.
        if (isWebAddress(entry.wszUrl))
            QMURL::LaunchURL(entry.wszUrl);
        // An announcement that was opened is done with, so it is recorded like a skipped one and
        // doesn't come back.
        _skip_update(entry.wszUpdateTo);
    } else if (answer == 1) {
        install(entry);
    }
}

void CAppUpdate::install(const CAppUpdateInfo& entry)
{
    // The version becomes the name of the folder to unpack into, which is deleted with its
    // contents below. It is therefore checked before any path is made from it.
    const QString version = ToQString(entry.wszUpdateTo);
    if (!isPlainName(version)) {
        log("The update names no plain version.");
        alertRefused(wLocalString("The update server names its version \"%@\", which is no plain version.",
                                  entry.wszUpdateTo));
        return;
    }
    const QDir updates(UpdatesFolder().qstring());
    if (!updates.mkpath(".")) {
        alertRefused(wLocalString("The folder %@ can't be made.", UpdatesFolder().wide()));
        return;
    }
    QString name = QUrl(ToQString(entry.wszUrl)).fileName();
    // A package named like the version would take the path of the folder it is unpacked into. That
    // name, and one that isn't plain, such as the empty one of an address ending in a slash, give
    // way to a fixed name.
    if (!isPlainName(name) || name == version)
        name = "TempFile";
    const CPath package = UpdatesFolder() / name;
    const CPath signature = UpdatesFolder() / (name + ".sig");
    const CPath unpacked = UpdatesFolder() / version;
    // Remains of an earlier attempt go first: an old file must not pass for the new download, nor
    // an old installer be found among the unpacked files.
    QFile::remove(package.qstring());
    QFile::remove(signature.qstring());
    QDir(unpacked.qstring()).removeRecursively();

    const CBasePtr<OVServices::IProgress> progress = Quillmark::CreateProgressCallback();
    const std::wstring message = wLocalString("IDS_APPUPDATE_DOWNLOADING", entry.wszName);
    // The feed and the signature are small and get a total time limit; for the package none is set
    // here, only a limit on its size.
    const auto downloaded = QMURL::DownloadURL({.address = entry.wszUrl,
                                                .target = package,
                                                .userAgent = UpdateUserAgent(),
                                                .maxBytes = kMaxPackageBytes},
                                               progress.get(), message);
    // The signature lies beside the package under the same address with ".sig" added. It is
    // fetched only when the package arrived at its target; otherwise an empty result takes its
    // place.
    const auto signed_ = downloaded.file == package ? QMURL::DownloadURL({.address = entry.wszUrl + L".sig",
                                                                          .target = signature,
                                                                          .userAgent = UpdateUserAgent(),
                                                                          .maxBytes = kMaxSignatureBytes,
                                                                          .totalTimeoutMs = kSmallDownloadMs},
                                                                         progress.get(), message)
                                                    : QMURL::DownloadResult();
    progress->EndProgress();
    // A cancel is the user's own doing, so it ends the install without an alert.
    if (downloaded.cancelled || signed_.cancelled)
        return;
    if (!downloaded || !signed_ || downloaded.isErrorPage() || signed_.isErrorPage()) {
        // Tells which of the two to report. If the package came, the signature is what failed, and
        // the alert names the address with ".sig".
        const bool packageCame = downloaded && !downloaded.isErrorPage();
        for (const auto* each : {&downloaded, &signed_})
            if (*each)
                QFile::remove(each->file.qstring());
        alertFailedDownload(packageCame ? signed_ : downloaded, entry.wszUrl + (packageCame ? L".sig" : L""));
        return;
    }
    // Nothing of the package is unpacked, let alone started, before it is known to be ours.
    const bool genuine = signed_.file == signature && IsSignedBy(package, signature, m_host.publicKey);
    // The signature has served its purpose whatever the answer; the package stays only if it is
    // genuine.
    QFile::remove(signature.qstring());
    if (!genuine) {
        QFile::remove(package.qstring());
        log("The downloaded package does not carry the signature of Quillmark.");
        alertRefused(wLocalString("The downloaded package does not carry the signature of Quillmark, so it "
                                  "may not come from Quillmark or may have been changed on its way."));
        return;
    }

    CZipReader zip;
    bool whole = false;
    // Open and Unzip can fail by returning false or by throwing ZipError. Either way whole stays
    // false, and both are handled in one place below.
    try {
        whole = zip.Open(package) && QDir().mkpath(unpacked.qstring()) && zip.Unzip(unpacked);
    } catch (const ZipError&) {
    }
    // The archive is closed before its file is removed. The package is not needed again, whether
    // or not it could be unpacked.
    zip.Close();
    QFile::remove(package.qstring());
    if (!whole) {
        // A failed run may have left part of the files behind.
        QDir(unpacked.qstring()).removeRecursively();
        log("Unexpected downloaded content.");
        alertRefused(wLocalString("The downloaded package is no archive that can be unpacked."));
        return;
    }

    // The installer is looked for exactly two levels down: a folder with the suffix "app" inside a
    // top folder. Should there be several, the last one listed is taken.
    QString installer;
    for (const QFileInfo& top : QDir(unpacked.qstring()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Links are passed over here and below, since they could lead out of the unpacked folder.
        if (top.fileName().size() < 3 || top.isSymLink())
            continue;
        for (const QFileInfo& inner : QDir(top.filePath()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (inner.suffix() == "app" && !inner.isSymLink())
                installer = inner.filePath();
    }
    // The folder alone isn't enough: without the program file in it there is nothing to start.
    const QString program = installer.isEmpty() ? QString() : installer + "/" + kInstallerProgram;
    if (program.isEmpty() || !QFileInfo(program).isFile()) {
        log("Unable to detect and launch the update application.");
        alertRefused(wLocalString("The downloaded package holds no installer."));
        return;
    }
    // Read and run for everyone, write for the owner only, which is mode 755. The program must be
    // executable to start, whatever permissions unpacking gave it.
    constexpr auto kOpenToAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(installer, kOpenToAll);
    // Setting permissions through a link would change its target, which may lie elsewhere, so
    // links are left alone. The iterator doesn't descend into linked folders either, as it isn't
    // told to follow them.
    for (QDirIterator it(installer, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        if (const QString path = it.next(); !QFileInfo(path).isSymLink())
            QFile::setPermissions(path, kOpenToAll);
    // The installer runs detached and so outlives this process, which quits only once the start
    // has succeeded. After a failed start the program keeps running and says so.
    if (QProcess::startDetached(program, {}, installer))
        m_host.quit();
    else
        alertRefused(wLocalString("Its installer could not be started."));
}

void CAppUpdate::alertFailedDownload(const QMURL::DownloadResult& download, const std::wstring& address) const
{
    // A server that answered was reached: what it answered is what failed.
    const std::wstring what = download.status == 0 ? wLocalString("IDS_APPUPDATE_NO_ANSWER_FILE")
                                                   : wLocalString("IDS_APPUPDATE_BAD_ANSWER");
    // The download's own error text comes first. Only an error page without one gets a sentence
    // made from its status, for example that the server answered 404.
    std::wstring why = download.error.empty() && download.isErrorPage()
                           ? wLocalString("The server answered %d for %@.", download.status, address)
                           : download.error;
    // The network's own reasons, as "Connection refused", end as the sentences around them do.
    if (!why.empty() && std::wstring_view(L".!?").find(why.back()) == std::wstring_view::npos)
        why += L'.';
    // The added advice is for a server that gave no answer. It stands as a paragraph of its own,
    // or alone if there is no reason to show.
    if (download.status == 0)
        why += (why.empty() ? L"" : L"\n\n") + wLocalString("IDS_APPUPDATE_NO_ANSWER_FILE_INFO");
    PresentAlert({.text = what + L"\n\n" + why});
}

void CAppUpdate::alertRefused(const std::wstring& why) const
{
    PresentAlert({.text = wLocalString("IDS_APPUPDATE_REFUSED") + L"\n\n" + why});
}

bool CAppUpdate::_get_version_components(std::wstring_view text, int& major, int& minor, int& patch)
{
    // Zeroed first, so parts the text lacks count as 0: "12.5" gives 12, 5 and 0.
    major = minor = patch = 0;
    const QStringList parts = ToQString(text).split('.');
    int* const components[] = {&major, &minor, &patch};
    for (qsizetype index = 0; index < std::min<qsizetype>(parts.size(), 3); ++index) {
        bool number = false;
        *components[index] = parts[index].trimmed().toInt(&number);
        // Unlike in IsNewerThanInstalled, a part must be a number as a whole. "12.x.3" gives 12, 0
        // and 3, but "x.5" fails, as without a major version there is nothing to compare.
        if (!number) {
            *components[index] = 0;
            if (index == 0)
                return false;
        }
    }
    return true;
}

bool CAppUpdate::_get_os_version_components(int& major, int& minor, int& patch)
{
    // Some systems report a word or nothing as their version. This then returns false, and
    // EntriesFor ignores the minimum.
    return _get_version_components(QSysInfo::productVersion().toStdWString(), major, minor, patch) &&
           major > 0;
}

void CAppUpdate::_skip_update(const std::wstring& version)
{
    auto& defaults = Platform::PreferenceDomain::application();
    // The list is read, extended and written back whole. A version may come to stand in it twice,
    // which the search in _is_update_skipped doesn't mind.
    QVariantList skipped = defaults.array(kIgnoredVersions);
    skipped.append(ToQString(version));
    defaults.setValue(kIgnoredVersions, skipped);
}

bool CAppUpdate::_is_update_skipped(const std::wstring& version)
{
    const QString wanted = ToQString(version);
    const QVariantList skipped = Platform::PreferenceDomain::application().array(kIgnoredVersions);
    return std::ranges::any_of(skipped, [&](const QVariant& entry) {
        // Versions are compared as text, so "21.2" and "21.2.0" are two different ones. The type
        // is tested because toString would also turn a stored number into text that might match.
        return entry.typeId() == QMetaType::QString && entry.toString() == wanted;
    });
}
