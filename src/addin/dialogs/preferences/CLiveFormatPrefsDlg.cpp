/*
 * Puts a ScanOptions widget into a modal dialog, and settings() reads the choices back from that
 * widget.
 */
#include "addin/dialogs/preferences/CLiveFormatPrefsDlg.h"

#include <QVBoxLayout>

namespace {

constexpr int kHelpId = 5005;

} // namespace

CLiveFormatPrefsDlg::CLiveFormatPrefsDlg(const ScanSettings& settings)
    : CModalDialog("LiveFormatPrefsWindowTitle", kHelpId), m_options(new ScanOptions(settings))
{
    content()->addWidget(m_options);
    content()->addStretch();
}
