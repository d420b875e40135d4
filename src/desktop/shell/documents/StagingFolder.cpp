#include "desktop/shell/documents/StagingFolder.h"

#include "desktop/shell/documents/FileMoves.h"
#include "foundation/failure/Alert.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/files/FileIdentity.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"

#include <QCoreApplication>

#include <cerrno>
#include <set>

#include <unistd.h>

namespace {

constexpr std::string_view kPrefix = ".quillmark-";
// The folder of a staging folder that holds a former library, under the name that it had.
constexpr const char* kFormer = "former";
// The file of a staging folder that names the library's target beside it, written before anything moves.
constexpr const char* kTarget = "target";
// A second name of the library's file that the staging folder sends to the target, made before anything
// moves. It tells that file at the target from any library that came there since, which a file number that
// the file system gave again could not, since the file keeps its number while the name is there.
constexpr const char* kSent = "sent";

// A folder that can't be looked into may hold one.
bool holdsFormerLibrary(const std::filesystem::path& folder)
{
    std::error_code error;
    const bool isEmpty = std::filesystem::is_empty(folder / kFormer, error);
    return error ? error != std::errc::no_such_file_or_directory : !isEmpty;
}

// The library that was on its way to the target, under whichever name the staging folder's maker gave it
// (a new library, an expanded or a converted one): its file, or only its data folder once the file has gone.
CPath stagedLibrary(const CPath& staging)
{
    for (const CPath& item : CDir(staging)) {
        const CPath name = item.get_item(CPath::item_name);
        if (name.utf8() == kFormer)
            continue;
        if (const CPath library = staging / (name.stem() + L".qmk");
            library == item ||
            (item.is_directory() && DataFolderOf(library).get_item(CPath::item_name) == name))
            return library;
    }
    return staging / L"new.qmk";
}

// Where the staging folder's library was going, once it set out.
CPath targetOf(const CPath& staging)
{
    const std::string name = CFileUtils::read(staging / kTarget).value_or("");
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return {};
    return staging.get_item(CPath::item_parent) / name;
}

// Whether the library's file at the target is the one that the staging folder sent there, and not one that
// has come there since without a data folder, such as a new library with no attachments or one whose data
// folder the user removed. A staging folder without the second name, from a file system that has none or
// from an earlier version, can't tell them apart and counts the file as its own.
bool sentTo(const CPath& staging, const CPath& target)
{
    const std::optional<FileIdentity> sent = FileIdentity::Of((staging / kSent).native());
    if (!sent)
        return errno == ENOENT;
    return FileIdentity::Of(target.native()) == sent;
}

// Completes a move that was stopped between the library's file, which is at the target, and its data folder,
// which is still in the staging folder. False while that is left undone; true also when there is no such
// move, as before the library set out or once both parts arrived.
bool joinDataFolder(const CPath& staging)
{
    const CPath target = targetOf(staging);
    const CPath staged = stagedLibrary(staging);
    if (target.empty() || staged.exists() || !DataFolderOf(staged).exists() || !target.exists())
        return true;
    // Something else that has come to the target since is not ours to replace, nor to give a data folder.
    FileMoves moves;
    if (DataFolderOf(target).exists() || !sentTo(staging, target) || !moves.moveLibrary(staged, target))
        return false;
    moves.commit();
    return true;
}

// Whether the library that the staging folder sent is at its target, whole, by the second name that it kept:
// the replacement is done, and the former library that it still holds, which the user gave up, can go.
bool hasArrived(const CPath& staging)
{
    const CPath target = targetOf(staging);
    const CPath staged = stagedLibrary(staging);
    return !target.empty() && !staged.exists() && !DataFolderOf(staged).exists() &&
           (staging / kSent).exists() && sentTo(staging, target);
}

// Tells the user, once, where the former library is that a staging folder keeps, which no one will put back.
void tellFormerKept(const CPath& staging)
{
    static std::set<CPath> told;
    const CPath former = staging / kFormer;
    std::wstring name;
    for (const CPath& item : CDir(former)) {
        if (name.empty() || item.copy_unicode_item(CPath::item_extension) == L"qmk")
            name = item.copy_unicode_item(CPath::item_name);
    }
    if (!name.empty() && told.insert(staging).second)
        PresentError(wLocalString("IDS_FORMER_LIBRARY_KEPT", name, former.wide()));
}

} // namespace

