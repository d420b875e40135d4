#include "addin/dialogs/preferences/CPreferencesDlg.h"

#include "addin/dialogs/preferences/ScanOptions.h"
#include "addin/prefs/QMPrefs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// By tab.
constexpr int kHelpIds[] = {5007, 5008, 5015};

constexpr std::pair<const char*, Common::CPrefBool*> kSwitches[] = {
    {"&Open Quillmark when the word processor starts", &QMPrefs::bAutoStart},
    {"&Close Quillmark when the word processor quits", &QMPrefs::bShutDownQuillmark},
    {"&Return to the document after inserting citations", &QMPrefs::bAutoBringToFront},
    {"Hide &field codes", &QMPrefs::bHideFieldCodes},
};

// By the value of the preference.
constexpr const char* kFigurePositions[] = {
    "&Move figures and tables back to the paragraphs that cite them",
    "&Leave figures and tables where I have moved them",
};

} // namespace

CPreferencesDlg::CPreferencesDlg(std::vector<KeyboardPrefItem> shortcuts)
    : CModalDialog("InkwPrefsWindowTitle", kHelpIds[0]),
      m_tabs(new QTabWidget),
      m_liveFormatting(new QGroupBox(qLocalString("Enable &live formatting in new documents"))),
      m_scanOptions(
          new ScanOptions({QMPrefs::bScanUnformatted, QMPrefs::bScanChanges, QMPrefs::ScanInterval()})),
      m_keyboardPage(new CKeyboardPrefsPage(std::move(shortcuts))),
      m_figurePositions(new QButtonGroup(this))
{
    m_tabs->addTab(makeGeneralPage(), qLocalString("General"));
    m_tabs->addTab(m_keyboardPage, qLocalString("Keyboard"));
    m_tabs->addTab(makeFigurePage(), qLocalString("Figures and Tables"));
    content()->addWidget(m_tabs);
}

QWidget* CPreferencesDlg::makeGeneralPage()
{
    auto* const page = new QWidget;
    auto* const layout = new QVBoxLayout(page);
    for (const auto& [title, preference] : kSwitches) {
        auto* const box = new QCheckBox(qLocalString(title));
        box->setChecked(*preference);
        layout->addWidget(box);
        m_switches.emplace_back(box, preference);
    }
    (new QVBoxLayout(m_liveFormatting))->addWidget(m_scanOptions);
    m_liveFormatting->setCheckable(true);
    m_liveFormatting->setChecked(QMPrefs::bEnableLiveFormatting);
    layout->addWidget(m_liveFormatting);
    layout->addStretch();
    return page;
}

QWidget* CPreferencesDlg::makeFigurePage()
{
    auto* const page = new QWidget;
    auto* const layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(qLocalString("When the document is formatted:")));
    for (int value = 0; const char* title : kFigurePositions) {
        auto* const button = new QRadioButton(qLocalString(title));
        m_figurePositions->addButton(button, value++);
        layout->addWidget(button);
    }
    m_figurePositions->button(QMPrefs::nResetFigurePositions == 0 ? 0 : 1)->setChecked(true);
    layout->addStretch();
    return page;
}

bool CPreferencesDlg::SaveDialogData()
{
    for (const auto& [box, preference] : m_switches)
        *preference = box->isChecked();
    const ScanSettings scan = m_scanOptions->settings();
    QMPrefs::bEnableLiveFormatting = m_liveFormatting->isChecked();
    QMPrefs::bScanUnformatted = scan.scanUnformatted;
    QMPrefs::bScanChanges = scan.scanChanges;
    QMPrefs::SetScanInterval(scan.scanInterval);
    QMPrefs::nResetFigurePositions = m_figurePositions->checkedId();
    for (const KeyboardPrefItem& item : m_keyboardPage->items())
        item.preference->setValue(item.key);
    return true;
}

int CPreferencesDlg::GetHelpID() const
{
    return kHelpIds[m_tabs->currentIndex()];
}
