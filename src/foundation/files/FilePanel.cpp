/*
 * Runs a file panel through whichever presenter is installed, and keeps what doesn't depend on how
 * the panel looks: where it opens, the folder remembered for each purpose, the extension of a
 * saved name and the question before replacing. A panel to save is shown again until its path is
 * accepted or the user cancels; the other kinds return the first answer. The presenter is one
 * variable for the whole process, which ScopedFilePanelPresenter swaps and puts back.
 */
#include "foundation/files/FilePanel.h"

#include "foundation/failure/Alert.h"
#include "foundation/files/FileExtensions.h"
#include "foundation/strings/LocalString.h"
#include "platform/Folders.h"
#include "platform/settings/PreferenceDomain.h"

#include <filesystem>

namespace {

ScopedFilePanelPresenter::Presenter& currentPresenter()
{
    // Made at first use, so that it is there whatever the order of static initialisation. Empty,
    // it means that there is no presenter.
    static ScopedFilePanelPresenter::Presenter presenter;
    return presenter;
}

CPath withExtensionOfType(const CPath& path, const std::vector<FilePanel::Type>& types, int picked)
{
    // A type without extensions stands for every file, so the name stays as entered, as it does
    // when `picked` is no index into the types.
    if (picked < 0 || picked >= std::ssize(types) || types[picked].extensions.empty() ||
        HasPathExtension(path, types[picked].extensions))
        return path;
    std::vector<std::wstring> others;
    for (const FilePanel::Type& type : types)
        others.insert(others.end(), type.extensions.begin(), type.extensions.end());
    // The extensions of all the types give way to the picked one's first: with "ris" picked and
    // "txt" also offered, "Refs.txt" becomes "Refs.ris".
    return stringByEnsuringPathExtension(path.wide(), types[picked].extensions.front(), others);
}

bool mayReplace(const CPath& path, QWidget* parent)
{
    return PresentAlert(
               {.text = wLocalString("IDS_FILE_PANEL_REPLACE", path.copy_unicode_item(CPath::item_name)),
                .buttons = {wLocalString("Cancel"), wLocalString("Replace")},
                .parent = parent})
               .button == 1;
}

std::string folderKey(const std::string& purpose)
{
    return "FilePanelFolder" + purpose;
}

// The folder that the last panel of the purpose chose from, while it is one.
CPath rememberedFolder(const std::string& purpose)
{
    const CPath folder(PreferenceDomain::application().string(folderKey(purpose)));
    return folder.is_directory() ? folder : CPath();
}

// A folder that isn't there yet, as one that is made when it is first used, opens at the nearest folder above
// it, not wherever the program was started.
CPath nearestFolder(const CPath& folder)
{
    std::filesystem::path path = folder.native();
    std::error_code failure;
    if (!path.is_absolute() || std::filesystem::is_directory(path, failure))
        return folder;
    // With only /home/a there, /home/a/New/Sub opens at /home/a. The root has no relative part,
    // which ends the climb even if it can't be read: its parent is itself.
    while (!std::filesystem::is_directory(path, failure) && path.has_relative_path())
        path = path.parent_path();
    return CPath(path.string());
}

} // namespace

CPath OpeningFolder(const FilePanel& panel)
{
    // A folder given without a purpose comes before the remembered one; with a purpose, the
    // remembered one comes first.
    if (!panel.purpose.empty() || panel.folder.empty()) {
        if (CPath folder = rememberedFolder(panel.purpose); !folder.empty())
            return folder;
    }
    return panel.folder.empty() ? CPath(Platform::Folders::documents()) : nearestFolder(panel.folder);
}

FilePanelAnswer PresentFilePanel(FilePanel panel)
{
    panel.folder = OpeningFolder(panel);

    while (currentPresenter()) {
        FilePanelAnswer answer = currentPresenter()(panel);
        if (!answer)
            break;
        // Remembered before the path is accepted, so it stays even if the user then declines to
        // replace and cancels.
        const CPath lastFolder = answer.path().get_item(CPath::item_parent);
        PreferenceDomain::application().setValue(folderKey(panel.purpose), lastFolder.qstring());
        if (panel.kind != FilePanel::Kind::Save)
            return answer;

        // Asked here, not by the dialog, because only now is the whole name known.
        answer.paths = {panel.named ? panel.named(answer.path())
                                    : withExtensionOfType(answer.path(), panel.types, answer.type)};
        const CPath& path = answer.path();
        if ((!panel.accepts || panel.accepts(path)) && (!path.exists() || mayReplace(path, panel.parent)))
            return answer;
        // The next round opens where the user was, with the completed name and the picked type.
        panel.folder = lastFolder;
        panel.name = answer.path().copy_unicode_item(CPath::item_name);
        panel.type = answer.type;
    }
    return {};
}

ScopedFilePanelPresenter::ScopedFilePanelPresenter(Presenter presenter)
    : m_previous(std::exchange(currentPresenter(), std::move(presenter)))
{
}

ScopedFilePanelPresenter::~ScopedFilePanelPresenter()
{
    // Puts back what the constructor found, so nested presenters must go in the reverse order of
    // their making.
    currentPresenter() = std::move(m_previous);
}
