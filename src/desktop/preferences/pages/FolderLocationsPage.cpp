#include "desktop/preferences/pages/FolderLocationsPage.h"

#include "desktop/content/ContentManagerFactory.h"
#include "foundation/failure/Alert.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/files/FilePanel.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "widgets/forms/ActionRerouter.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

using namespace Common::Preferences;

namespace {

struct FolderRow {
    ContentKind kind;
    const char* buttonName;
    Common::CPrefString* preference;
    const char* label;    // A string key.
    const char* question; // The title of the folder panel.
};

constexpr std::array<FolderRow, 3> kFolders = {{
    {ContentKind::Style, "chooseStyle", &strStylesFolder, "IDS_PREFS_STYLES_FOLDER",
     "Where is the Styles folder?"},
    {ContentKind::Filter, "chooseFilter", &strFiltersFolder, "IDS_PREFS_FILTERS_FOLDER",
     "Where is the Filters folder?"},
    {ContentKind::Connection, "chooseConnection", &strConnectionsFolder, "IDS_PREFS_CONNECTIONS_FOLDER",
     "Where is the Connections folder?"},
}};

// A folder that doesn't exist yet is made when it is first used, below the nearest folder above it that
// exists. That one must take a new folder: one made there and removed at once shows it where permissions
// can't, as on a file system that makes none (/proc) or for the superuser, whom permissions don't stop.
bool canBeMade(std::filesystem::path folder)
{
    std::error_code failure;
    while (!std::filesystem::exists(folder, failure)) {
        if (failure || !folder.has_relative_path())
            return false;
        folder = folder.parent_path();
    }
    if (!std::filesystem::is_directory(folder, failure))
        return false;
    const std::filesystem::path probe = Orvane::CP::StagingPathIn(folder);
    if (!std::filesystem::create_directory(probe, failure))
        return false;
    std::filesystem::remove(probe, failure);
    return true;
}

// The alert that a folder of the field can't be used, or none.
const char* folderFault(const QString& path)
{
    std::error_code failure;
    const std::filesystem::path folder = path.toStdString();
    if (path.isEmpty() || !folder.is_absolute())
        return "IDS_PREFS_FOLDER_UNUSABLE";
    if (std::filesystem::exists(folder, failure))
        return std::filesystem::is_directory(folder, failure) ? nullptr : "IDS_PREFS_FOLDER_UNUSABLE";
    return !failure && canBeMade(folder) ? nullptr : "IDS_PREFS_FOLDER_CANNOT_BE_MADE";
}

} // namespace

FolderLocationsPage::FolderLocationsPage()
{
    auto* form = new QFormLayout;
    for (int row = 0; row < std::ssize(kFolders); ++row) {
        m_folders[row] = new QLineEdit;
        auto* choose = new QPushButton(qLocalString("IDS_PREFS_CHOOSE_FOLDER"));
        choose->setObjectName(kFolders[row].buttonName);
        ActionRerouter::ignore(*choose); // A folder chosen is told; a cancelled panel changes nothing.
        auto* line = new QHBoxLayout;
        line->addWidget(m_folders[row], 1);
        line->addWidget(choose);
        auto* label = new QLabel(qLocalString(kFolders[row].label));
        label->setBuddy(m_folders[row]);
        form->addRow(label, line);
        connect(choose, &QPushButton::clicked, this, [this, row] { chooseFolder(row); });
    }
    column().addLayout(form);
    column().addStretch();
}

QLineEdit& FolderLocationsPage::folderField(ContentKind kind) const
{
    return *m_folders[std::ranges::find(kFolders, kind, &FolderRow::kind) - kFolders.begin()];
}

void FolderLocationsPage::load()
{
    for (int row = 0; row < std::ssize(kFolders); ++row)
        m_folders[row]->setText(kFolders[row].preference->qstring());
}

void FolderLocationsPage::setDefaults()
{
    for (int row = 0; row < std::ssize(kFolders); ++row)
        m_folders[row]->setText(QString::fromStdWString(kFolders[row].preference->defaultValue()));
}

void FolderLocationsPage::chooseFolder(int row)
{
    if (const auto chosen = PresentFilePanel({.kind = FilePanel::Kind::Folder,
                                              .title = wLocalString(kFolders[row].question),
                                              .folder = m_folders[row]->text().toStdWString()})) {
        m_folders[row]->setText(chosen.path().qstring());
        emit edited();
    }
}

bool FolderLocationsPage::save()
{
    for (int row = 0; row < std::ssize(kFolders); ++row) {
        if (const char* fault = folderFault(m_folders[row]->text())) {
            PresentAlert({.text = wLocalString(fault, m_folders[row]->text()), .parent = this});
            return false;
        }
    }
    ContentManagerFactory& content = ContentManagerFactory::shared();
    for (int row = 0; row < std::ssize(kFolders); ++row) {
        *kFolders[row].preference = m_folders[row]->text();
        // The managers and pickers follow the new folders at once.
        ContentFiles& files = content.files(kFolders[row].kind);
        if (!files.setFolder())
            PresentError(wLocalString(TraitsOf(kFolders[row].kind).folderInvalid), this);
        else
            files.filesDidChange();
    }
    return true;
}
