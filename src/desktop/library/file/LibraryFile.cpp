/*
 * Opens library files and copies them, showing progress and turning failures into alerts. Opening
 * first resolves the path to a library file, turns older formats away, and tries a second time
 * with rebuilding if the data folder is missing and the user agrees. Cancelled is passed up as a
 * status of its own, so that the user's own choice isn't reported as an error. Copying writes to a
 * staged path first and, when it fails, removes a package that was left empty.
 */
#include "desktop/library/file/LibraryFile.h"

#include "desktop/shell/documents/FileKind.h"
#include "desktop/shell/documents/NewLibraryPanel.h"
#include "desktop/shell/documents/StagingFolder.h"
#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/progress/ProgressCallback.h"

using OVServices::DatabaseProperty;
using OVServices::IDatabase;
using Quillmark::IDatabaseExtension;

namespace LibraryFile {
namespace {

bool okToRebuildDataFolder(const CPath& file)
{
    // The values are the indexes of the buttons below, so both must keep the same order: 0 Cancel,
    // 1 Open, 2 Help.
    enum Button { Cancel, Open, Help };
    const Alert question{.text = wLocalString("IDS_MISSING_DATA_FOLDER_TITLE", file.wide()) + L"\n\n" +
                                 wLocalString("IDS_MISSING_DATA_FOLDER_MSG"),
                         .buttons = {wLocalString("Cancel"), wLocalString("Open"), wLocalString("Help")}};
    int button = Cancel;
    // Help is no answer: it shows the topic, and the question is put again until another button is
    // chosen.
    while ((button = PresentAlert(question).button) == Help)
        QMHelpContext::shared().showTopic("HIDD_MISSING_DATA_FOLDER");
    return button == Open;
}

Status open(const CPath& file, CBasePtr<IDatabase>& database)
{
    auto format = IDatabaseExtension::LibraryFormat::Unknown;
    // Only a format known to be older is refused here. When the query itself fails, the opening
    // goes ahead and its status tells what is wrong.
    if (GetDatabaseExtension()->GetLibraryFormat(file.utf8(), format) == Status::Ok &&
        format == IDatabaseExtension::LibraryFormat::Older)
        return Status::ConversionFailed;

    const auto tryOpening = [&](bool rebuild) {
        return GetDatabaseService()->OpenDatabase(file.utf8(), {.rebuildDataFolder = rebuild},
                                                  Quillmark::CreateProgressCallback().get(), database);
    };
    // The first attempt leaves a missing data folder alone, since rebuilding needs the user's
    // consent. Any other result, success included, is final.
    const Status status = tryOpening(false);
    if (status != Status::DataFolderMissing)
        return status;
    if (!okToRebuildDataFolder(file))
        return Status::Cancelled;
    // The library that syncs with the account takes its files from the server again.
    const std::wstring syncLibrary = Common::Preferences::strSyncLibraryPath.value();
    // An empty setting means that no library syncs.
    if (!syncLibrary.empty() && syncLibrary == file.wide())
        Common::Preferences::strSyncLastError = std::wstring(Common::Preferences::kDataFolderReplaced);
    return tryOpening(true);
}

std::wstring failureText(Status status, const std::wstring& name)
{
    // The named cases have a text that gives the cause. The general one doesn't, so the status's
    // own message is added to it.
    switch (status) {
    case Status::ConversionFailedReadOnly: return wLocalString("IDS_DB_CONVERSION_FAILED_RO", name);
    case Status::ConversionFailed: return wLocalString("IDS_DB_CONVERSION_FAILED", name);
    case Status::BadVersion: return wLocalString("IDS_DB_BAD_VERSION", name);
    case Status::SharingViolation: return wLocalString("IDS_DB_IN_USE", name);
    default: return wLocalString("IDS_DB_OPEN_FAILED", name) + L"\n\n" + OVServices::StatusMessage(status);
    }
}

} // namespace

CBasePtr<IDatabase> readFromFile(const CPath& path)
{
    // Messages use the name of the path as it was given: for a package, the package's name and not
    // that of the library file in it.
    const std::wstring name = path.copy_unicode_item(CPath::item_name);
    const CPath file = LibraryFileOf(path);
    if (file.empty()) {
        PresentError(wLocalString("IDS_DB_OPEN_FAILED", name) + L"\n\n" +
                     wLocalString("IDS_PACKAGE_HAS_NO_LIBRARY"));
        return nullptr;
    }

    CBasePtr<IDatabase> database;
    if (const Status status = open(file, database); status != Status::Ok) {
        if (status != Status::Cancelled)
            PresentError(failureText(status, name));
        return nullptr;
    }
    // Being read-only is no failure: the user is told, and the database is returned all the same.
    // If the owner can't be read, the string stays empty and the general text is shown.
    if (database->IsReadOnly()) {
        // A shared library is named by its owner, whose permission it is.
        std::string owner;
        (void)GetDatabaseExtension()->GetDatabaseProperty(*database, DatabaseProperty::SharedLibraryOwner,
                                                          owner);
        PresentAlert({.kind = Alert::Kind::Information,
                      .text = owner.empty()
                                  ? wLocalString("IDS_DB_IS_READ_ONLY", name)
                                  : wLocalString("IDS_SHARED_DB_IS_READ_ONLY", Common::UTF8ToWide(owner))});
    }
    return database;
}

void saveACopyAs(IDatabase& database)
{
    const CPath source = database.GetPath();
    std::wstring name = source.copy_unicode_item(CPath::item_name);
    // Cut at the first dot: with English texts "Thesis.v2.lib" gives "Thesis Copy". Without a dot,
    // find returns npos and substr keeps the whole name.
    name = name.substr(0, name.find(L'.')) + L' ' + wLocalString("Copy");
    const CPath copy = NewLibraryPanel::runPicker(
        wLocalString("Save A Copy"), source.get_item(CPath::item_parent), name, source, "SaveCopy");
    if (copy.empty())
        return;

    // The result of the function tells whether the staged copy is complete. Cancelling counts as
    // not copied but shows no error, and the message names the path that the user chose, not the
    // staged one, which he has never seen.
    const bool copied = MakeLibraryInPlace(copy, [&](const CPath& staged) {
        const Status status = GetDatabaseExtension()->CopyLibrary(database, staged.utf8(), {},
                                                                  Quillmark::CreateProgressCallback().get());
        if (status != Status::Ok && status != Status::Cancelled)
            PresentError(wLocalString("IDS_SAVE_A_COPY_FAILED", copy.wide()) + L"\n\n" +
                         OVServices::StatusMessage(status));
        return status == Status::Ok;
    });
    // The package that the panel has made goes, if it is still empty.
    if (const CPath package = PackageOrFileOf(copy); !copied && package != copy)
        QDir().rmdir(package.qstring());
}

} // namespace LibraryFile
