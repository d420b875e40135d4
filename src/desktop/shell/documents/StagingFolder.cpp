#include "desktop/shell/documents/StagingFolder.h"

#include "desktop/shell/documents/FileMoves.h"
#include "foundation/failure/Alert.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"

#include <QCoreApplication>

namespace {

constexpr std::string_view kPrefix = ".quillmark-";

} // namespace

StagingFolder::StagingFolder(const CPath& target)
    : m_target(target),
      m_folder(QString("%1/%2%3-XXXXXX")
                   .arg(target.get_item(CPath::item_parent).qstring())
                   .arg(QLatin1StringView(kPrefix))
                   .arg(QCoreApplication::applicationPid()))
{
    // A library half made by a program that was stopped goes; a former library that could not be put back
    // after a failure stays, as it may be the only copy.
    Orvane::CP::RemoveAbandoned(
        target.get_item(CPath::item_parent).native(), kPrefix,
        [](const std::filesystem::path& folder) { return exists(folder / "backup.qmk"); });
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
