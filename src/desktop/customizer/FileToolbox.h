#pragma once

#include <QStringList>

#include <filesystem>

namespace Customizer {

// Every change that the installer and the customizer make on disk: each is logged, tried as the user and,
// only when that fails, run again as a command with administrator rights. The file operations answer 0 on
// success, else the failing command's status (never 0). Rights are asked for once: after a refusal, nothing
// more is run with them until `dethenticate`. One thread at a time.
class FileToolbox {
public:
    using Path = std::filesystem::path;

    int removeFile(const Path& path);
    int renameFile(const Path& source, const Path& target);
    // A folder's contents go into the target folder, which is made; a file replaces the target.
    int copyPath(const Path& source, const Path& target);
    // Only the owner may write the new folder.
    int makeDir(const Path& path);
    int symLink(const Path& source, const Path& link);
    int chmod(const Path& path, std::filesystem::perms mode);

    // The program's exit status; it runs as the user and its output goes to the log.
    int launchApp(const QString& program, const QStringList& arguments);
    // The status of the command run with administrator rights; not 0 when they were not given.
    int launchRootApp(const QString& program, const QStringList& arguments);
    // Its standard output less the last line end, or "ERROR" when it failed.
    QString execCmdLineApp(const QString& program, const QStringList& arguments);

    bool authenticate() const { return m_rights != Rights::Refused && m_rights != Rights::Unavailable; }
    void dethenticate() { m_rights = Rights::NotAsked; }
    // Why a step that needed administrator rights went without them, for the user; empty when none did.
    QString rightsFailure() const;

private:
    enum class Rights { NotAsked, Given, Refused, Unavailable };

    // The user's attempt failed with `error`: the same as a command, with rights.
    int withRights(const std::error_code& error, const QString& program, const QStringList& arguments);

    Rights m_rights = Rights::NotAsked;
};

} // namespace Customizer
