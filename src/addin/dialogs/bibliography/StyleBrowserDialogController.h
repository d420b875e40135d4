#pragma once

#include "addin/dialogs/CModalDialog.h"

class QLabel;
class QTreeWidget;

// A dialog that offers all output styles of the server. The one that is chosen joins its favourites.
class StyleBrowserDialogController : public CModalDialog {
public:
    // Opens with `current` selected, where the server has it, so that Return chooses it.
    explicit StyleBrowserDialogController(std::wstring current);

    // Never empty after Ok.
    std::wstring selectedStyle() const;

private:
    void LoadDialogData() override;
    bool SaveDialogData() override;

    std::wstring m_current;
    QTreeWidget* m_styles;
    QLabel* m_status;
};
