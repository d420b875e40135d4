/*
 * Settles which library the records go into and leaves the answer as a mode and a path. OK takes
 * the list's current entry or, for a new library, goes through a save panel. Browse picks a file
 * and closes the dialog at once, past SaveDialogData. Mode and path count only after DoModal has
 * returned Ok, since a cancelled Browse leaves the path empty.
 */
#include "addin/dialogs/CExportMdlDlg.h"

#include "foundation/files/FilePanel.h"
#include "widgets/Icons.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

enum class Text { NewLibrary = 25056 };

constexpr int kHelpId = 5022;
constexpr int kIndent = 22;
constexpr int kListWidth = 260;

// Only ".qmk" is cut, in any case: "Thesis.QMK" reads "Thesis", "Thesis.qmkp" stays whole, and so
// does a file named just ".qmk", of which nothing would be left.
QString libraryName(const QString& path)
{
    const QString extension = ".qmk";
    const QString name = QFileInfo(path).fileName();
    const bool isCut = name.size() > extension.size() && name.endsWith(extension, Qt::CaseInsensitive);
    return isCut ? name.chopped(extension.size()) : name;
}

// "My Quillmark Library", or "My Quillmark Library 2" when a library or package of that name is in the
// folder.
std::wstring freeLibraryName(const CPath& folder, const std::wstring& name)
{
    const auto isTaken = [&](const std::wstring& candidate) {
        return std::ranges::any_of(
            std::initializer_list<const wchar_t*>{L".qmk", L".qmkp", L".Data"},
            [&](const wchar_t* extension) { return (folder / (candidate + extension)).exists(); });
    };
    // The first try has no number and the count starts at 2: with "Lib.qmk" and "Lib 2.Data" in
    // the folder, the answer is "Lib 3".
    std::wstring candidate = name;
    for (int number = 2; isTaken(candidate); ++number)
        candidate = name + L" " + std::to_wstring(number);
    return candidate;
}

} // namespace

CExportMdlDlg::CExportMdlDlg(ImportType type)
    : CModalDialog(type == ImportType::Import ? "%@ Import Embedded Library" : "%@ Export Embedded Library",
                   kHelpId),
      m_openExisting(new QRadioButton(qLocalString("An &existing library"))),
      m_createNew(new QRadioButton(qLocalString("A &new library"))),
      m_libList(new QComboBox),
      m_browseButton(makeButton("&Browse…", [this] { onClickBrowseButton(); }))
{
    m_openExisting->setIcon(LoadIcon("document-open"));
    m_createNew->setIcon(LoadIcon("document-new"));
    m_libList->setMinimumWidth(kListWidth);

    auto* const box = new QGroupBox(
        qLocalString(type == ImportType::Import ? "Import Library into:" : "Export Library to:"));
    auto* const grid = new QGridLayout(box);
    grid->setColumnMinimumWidth(0, kIndent);
    grid->setColumnStretch(1, 1);
    grid->addWidget(m_openExisting, 0, 0, 1, 3);
    grid->addWidget(m_libList, 1, 1);
    grid->addWidget(m_browseButton, 1, 2);
    grid->addWidget(m_createNew, 2, 0, 1, 3);
    content()->addWidget(box);

    connect(m_createNew, &QRadioButton::toggled, this, &CExportMdlDlg::updateControls);
    // Unlike toggled, clicked is not emitted for setChecked, so LoadDialogData doesn't fill the
    // list twice.
    connect(m_openExisting, &QRadioButton::clicked, this, guarded([this] {
                UpdateLibList();
                updateControls();
            }));
}

void CExportMdlDlg::LoadDialogData()
{
    // Filled first, because the count decides which button starts out checked.
    UpdateLibList();
    (m_libList->count() > 0 ? m_openExisting : m_createNew)->setChecked(true);
    // Checking m_openExisting doesn't toggle m_createNew, which was off already, so no signal
    // would do this.
    updateControls();
}

void CExportMdlDlg::UpdateLibList()
{
    const std::vector<std::wstring> paths = WT::IServer::CreateInstance()->GetLibList();
    m_libList->clear();
    // The full path goes along as the item's data, since libraries in different folders can share
    // a name.
    for (const std::wstring& path : paths)
        m_libList->addItem(libraryName(ToQString(path)), ToQString(path));
}

void CExportMdlDlg::updateControls()
{
    const bool isNew = m_createNew->isChecked();
    m_libList->setEnabled(!isNew);
    m_browseButton->setEnabled(!isNew);
    okButton()->setEnabled(isNew || m_libList->count() > 0);
}

bool CExportMdlDlg::SaveDialogData()
{
    if (m_createNew->isChecked())
        return ChooseNewLib();
    m_choice = WT::ImportMode::OpenLibrary;
    m_libraryPath = m_libList->currentData().toString().toStdWString();
    return true;
}

bool CExportMdlDlg::ChooseNewLib()
{
    FilePanel panel{.kind = FilePanel::Kind::Save,
                    .title = LoadString(Text::NewLibrary),
                    .types = {{wLocalString("Libraries"), {L"qmk", L"qmkp"}}},
                    .parent = this};
    // The name is set last, as the folder that the panel opens in decides which names are free.
    panel.name = freeLibraryName(OpeningFolder(panel), wLocalString("NEW_LIB_NAME"));
    const FilePanelAnswer chosen = PresentFilePanel(std::move(panel));
    if (!chosen)
        return false;
    // The suggested name was free in the opening folder only. The user may have changed folder or
    // name, so a file that exists is refused and the dialog stays open.
    if (chosen.path().exists()) {
        InkMessageBox(
            wLocalString("IDS_ADDIN_LIBRARY_EXISTS", chosen.path().copy_unicode_item(CPath::item_name)));
        return false;
    }
    m_choice = WT::ImportMode::NewLibrary;
    m_libraryPath = chosen.path().wide();
    return true;
}

void CExportMdlDlg::onClickBrowseButton()
{
    m_libraryPath = ChooseExistingLibrary(WT::IServer::CreateInstance()->GetDefaultLibraryFolder());
    if (m_libraryPath.empty())
        return;
    m_choice = WT::ImportMode::BrowsedLibrary;
    // This goes round accept, and so round SaveDialogData, which would put the list's entry in
    // place of the chosen file.
    EndDialog(DialogResult::Ok);
}

std::wstring ChooseExistingLibrary(const std::wstring& folder)
{
    const FilePanelAnswer chosen =
        PresentFilePanel({.title = wLocalString("CHOOSE_LIB_DLG_TITLE"),
                          .folder = folder,
                          .types = {{wLocalString("Libraries"), {L"qmk", L"qmkp", L"qmkx", L"lib"}}}});
    return chosen ? chosen.path().wide() : std::wstring();
}