StagingFolder::StagingFolder(const CPath& target)
    : m_target(target),
      m_folder(QString("%1/%2%3-XXXXXX")
                   .arg(target.get_item(CPath::item_parent).qstring())
                   .arg(QLatin1StringView(kPrefix))
                   .arg(QString::fromStdString(Orvane::CP::StagingOwner())))
{
    // A library half made by a program that was stopped goes, and one half moved is completed first; a former
    // library stays, as it may be the only copy, until the library that it belongs to is opened or the one
    // that replaced it is there.
    // Once another library has its place, or is about to take it, no one will put it back: the user is told
    // where it is.
    Orvane::CP::RemoveAbandoned(
        target.get_item(CPath::item_parent).native(), kPrefix, [&target](const std::filesystem::path& found) {
            const CPath staging = found.string();
            if (!joinDataFolder(staging))
                return true;
            if (!holdsFormerLibrary(found) || hasArrived(staging))
                return false;
            if (const CPath place = targetOf(staging); !place.empty() && (place == target || place.exists()))
                tellFormerKept(staging);
            return true;
        });
}

CPath StagingFolder::library(const wchar_t* name) const
{
    return CPath(m_folder.path()) / (name + std::wstring(L".qmk"));
}

bool StagingFolder::install(const CPath& staged)
{
    FileMoves moves;
    // Under its own name, so that whoever finds it after a crash knows where it belongs.
    const CPath former = CPath(m_folder.path()) / kFormer;
    // A file system without second names sends the library all the same.
    [[maybe_unused]] const bool named =
        ::link(staged.utf8().c_str(), (CPath(m_folder.path()) / kSent).utf8().c_str()) == 0;
    // Deleting takes what the engine keeps beside the former library, which must not meet the new one.
    if (CFileUtils::write(CPath(m_folder.path()) / kTarget, m_target.get_item(CPath::item_name).utf8()) &&
        CDir::create(former) && moves.moveLibrary(m_target, former / m_target.get_item(CPath::item_name)) &&
        GetDatabaseExtension()->DeleteLibraryFiles(m_target.utf8()) == Status::Ok &&
        moves.moveLibrary(staged, m_target)) {
        moves.commit();
        // Before the names that tell that the new library arrived, which the folder's removal may take
        // first, so that a kill on the way leaves nothing that the next writer keeps as a former library.
        CDir::remove(former);
        return true;
    }
    m_folder.setAutoRemove(moves.rollBack()); // It may hold the only copy.
    return false;
}

void FinishStoppedReplacement(const CPath& target)
{
    namespace fs = std::filesystem;
    const CPath parent = target.get_item(CPath::item_parent);
    const CPath name = target.get_item(CPath::item_name);
    std::error_code error;
    for (auto item = fs::directory_iterator(parent.native(), error);
         !error && item != fs::directory_iterator(); item.increment(error)) {
        const CPath staging = item->path().string();
        const CPath former = staging / kFormer / name;
        if (!Orvane::CP::IsAbandoned(item->path().filename().string(), kPrefix))
            continue;
        if (!joinDataFolder(staging))
            continue;
        // A library half made, such as an expansion that was stopped, is of no use to anyone, nor the former
        // library of a replacement that was done.
        if (!holdsFormerLibrary(item->path()) || hasArrived(staging)) {
            CDir::remove(staging);
            continue;
        }
        if (!former.exists() && !DataFolderOf(former).exists())
            continue;
        const CPath staged = stagedLibrary(staging);
        FileMoves moves;
        if (!target.exists()) {
            // Stopped before the new library arrived: the target is as the user had it, or on its way out.
            if (!moves.moveLibrary(former, target)) {
                // Once, however often the library is looked for.
                static std::set<CPath> told;
                if (told.insert(staging).second)
                    PresentError(wLocalString("IDS_FORMER_LIBRARY_KEPT", name.wide(), staging.wide()));
                continue;
            }
            moves.commit();
            PresentAlert({.kind = Alert::Kind::Information,
                          .text = wLocalString("IDS_FORMER_LIBRARY_PUT_BACK", name.wide())});
        } else if (staged.exists()) {
            continue; // Something else has come to the target since.
        } else if (DataFolderOf(staged).exists()) {
            // Stopped between the new library's file and its data folder, both whole.
            if (DataFolderOf(target).exists() || !sentTo(staging, target) ||
                !moves.moveLibrary(staged, target))
                continue;
            moves.commit();
        }
        CDir::remove(staging);
    }
}

void ReportCreateFailure(const CPath& path)
{
    PresentError(wLocalString("Quillmark cannot save or create this file. Make sure the disk you want to "
                              "save the file on is not full, write-protected, or damaged.\r(%@)",
                              path.wide()));
}

bool IsLibraryInUse(const CPath& library)
{
    bool inUse = false;
    return GetDatabaseExtension()->IsLibraryInUse(library.utf8(), inUse) == Status::Ok && inUse;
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
