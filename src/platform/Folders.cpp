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
    static const QString prefix = QFileInfo(QFileInfo(QFile::symLinkTarget("/proc/self/exe")).path()).path();
    return prefix + '/' + folder;
}

QString created(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    QDir().mkpath(folder);
    return folder;
}

} // namespace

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

QString runtime()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        return {};
    const QString folder = base + "/quillmark";
    const QByteArray name = QFile::encodeName(folder);
    ::mkdir(name.constData(), S_IRWXU);

    struct stat info{};
    const bool isPrivate = ::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
                           info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
    return isPrivate ? folder : QString();
}

} // namespace Platform::Folders
