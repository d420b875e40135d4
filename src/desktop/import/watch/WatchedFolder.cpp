/*
 * Keeps track of the PDFs in one folder and tells which are ready to import. Each call of
 * filesToImport looks at the folder anew, carries over what it knew of unchanged files, retries
 * moves that failed, and sorts the rest into settled and unsettled. The caller imports the files
 * returned and passes each to moveAway, which marks it as imported before trying to move it.
 */
#include "desktop/import/watch/WatchedFolder.h"

#include "desktop/shell/attachments/CPdfFieldHelper.h"
#include "foundation/failure/Alert.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/strings/LocalString.h"

#include <QFileInfo>

namespace {

constexpr int kHighestNumber = 8191;

std::wstring importedFolderName()
{
    return wLocalString("IDS_PDF_AUTOIMPORT_IMPORTED");
}

// "paper.pdf", or else "paper_1.pdf" and so on; empty when all are taken.
CPath freePathIn(const CPath& folder, const CPath& file)
{
    CPath path = folder / file.get_item(CPath::item_name);
    for (int number = 1; path.exists() && number <= kHighestNumber; ++number)
        path = folder / (file.stem() + L'_' + std::to_wstring(number) +
                         file.copy_unicode_item(CPath::item_dot_extension));
    // The loop also ends when the numbers run out, with a path that is taken, so the path is
    // tested once more.
    return path.exists() ? CPath() : path;
}

} // namespace

WatchedFolder::WatchedFolder(CPath path, std::chrono::milliseconds settleTime)
    : m_path(std::move(path)), m_settleTime(settleTime)
{
}

std::vector<CPath> WatchedFolder::filesToImport()
{
    // Reset before the early returns, so that a missing folder doesn't make the trigger come back
    // soon.
    m_hasUnsettledFiles = false;
    if (!m_path.is_directory()) {
        // The flag isn't cleared again, so this message appears once in the life of the object.
        if (!std::exchange(m_reportedMissing, true))
            PresentError(wLocalString("IDS_PDF_AUTOIMPORT_FOLDER_ERR", m_path.wide()));
        return {};
    }
    // Files couldn't be moved out of such a folder after their import, so none is offered.
    if (!QFileInfo(m_path.qstring()).isWritable())
        return {};

    look();
    std::vector<CPath> ready;
    // Goes through a copy, since move erases from m_files and would invalidate the iterator and
    // the reference to the key.
    for (const auto& [file, sighting] : std::map(m_files)) {
        // A retry that fails stays silent, because moveAway has already told the user about this
        // file.
        if (sighting.state == State::Imported)
            move(file);
        else if (isSettled(file, sighting))
            ready.push_back(file);
        else
            m_hasUnsettledFiles = true;
    }
    // The subfolder is made only once there is something to put in it. Without it nothing is
    // offered, as the files would have nowhere to go after their import.
    return ready.empty() || createImportedFolder() ? ready : std::vector<CPath>();
}

void WatchedFolder::moveAway(const CPath& file)
{
    // The file must be one that the last look found, or at throws. The state is set before the
    // move, so a file that stays where it is gets another move later, not another import.
    m_files.at(file).state = State::Imported;
    if (!move(file))
        PresentError(wLocalString("IDS_PDF_AUTOIMPORT_MOVE_ERR", importedFolderName(), file.wide()));
}

void WatchedFolder::look()
{
    // The map is built afresh from what is there now, so files that have gone drop out of it.
    const std::map<CPath, Sighting> before = std::exchange(m_files, {});
    for (const CPath& file : CDir(m_path)) {
        // A browser makes an empty file to hold the name of its download.
        const QFileInfo info(file.qstring());
        if (!CPdfFieldHelper::IsPdfFile(file) || !info.isFile() || !info.isReadable() || info.size() == 0)
            continue;
        const auto known = before.find(file);
        const bool same = known != before.end() && known->second.size == info.size() &&
                          known->second.modified == info.lastModified();
        // An unchanged file keeps its state and the time it was first seen. One whose size or time
        // differs starts over as Waiting, with its settle time counted from now.
        m_files[file] = same ? known->second
                             : Sighting{info.size(), info.lastModified(), QDateTime::currentDateTimeUtc()};
    }
}

// The file's own time may be another machine's, so our sightings count too.
bool WatchedFolder::isSettled(const CPath& file, const Sighting& sighting) const
{
    // The earlier of the two times counts. With a settle time of 5 seconds, a file last changed an
    // hour ago is ready at first sight; if its time lies in the future because of another clock,
    // it is ready 5 seconds after we first saw it.
    const QDateTime unchangedSince = std::min(sighting.since, QFileInfo(file.qstring()).metadataChangeTime());
    return unchangedSince.msecsTo(QDateTime::currentDateTimeUtc()) >= m_settleTime.count();
}

CPath WatchedFolder::importedFolder() const
{
    return m_path / importedFolderName();
}

bool WatchedFolder::createImportedFolder()
{
    const bool exists = importedFolder().is_directory() || CDir::create(importedFolder(), false);
    // Reports the first failure of a run of failures. Success clears the flag, so fail, fail,
    // success, fail gives two messages.
    if (!std::exchange(m_reportedImportedFolder, !exists) && !exists)
        PresentError(
            wLocalString("IDS_PDF_AUTOIMPORT_DST_FOLDER_ERR", importedFolderName(), importedFolder().wide()));
    return exists;
}

bool WatchedFolder::move(const CPath& file)
{
    const CPath target = freePathIn(importedFolder(), file);
    // A file that is no longer there counts as moved, so that it is forgotten and not retried.
    if (file.exists() && (target.empty() || !CFileUtils::rename(file, target)))
        return false;
    m_files.erase(file);
    return true;
}
