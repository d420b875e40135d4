#pragma once

#include "desktop/shell/controllers/CGeneralController.h"
#include "desktop/shell/library/WindowMessages.h"

// Moves a library's records into its Trash and out again, and deletes them from there.
class LibraryTrash : public Controller::CGeneralController {
public:
    explicit LibraryTrash(ILibraryWindow& library);

private:
    bool addToTrash(AddToTrash& request);
    bool restoreFromTrash(RestoreFromTrash& request);
    bool emptyTrash(EmptyTrash& request);
    bool canRestoreSelected() const;

    ILibraryWindow& m_library;
};
