/*
 * Puts the bytes into a temporary file, reads it as a saved search, and then saves and reads the
 * result twice. A file that is refused ends the run without a fault.
 */
#include "desktop/search/SavedSearch.h"
#include "foundation/files/CFileUtils.h"
#include "fuzz/FuzzTargets.h"

#include <QDir>

#include <unistd.h>

namespace Fuzz {

void SavedSearch(std::string_view bytes)
{
    // The process id keeps programs that run side by side from overwriting each other's file; one
    // process reuses the same path for each input.
    static const CPath file = QDir::temp().filePath(QString("fuzz-%1.qmq").arg(getpid())).toStdString();
    Check(CFileUtils::write(file, std::string(bytes)), "the file can't be written");
    SearchSpec search;
    if (!ReadSavedSearch(file, search))
        return;
    for (const SearchTerm& term : search.terms)
        Check(!term.jointText.empty(), "a row has no joint word");
    // A field without a local number comes back by its name alone, once.
    for (int round = 0; round < 2; ++round) {
        Check(WriteSavedSearch(file, search), "the search can't be saved");
        SearchSpec again;
        Check(ReadSavedSearch(file, again), "a saved search can't be read");
        Check(round == 0 || again == search, "a saved search reads back otherwise");
        search = std::move(again);
    }
}

} // namespace Fuzz
