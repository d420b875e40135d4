#include "desktop/shell/documents/StagingFolder.h"

#include "desktop/shell/documents/FileMoves.h"
#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"

StagingFolder::StagingFolder(const CPath& target)
    : m_target(target), m_folder((target.get_item(CPath::item_parent) / L".quillmark-XXXXXX").qstring())
{
}

CPath StagingFolder::library(const wchar_t* name) const
{
    return CPath(m_folder.path()) / (name + std::wstring(L".qmk"));
}

bool StagingFolder::install(const CPath& staged)
{
    FileMoves moves;
    // Deleting takes what the engine keeps beside the former library, which must not meet the new one.
    if (moves.moveLibrary(m_target, library(L"backup")) &&
        GetDatabaseExtension()->DeleteLibraryFiles(m_target.utf8()) == Status::Ok &&
        moves.moveLibrary(staged, m_target)) {
        moves.commit();
        return true;
    }
    m_folder.setAutoRemove(moves.rollBack()); // It may hold the only copy.
    return false;
}

void ReportCreateFailure(const CPath& path)
{
    PresentError(wLocalString("Quillmark cannot save or create this file. Make sure the disk you want to "
                              "save the file on is not full, write-protected, or damaged.\r(%@)",
                              path.wide()));
}

bool MakeLibraryInPlace(const CPath& target, const std::function<bool(const CPath&)>& make)
{
    StagingFolder staging(target);
    const CPath staged = staging.library(L"new");
    if (!staging.isValid()) {
        ReportCreateFailure(target);
        return false;
    }
    if (!make(staged))
        return false;
    if (staging.install(staged))
        return true;
    ReportCreateFailure(target);
    return false;
}
