#pragma once

#include "desktop/content/files/ContentKind.h"
#include "desktop/preferences/PreferencePage.h"

#include <array>

class QLineEdit;

// The folders of the user's output styles, import filters and connection files.
class FolderLocationsPage : public PreferencePage {
    Q_OBJECT

public:
    FolderLocationsPage();

    void load() override;
    void setDefaults() override;
    bool save() override;

    QLineEdit& folderField(ContentKind kind) const;

private:
    void chooseFolder(int row);

    std::array<QLineEdit*, 3> m_folders{};
};
