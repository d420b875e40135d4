/*
 * Renames a library and its data folder as one step, noting each finished rename so that it can be
 * reversed.
 */
#include "desktop/shell/documents/FileMoves.h"

#include "foundation/files/CFileUtils.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"

bool FileMoves::moveLibrary(const CPath& from, const CPath& to)
{
    return move(from, to) && move(DataFolderOf(from), DataFolderOf(to));
}

bool FileMoves::rollBack()
{
    bool whole = true;
    // Newest first. A rename that fails is remembered in the answer, and the rest still go back.
    for (; !m_done.empty(); m_done.pop_back())
        whole &= CFileUtils::rename(m_done.back().second, m_done.back().first);
    return whole;
}

bool FileMoves::move(const CPath& from, const CPath& to)
{
    // Nothing there counts as moved, and leaves nothing to take back.
    if (!from.exists())
        return true;
    if (!CFileUtils::rename(from, to))
        return false;
    m_done.emplace_back(from, to);
    return true;
}

CPath DataFolderOf(const CPath& library)
{
    return GetDatabaseService()->GetDataFolder(library.utf8());
}
