#pragma once

#include <QFile>
#include <QString>

// Where things are on this machine. The user's folders follow XDG and are created when asked for.
namespace Platform::Folders {

// The suite's own files, found from the running program; the same in the build tree and installed.
QString runningProgram();
QString programs();
QString modules();
QString resources();

QString configuration();   // $XDG_CONFIG_HOME
QString applicationData(); // $XDG_DATA_HOME
QString cache();           // $XDG_CACHE_HOME
QString documents();
QString desktop();

// A folder of ours that only the user can enter, for sockets and locks. Empty when there can be none.
QString runtime();
// Another such folder, for temporary files.
QString temporary();

// The folder of one of the program's logs, which only the user can enter. What a log holds is the user's
// alone: a log file is opened with openLog().
QString logs(const QString& name);
// Opens a log file for the user alone, one that an earlier version made open to all as well.
bool openLog(QFile& file, QIODevice::OpenMode mode);

} // namespace Platform::Folders
