#pragma once

#include "addin/dialogs/search/CCitationSearchDlg.h"

// Find Citations for a temporary citation that matches no record, or several. It also ends with Ignore and
// IgnoreAll.
class CResolveUnformattedDlg : public CCitationSearchDlg {
public:
    // The temporary citation as it stands in the document.
    struct Context {
        std::wstring before, citation, after;
    };

    // `citationsInGroup` counts the others of its group.
    CResolveUnformattedDlg(int citationsInGroup, const Context& context);
};
