#pragma once

#include "addin/dialogs/CModalDialog.h"
#include "addin/dialogs/preferences/ScanOptions.h"

// What live formatting looks for in one document.
class CLiveFormatPrefsDlg : public CModalDialog {
public:
    explicit CLiveFormatPrefsDlg(const ScanSettings& settings);

    ScanSettings settings() const { return m_options->settings(); }

private:
    ScanOptions* m_options;
};
