#include "desktop/shell/documents/NewLibraryPanel.h"

#include "desktop/shell/documents/FileKind.h"
#include "desktop/shell/documents/StagingFolder.h"
#include "foundation/failure/Alert.h"
#include "foundation/files/CDir.h"
#include "foundation/files/FileExtensions.h"
#include "foundation/files/FilePanel.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"

namespace NewLibraryPanel {
namespace {

const std::wstring kLibrary = L"qmk", kPackage = L"qmkp";

CPath withExtension(const CPath& path, const std::wstring& extension)
{
    return stringByEnsuringPathExtension(path.wide(), extension, {kLibrary, kPackage});
}

// The library's path in the package of that name.
CPath inPackage(const CPath& chosen)
{
    return withExtension(chosen, kPackage) / withExtension(chosen, kLibrary).get_item(CPath::item_name);
}

// The name, what comes before its extension cut between two characters where the library's file would have
// no room, inside a package too.
std::wstring fitting(const std::wstring& name)
{
    const std::size_t end =
        HasPathExtension(CPath(name), {kLibrary, kPackage}) ? name.rfind(L'.') : name.size();
    const std::string stem = Common::ToUTF8(name.substr(0, end));
    const std::size_t room = OVServices::IDatabaseService::kLongestLibraryName - kLibrary.size() - 1;
    return stem.size() <= room ? name
                               : Common::UTF8ToWide(Common::StartOfUTF8(stem, room)) + name.substr(end);
}

void tellPackageExists(const CPath& package)
{
    PresentError(wLocalString("The package \"%@\" already exists", package.wide()) + L"\n\n" +
                 wLocalString("The package name you selected is already in use.  Please select a different "
                              "name, or try to save the database as non-package."));
}

// Asked before whether to replace what is there: a package is never replaced, and the user is told so rather
// than asked.
bool mayTake(const CPath& chosen, bool asPackage)
{
    if (!hasRoomFor(asPackage ? inPackage(chosen) : chosen)) {
        PresentError(wLocalString("IDS_LIBRARY_NAME_TOO_LONG"));
        return false;
    }
    if (asPackage && chosen.exists()) {
        tellPackageExists(chosen);
        return false;
    }
    return true;
}

// Answers the library's path, or an empty one when the user must choose again.
CPath prepareFile(const CPath& path, const CPath& source)
{
    const CPath dataFolder = GetDatabaseService()->GetDataFolder(path.utf8());
    // Libraries whose names differ only in the case of the extension share their data folder.
    const auto sharesFolder = [&](const CPath& library) {
        return CPath(GetDatabaseService()->GetDataFolder(library.utf8())).canonical() ==
               dataFolder.canonical();
    };
    const auto open = GetDatabaseService()->GetOpenDatabases();
    if ((!source.empty() && sharesFolder(source)) ||
        std::ranges::any_of(open, [&](const auto& database) { return sharesFolder(database->GetPath()); }) ||
        (path.exists() && IsLibraryInUse(path))) {
        PresentError(wLocalString("IDS_LIBRARY_IN_USE", path.copy_unicode_item(CPath::item_name)));
        return {};
    }

    if (!path.exists()) { // Otherwise the panel has asked.
        if (!dataFolder.exists())
            return path;
        const Alert question{.text = wLocalString("IDS_OVERWRITE_DATA_FOLDER_TITLE",
                                                  QFileInfo(dataFolder.qstring()).fileName()) +
                                     L"\n\n" + wLocalString("IDS_OVERWRITE_DATA_FOLDER_MSG"),
                             .buttons = {wLocalString("Yes"), wLocalString("No")}};
        if (PresentAlert(question).button != 0)
            return {};
    }
    return path;
}

} // namespace

bool hasRoomFor(const CPath& library)
{
    using OVServices::IDatabaseService;
    // In bytes, as the file system counts them.
    return library.get_item(CPath::item_name).utf8().size() <= IDatabaseService::kLongestLibraryName &&
           library.canonical().utf8().size() <= IDatabaseService::kLongestLibraryPath;
}

CPath preparePackage(const CPath& chosen)
{
    const CPath package = withExtension(chosen, kPackage);
    if (package.exists()) {
        tellPackageExists(package);
        return {};
    }
    if (!CDir::create(package, false)) {
        PresentError(wLocalString("IDS_LIBRARY_CREATION_FAILED", package.wide()));
        return {};
    }
    return inPackage(chosen);
}

CPath runPicker(const std::wstring& title, const CPath& folder, const std::wstring& name, const CPath& source,
                const std::string& purpose)
{
    QCheckBox packageBox(qLocalString("Save as &package"));
    packageBox.setToolTip(qLocalString("Keeps the library and its attachments together in one folder."));
    const auto asPackage = [&packageBox](const CPath& path) {
        return packageBox.isChecked() || HasPathExtension(path, {kPackage});
    };
    FilePanel panel{.kind = FilePanel::Kind::Save,
                    .title = title,
                    .purpose = purpose,
                    .folder = KindOfFile(folder) == FileKind::LibraryPackage
                                  ? folder.get_item(CPath::item_parent)
                                  : folder,
                    .name = fitting(name),
                    .types = {{wLocalString("Quillmark Libraries"), {kLibrary, kPackage}}},
                    .accessory = &packageBox,
                    // A package's name while the box is ticked, so that only what would be replaced is asked
                    // about.
                    .named =
                        [&](const CPath& entered) {
                            return withExtension(entered, asPackage(entered) ? kPackage : kLibrary);
                        },
                    .accepts = [&](const CPath& chosen) { return mayTake(chosen, asPackage(chosen)); }};

    while (const FilePanelAnswer answer = PresentFilePanel(panel)) {
        const CPath& chosen = answer.path();
        panel.folder = chosen.get_item(CPath::item_parent);
        panel.name = chosen.copy_unicode_item(CPath::item_name);
        if (CPath path = asPackage(chosen) ? preparePackage(chosen) : prepareFile(chosen, source);
            !path.empty())
            return path;
    }
    return {};
}

} // namespace NewLibraryPanel
