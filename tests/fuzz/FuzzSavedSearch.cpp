#include "desktop/search/SavedSearch.h"
#include "foundation/files/CFileUtils.h"
#include "fuzz/FuzzTargets.h"

#include <QDir>

#include <unistd.h>

namespace Fuzz {

void SavedSearch(std::string_view bytes)
{
    static const CPath file = QDir::temp().filePath(QString("fuzz-%1.qmq").arg(getpid())).toStdString();
    Check(CFileUtils::write(file, std::string(bytes)), "the file can't be written");
    SearchSpec search;
    if (!ReadSavedSearch(file, search))
        return;
    Check(WriteSavedSearch(file, search), "the search can't be saved");
    SearchSpec again;
    Check(ReadSavedSearch(file, again), "a saved search can't be read");
    Check(again == search, "a saved search reads back otherwise");
}

} // namespace Fuzz
