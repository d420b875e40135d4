/*
 * Derives the suite's own folders from the path of the running executable, and the user's folders
 * from QStandardPaths, creating the latter on request. Folders that must be private go through
 * makePrivate(), which creates and then checks them: runtime() answers empty when that fails,
 * while temporary() moves to a folder under cache().
 */
#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace Platform::Folders {
namespace {

QString belowPrefix(const char* folder)
{
    // Two levels up from the executable: /opt/x/bin/app gives /opt/x. It is worked out once, at
    // the first call.
    static const QString prefix = QFileInfo(QFileInfo(runningProgram()).path()).path();
    return prefix + '/' + folder;
}

QString created(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    QDir().mkpath(folder);
    return folder;
}

// False when the name is taken by something that others could reach.
bool makePrivate(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    ::mkdir(name.constData(), S_IRWXU);

    // The result of mkdir doesn't matter, since a folder that is already there will do if it
    // passes this test. lstat doesn't follow links, so a symbolic link of this name fails S_ISDIR
    // wherever it points.
    struct stat info{};
    return ::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

} // namespace

QString runningProgram()
{
    return QFile::symLinkTarget("/proc/self/exe");
}

QString programs()
{
    return belowPrefix("bin");
}

QString modules()
{
    return belowPrefix("lib/quillmark");
}

QString resources()
{
    return belowPrefix("share/quillmark");
}

QString configuration()
{
    return created(QStandardPaths::GenericConfigLocation);
}

QString applicationData()
{
    return created(QStandardPaths::GenericDataLocation);
}

QString cache()
{
    return created(QStandardPaths::GenericCacheLocation);
}

QString documents()
{
    return created(QStandardPaths::DocumentsLocation);
}

QString desktop()
{
    return created(QStandardPaths::DesktopLocation);
}

QString runtime()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString folder = base + "/quillmark";
    return !base.isEmpty() && makePrivate(folder) ? folder : QString();
}

QString temporary()
{
    // Anybody can take our name in /tmp first; the fallback lies in the user's own home.
    QString folder = QDir::tempPath() + "/quillmark-" + QString::number(::geteuid());
    if (!makePrivate(folder)) {
        folder = cache() + "/quillmark-temporary";
        makePrivate(folder);
    }
    return folder;
}

QString logs(const QString& name)
{
    const QString folder = applicationData() + "/Quillmark/Logs/" + name;
    QDir().mkpath(folder);
    // mkpath leaves the mode to the umask, and an existing folder keeps the one it has, so it is
    // set each time.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

bool openLog(QFile& file, QIODevice::OpenMode mode)
{
    constexpr auto kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
    // The mode given to open() counts only for a file that it creates; setPermissions() also
    // narrows one that existed.
    return file.open(mode, kOwnerOnly) && file.setPermissions(kOwnerOnly);
}

} // namespace Platform::Folders
