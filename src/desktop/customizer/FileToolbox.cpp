/*
 * Does the customizer's file work and runs programs for it, logging as it goes. Each file
 * operation is first tried as the user through std::filesystem; when that fails, withRights logs
 * the error and launchRootApp repeats the work with a system tool under administrator rights. How
 * asking for those rights went is kept in m_rights, from which rightsFailure words the reason for
 * the user. The file operations answer 0 for success and something else for failure.
 */
#include "desktop/customizer/FileToolbox.h"

#include "desktop/customizer/InstallLog.h"
#include "desktop/customizer/PrivilegedRunner.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/strings/LocalString.h"

#include <QProcess>

namespace fs = std::filesystem;

namespace Customizer {

namespace {

QString text(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// For the log: the operations write their line before they turn an empty path down, so it has to
// be readable there too.
QString orNull(const fs::path& path)
{
    return path.empty() ? QStringLiteral("(null)") : text(path);
}

// Looks at the path itself and not at what a link points to, so a link whose target is gone still
// counts as there and can be removed or replaced.
bool isThere(const fs::path& path)
{
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type() != fs::file_type::not_found &&
           fs::symlink_status(path, ignored).type() != fs::file_type::none;
}

// Lets the owner write and list every folder of a tree that it owns, as it must to empty them; what it
// doesn't own stays as it is. Whether anything was changed.
bool unlockTree(const fs::path& folder)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(folder, error);
    // A link to a folder stops here too, so that nothing outside the tree has its permissions
    // changed.
    if (error || status.type() != fs::file_type::directory)
        return false;
    constexpr fs::perms needed = fs::perms::owner_all;
    bool changed = false;
    // Adds only what the owner lacks: a folder with mode 555 becomes 755, and one with 700 is left
    // alone.
    if ((status.permissions() & needed) != needed) {
        fs::permissions(folder, needed, fs::perm_options::add, error);
        changed = !error;
    }
    // The folder comes before its items, as it can't be listed until it is readable. The call
    // stands left of the || so that it runs for each item even when something has already changed.
    for (auto item = fs::directory_iterator(folder, error); !error && item != fs::end(item);
         item.increment(error))
        changed = unlockTree(item->path()) || changed;
    return changed;
}

// Each file is written beside the one it replaces and renamed over it, so that a program stopped while
// copying leaves every file whole, the old one or the new, and one that reads the old file meanwhile reads
// it to its end as it was. A folder's items join those of a folder already there, and what a copy stopped
// half way left in it, which no one will finish, goes.
void copyWhole(const fs::path& source, fs::path target, std::error_code& error)
{
    // The source's own status, so that a link is copied as a link and not as the file or folder
    // behind it.
    const fs::file_status status = fs::symlink_status(source, error);
    if (error)
        return;
    std::error_code ignored;
    if (fs::is_directory(status)) {
        // Passing the source gives the new folder the source's permissions.
        if (!fs::is_directory(target, ignored))
            fs::create_directory(target, source, error);
        else
            Orvane::CP::RemoveAbandoned(target, Orvane::CP::kStagingPrefix);
        // Moves on only without an error, since increment would overwrite the error of the failed
        // copy and the caller would take it for success.
        for (auto item = fs::directory_iterator(source, error); !error && item != fs::end(item);) {
            copyWhole(item->path(), target / item->path().filename(), error);
            if (!error)
                item.increment(error);
        }
        return;
    }
    // As a file copied onto a folder goes into it.
    if (fs::is_directory(target, ignored))
        target /= source.filename();
    // Worked out after the target has its final name. Lying in the same folder, the staged file is
    // on the same file system, which the rename needs.
    const fs::path staged = Orvane::CP::StagingPathBeside(target);
    if (fs::is_symlink(status))
        fs::copy_symlink(source, staged, error);
    else
        fs::copy_file(source, staged, error);
    if (!error)
        fs::rename(staged, target, error);
    // Uses the other error code, so that the caller still gets the reason why the copy or the
    // rename failed.
    if (error)
        fs::remove(staged, ignored);
}

// A status that reads as failure also in its low byte.
int failureOf(int status)
{
    // An exit status keeps only its low byte, so 256 would read as 0, success; it becomes 1 here,
    // while 258 becomes 2.
    return (status & 0xff) != 0 ? status & 0xff : 1;
}

} // namespace

// The program and its arguments must do the same as the call that has just failed, since the
// answer is that of the run with rights.
int FileToolbox::withRights(const std::error_code& error, const QString& program,
                            const QStringList& arguments)
{
    InstallLog::message(QStringLiteral("Running as user: %1 %2 Result: %3 (%4)")
                            .arg(program, arguments.join(' '))
                            .arg(error.value())
                            .arg(QString::fromStdString(error.message())));
    return launchRootApp(program, arguments);
}

int FileToolbox::launchRootApp(const QString& program, const QStringList& arguments)
{
    // Without this consent nothing is run and the operation fails.
    if (!authenticate())
        return 1;
    if (m_rights == Rights::NotAsked)
        InstallLog::message(QStringLiteral("Authenticate"));
    QByteArray output;
    const int status = PrivilegedRunner::run(program, arguments, output);
    // pkexec asks at every run, so that rights given once may be refused the next time.
    const bool refused = status == PrivilegedRunner::kRefused || status == PrivilegedRunner::kNoWay;
    // Any status but the two refusals means that the program was started with rights, even if it
    // then failed: a first run that ends with 1 sets Given and still answers 1. Later runs change
    // the state only when they are refused.
    if (m_rights == Rights::NotAsked || refused) {
        m_rights = status == PrivilegedRunner::kNoWay ? Rights::Unavailable
                   : refused                          ? Rights::Refused
                                                      : Rights::Given;
        InstallLog::result(QStringLiteral("Authentication status "), !refused);
        if (refused)
            return 1;
    }
    InstallLog::lines(output);
    InstallLog::message(
        QStringLiteral("Running as admin: %1 %2 Result: %3").arg(program, arguments.join(' ')).arg(status));
    return status == 0 ? 0 : failureOf(status);
}

QString FileToolbox::rightsFailure() const
{
    // Empty while the rights have not been asked for or have been given, when a failure has some
    // other cause.
    switch (m_rights) {
    case Rights::Refused: return qLocalString("Administrator rights were not given.");
    case Rights::Unavailable:
        return qLocalString("It needs administrator rights, which this computer has no way to ask for: "
                            "pkexec is not installed.");
    default: return {};
    }
}

int FileToolbox::launchApp(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Both output channels go into one, so that readAll also brings the program's error messages
    // into the log.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Blocks until the program ends, however long it takes.
    const bool ran = process.waitForStarted() && process.waitForFinished(-1);
    InstallLog::lines(process.readAll());
    // 255 stands for a program that didn't start or that crashed; otherwise the answer is its own
    // exit code.
    const int status = !ran || process.exitStatus() != QProcess::NormalExit ? 255 : process.exitCode();
    InstallLog::message(
        QStringLiteral("Running as user: %1 %2 Result: %3").arg(program, arguments.join(' ')).arg(status));
    return status;
}

QString FileToolbox::execCmdLineApp(const QString& program, const QStringList& arguments)
{
    InstallLog::message(QStringLiteral("Executing ") + program);
    QProcess process;
    process.start(program, arguments);
    const bool ran = process.waitForStarted() && process.waitForFinished(-1);
    QString result = QString::fromLatin1(process.readAllStandardOutput());
    // Takes off the newline that ends a command's output: "abc\n" becomes "abc".
    if (!result.isEmpty())
        result.chop(1);
    // Replaces whatever was printed before the failure, so callers compare with this word and
    // never get half an answer.
    if (!ran || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        result = QStringLiteral("ERROR");
    InstallLog::message(
        QStringLiteral("execCmdLineApp %1 %2 result: %3").arg(program, arguments.join(' '), result));
    return result;
}

int FileToolbox::removeFile(const Path& path)
{
    InstallLog::message(QStringLiteral("Remove File: ") + orNull(path));
    if (path.empty())
        return 1;
    // What isn't there counts as removed, so that removing twice succeeds.
    if (!isThere(path))
        return 0;
    std::error_code error;
    // A link is removed itself; what it points to stays.
    fs::remove_all(path, error);
    // A folder of the user's that can't be changed as it is, as one that the user made read-only, goes
    // without rights once it can be.
    if (std::error_code ignored; error && fs::is_directory(fs::symlink_status(path, ignored))) {
        InstallLog::message(QStringLiteral("Unlock Dir: ") + text(path));
        // A second try is worth it only if some folder's permissions changed; otherwise the first
        // error goes on to the run with rights.
        if (unlockTree(path)) {
            error.clear();
            fs::remove_all(path, error);
        }
    }
    if (!error) {
        // With what a copy stopped half way left beside it.
        Orvane::CP::RemoveAbandoned(path.parent_path(), Orvane::CP::kStagingPrefix);
        return 0;
    }
    return withRights(error, QStringLiteral("/bin/rm"), {QStringLiteral("-rf"), text(path)});
}

int FileToolbox::renameFile(const Path& source, const Path& target)
{
    InstallLog::message(QStringLiteral("Rename File: %1 -> %2").arg(orNull(source), orNull(target)));
    if (source.empty() || target.empty())
        return 1;
    if (!isThere(source)) {
        InstallLog::message(QStringLiteral("rename: source path does not exist: ") + text(source));
        return 1;
    }
    std::error_code error;
    // Also fails between two file systems, where mv copies and then deletes instead.
    fs::rename(source, target, error);
    if (!error)
        return 0;
    // With -T the target is the new name itself, as it is for rename. Without it, moving /a/x to
    // an existing folder /b would give /b/x.
    return withRights(error, QStringLiteral("/bin/mv"), {QStringLiteral("-T"), text(source), text(target)});
}

int FileToolbox::copyPath(const Path& source, const Path& target)
{
    InstallLog::message(QStringLiteral("Copy: %1 -> %2").arg(orNull(source), orNull(target)));
    if (source.empty() || target.empty())
        return 1;
    if (!isThere(source)) {
        InstallLog::message(QStringLiteral("Copy: source path does not exist: ") + text(source));
        return 1;
    }
    std::error_code error;
    const bool folder = fs::is_directory(source, error);
    // Only a folder gets its missing parents made. For a single file the target's folder must
    // already exist, which is why DesktopEntries calls makeDir before it copies.
    if (folder)
        fs::create_directories(target.parent_path(), error);
    // A folder copied onto one that is there sweeps it itself.
    if (std::error_code ignored; !error && !(folder && fs::is_directory(target, ignored)))
        Orvane::CP::RemoveAbandoned(fs::is_directory(target, ignored) ? target : target.parent_path(),
                                    Orvane::CP::kStagingPrefix);
    // An error from the preparation skips the copy and leads straight to cp.
    if (!error)
        copyWhole(source, target, error);
    if (!error)
        return 0;
    // Here -T makes the items join a target folder that is already there, as copyWhole does,
    // instead of landing in a folder of the source's name within it. cp starts over with the whole
    // tree, whatever was copied before the error.
    if (folder)
        return withRights(error, QStringLiteral("/bin/cp"),
                          {QStringLiteral("-a"), QStringLiteral("-T"), text(source), text(target)});
    // Without -T, so that a file copied onto a folder goes into it, again as in copyWhole.
    return withRights(error, QStringLiteral("/bin/cp"), {QStringLiteral("-a"), text(source), text(target)});
}

int FileToolbox::makeDir(const Path& path)
{
    InstallLog::message(QStringLiteral("Make Dir: ") + orNull(path));
    if (path.empty())
        return 1;
    // Whatever is there already keeps its permissions.
    if (isThere(path))
        return 0;
    std::error_code error;
    fs::create_directories(path, error);
    if (error && withRights(error, QStringLiteral("/bin/mkdir"), {QStringLiteral("-p"), text(path)}) != 0)
        return 1;
    // Mode 755, whatever the umask took away. Only the last folder gets it, not the parents made
    // on the way.
    chmod(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                    fs::perms::others_read | fs::perms::others_exec);
    return 0;
}

int FileToolbox::chmod(const Path& path, fs::perms mode)
{
    // The tool reads its mode in octal, so the number 493 has to be passed as "755".
    const QString octal = QString::number(static_cast<unsigned>(mode), 8);
    InstallLog::message(QStringLiteral("chmod: %1 mode:%2").arg(orNull(path), octal));
    if (path.empty())
        return 1;
    std::error_code error;
    // Replaces the whole mode instead of adding to it, unlike the call in unlockTree.
    fs::permissions(path, mode, error);
    if (!error)
        return 0;
    return withRights(error, QStringLiteral("/bin/chmod"), {octal, text(path)});
}

int FileToolbox::symLink(const Path& source, const Path& link)
{
    InstallLog::message(QStringLiteral("SymLink: %1 -> %2").arg(orNull(source), orNull(link)));
    if (source.empty() || link.empty())
        return 1;
    if (!isThere(source)) {
        InstallLog::message(QStringLiteral("file or dir '%1' is missing").arg(text(source)));
        return 1;
    }
    std::error_code error;
    // Doesn't replace anything: a file or link already at this path makes it fail, and ln without
    // -f refuses as well, so an old link has to be removed first.
    fs::create_symlink(source, link, error);
    if (!error)
        return 0;
    return withRights(error, QStringLiteral("/bin/ln"), {QStringLiteral("-s"), text(source), text(link)});
}

} // namespace Customizer
