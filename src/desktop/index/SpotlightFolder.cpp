/*
 * Keeps the state of a library's record files as flag files in one subfolder of its data folder,
 * where it can be read without opening the database. The questions look the folder up without
 * making it, while the setters make it first. Two flags hold the user's answers and the third
 * vouches for the files' contents; the ShouldUpdate pair needs an answer and the vouching flag
 * together. The last two functions work from a record file's path alone.
 */
#include "desktop/index/SpotlightFolder.h"

#include "foundation/files/CFileReplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr auto kFolder = "SpotLight";
constexpr auto kFullInfo = ".full_info_spotlight";
constexpr auto kSupport = ".support_spotlight";
constexpr auto kSupportX = ".support_spotlightX";

bool hasFlag(const CPath& dataFolder, const char* flag)
{
    const CPath folder = SpotlightFolderPath(dataFolder, false);
    return !folder.empty() && QFileInfo::exists((folder / flag).qstring());
}

void setFlag(const CPath& dataFolder, const char* flag, bool on)
{
    const CPath folder = SpotlightFolderPath(dataFolder);
    if (folder.empty())
        return;
    QFile file((folder / flag).qstring());
    if (on) {
        // Opening for Append makes an empty file. One that exists is left alone, so that turning
        // kFullInfo on again doesn't wipe the change count in it.
        if (!file.exists())
            file.open(QIODevice::Append);
    } else if (DatabaseHasSpotlightSupport(dataFolder)) {
        file.remove();
    }
}

} // namespace

CPath SpotlightFolderPath(const CPath& dataFolder, bool create)
{
    if (dataFolder.empty() || !dataFolder.is_directory())
        return {};
    const CPath folder = dataFolder / kFolder;
    if (folder.is_directory())
        return folder;
    // mkdir makes a single level, which is enough as the data folder was checked above. A plain
    // file of that name makes it fail, and the path comes back empty.
    return create && QDir().mkdir(folder.qstring()) ? folder : CPath();
}

bool DatabaseHasSpotlightSupport(const CPath& dataFolder)
{
    return hasFlag(dataFolder, kFullInfo);
}

bool DatabaseHasSpotlightSupportAt(const CPath& dataFolder, std::int64_t changeCount)
{
    const CPath folder = SpotlightFolderPath(dataFolder, false);
    if (folder.empty())
        return false;
    QFile mark((folder / kFullInfo).qstring());
    if (!mark.open(QIODevice::ReadOnly))
        return false;
    const QByteArray count = mark.read(32).trimmed();
    bool ok = false;
    // An empty mark matches every count. The check of ok matters for text that is no number: "abc"
    // converts to 0 and would otherwise match a change count of 0.
    return count.isEmpty() || (count.toLongLong(&ok) == changeCount && ok);
}

bool ShouldUpdateSpotlightSupport(const CPath& dataFolder)
{
    return DatabaseHasSpotlightSupport(dataFolder) && IsMarkedForSpotlightSupport(dataFolder);
}

bool ShouldUpdateSpotlightSupportX(const CPath& dataFolder)
{
    return DatabaseHasSpotlightSupport(dataFolder) && IsMarkedForSpotlightSupportX(dataFolder);
}

bool IsMarkedForSpotlightSupport(const CPath& dataFolder)
{
    return hasFlag(dataFolder, kSupport);
}

bool IsMarkedForSpotlightSupportX(const CPath& dataFolder)
{
    return hasFlag(dataFolder, kSupportX);
}

void setShouldUpdateSpotlightSupport(const CPath& dataFolder, bool flag)
{
    setFlag(dataFolder, kSupport, flag);
}

void setShouldUpdateSpotlightSupportX(const CPath& dataFolder, bool flag)
{
    setFlag(dataFolder, kSupportX, flag);
}

void setShouldUpdateFullInfoSpotlight(const CPath& dataFolder, bool flag)
{
    setFlag(dataFolder, kFullInfo, flag);
}

void markFullInfoSpotlightAt(const CPath& dataFolder, std::int64_t changeCount)
{
    const CPath folder = SpotlightFolderPath(dataFolder);
    if (folder.empty())
        return;
    // Never flushed, as the files that it speaks for aren't. A mark that can't be written leaves the one
    // before, of an earlier count, or none.
    CFileReplacement mark(folder / kFullInfo, CFileReplacement::Flush::Later);
    (void)(mark.write(std::to_string(changeCount)) && mark.commit());
}

int RecordNumberOfFile(const CPath& file)
{
    const QString name = QFileInfo(file.qstring()).completeBaseName();
    bool ok = false;
    // "N.12.qmr" has the base name "N.12", whose last part gives 12. A name such as "N.qmr" fails
    // to convert and gives 0, as does a negative number.
    const int number = name.section('.', -1).toInt(&ok);
    return ok && number > 0 ? number : 0;
}

CPath DataFolderOfFile(const CPath& file)
{
    // Goes up twice, from the file to its folder and on to that one's parent:
    // "/a/Data/SpotLight/N.12.qmr" gives "/a/Data".
    return QFileInfo(QFileInfo(file.qstring()).absolutePath()).absolutePath();
}
