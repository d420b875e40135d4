#pragma once

#include "desktop/content/files/ContentFiles.h"
#include "desktop/shell/windows/AppWindow.h"

class ContentManagerController;

// Where the user browses the styles, filters or connections, marks favourites and deletes files.
class ContentManagerWindow : public AppWindow {
public:
    explicit ContentManagerWindow(ContentFiles& files);

    ContentManagerController& controller() const { return *m_controller; }

private:
    void addControls();
    void handleCommands();
    void deleteSelectedItems();
    void OnNewItem();
    // The first few of the selected files.
    void OnEditOrChose();

    ContentFiles& m_files;
    ContentManagerController* m_controller;
};
