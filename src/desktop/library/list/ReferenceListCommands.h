#pragma once

#include "desktop/shell/controllers/CGeneralController.h"

class QMLibraryView;
class ReferenceList;

// The commands, keys and messages that choose, order, open and delete the references in the list.
class ReferenceListCommands : public Controller::CGeneralController {
public:
    ReferenceListCommands(ILibraryWindow& library, ReferenceList& list, QMLibraryView& view);

private:
    void listenToMessages();
    void openSelected();
    void onDeleteKey();
    void sortReferences();
    bool hasSelection() const;
    bool canChangeSelection() const;

    ILibraryWindow& m_library;
    ReferenceList& m_list;
};
