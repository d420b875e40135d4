#pragma once

#include "desktop/shell/controllers/CGeneralController.h"

struct QuickSearchRequest;

// Runs a quick search over the current group and shows what it finds.
class GroupSearch : public Controller::CGeneralController {
public:
    explicit GroupSearch(ILibraryWindow& library);

private:
    bool search(QuickSearchRequest& request);

    ILibraryWindow& m_library;
};
