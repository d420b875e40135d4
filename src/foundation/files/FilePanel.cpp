#include "foundation/files/FilePanel.h"

#include "foundation/failure/Alert.h"
#include "foundation/files/FileExtensions.h"
#include "foundation/strings/LocalString.h"
#include "platform/Folders.h"

namespace {

ScopedFilePanelPresenter::Presenter& currentPresenter()
{
    static ScopedFilePanelPresenter::Presenter presenter;
    return presenter;
}

CPath withExtensionOfType(const CPath& path, const std::vector<FilePanel::Type>& types, int picked)
{
    if (picked < 0 || picked >= std::ssize(types) || types[picked].extensions.empty() ||
        HasPathExtension(path, types[picked].extensions))
        return path;
    std::vector<std::wstring> others;
    for (const FilePanel::Type& type : types)
        others.insert(others.end(), type.extensions.begin(), type.extensions.end());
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

} // namespace

FilePanelAnswer PresentFilePanel(FilePanel panel)
{
    static CPath lastFolder;
    if (panel.folder.empty())
        panel.folder = lastFolder.is_directory() ? lastFolder : CPath(Platform::Folders::documents());

    while (currentPresenter()) {
        FilePanelAnswer answer = currentPresenter()(panel);
        if (!answer)
            break;
        lastFolder = answer.path().get_item(CPath::item_parent);
        if (panel.kind != FilePanel::Kind::Save)
            return answer;

        // Asked here, not by the dialog, because only now is the whole name known.
        answer.paths = {withExtensionOfType(answer.path(), panel.types, answer.type)};
        if (!answer.path().exists() || mayReplace(answer.path(), panel.parent))
            return answer;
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
    currentPresenter() = std::move(m_previous);
}
