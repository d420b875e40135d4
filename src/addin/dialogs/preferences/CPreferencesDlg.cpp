/*
 * Shows the add-in's preferences on four tabs and stores them again. The constructor builds the
 * pages and sets most controls from QMPrefs, while LoadDialogData fills in the online account.
 * SaveDialogData reads the controls back, including those hidden for the online library, which
 * still hold the values they were given. m_online is the server in use when the dialog was made,
 * and it decides what is shown for as long as the dialog exists.
 */
#include "addin/dialogs/preferences/CPreferencesDlg.h"

#include "addin/dialogs/preferences/ScanOptions.h"
#include "addin/messages/InkMessageBox.h"
#include "addin/prefs/QMPrefs.h"

#include "foundation/strings/LocalString.h"
#include "foundation/text/Utf8.h"
#include "platform/settings/PreferenceDomain.h"
#include "web/SitePrefs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// By tab.
constexpr int kHelpIds[] = {5007, 5008, 5015, 5029};
constexpr int kOnlineHelpId = 5030;
// Serves as the value of nActiveServer, the index in kServers and the id of the radio button, so
// the three must agree.
constexpr int kOnline = 1;

// By the value of the preference.
constexpr const char* kServers[] = {"Quillmark R7, on this &computer", "Quillmark &online"};

// makeGeneralPage makes a check box for each line and SaveDialogData writes it back, so a new
// switch needs no more than a line here.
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
      m_figurePositions(new QButtonGroup(this)),
      m_servers(new QButtonGroup(this)),
      m_account(new QGroupBox(qLocalString("Quillmark online account"))),
      m_serverAddress(new QLineEdit),
      m_email(new QLineEdit),
      m_password(new QLineEdit),
      m_online(QMPrefs::nActiveServer == kOnline)
{
    // The order of the tabs is that of kHelpIds, and kFigureTab below counts on it too.
    m_tabs->addTab(makeGeneralPage(), qLocalString("General"));
    m_tabs->addTab(m_keyboardPage, qLocalString("Keyboard"));
    m_tabs->addTab(makeFigurePage(), qLocalString("Figures and Tables"));
    m_tabs->addTab(makeApplicationPage(), qLocalString("Application"));
    // Figures are only the desktop application's, and are not offered for the online library; nor does
    // their page make the tabs that show as tall as it is.
    constexpr int kFigureTab = 2;
    // Hidden and not left out, so that the Application tab keeps index 3 and with it its help
    // page.
    m_tabs->setTabVisible(kFigureTab, !m_online);
    if (m_online)
        m_tabs->widget(kFigureTab)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    content()->addWidget(m_tabs);
}

void CPreferencesDlg::LoadDialogData()
{
    CSitePrefs site;
    m_serverAddress->setText(QString::fromStdWString(site.address()));
    m_email->setText(QString::fromStdWString(CSitePrefs::EmailAddress()));
    // The password field stays empty unless a password is to be remembered and loading it returned
    // 0.
    if (site.remember() && site.LoadPassword() == 0)
        m_password->setText(QString::fromStdWString(site.m_password));
}

QWidget* CPreferencesDlg::makeGeneralPage()
{
    auto* const page = new QWidget;
    auto* const layout = new QVBoxLayout(page);
    auto* const title = new QLabel(qLocalString("Quillmark Inkwell"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(new QLabel(qLocalString("Version %1, citing from %2", QString(QUILLMARK_VERSION),
                                              QString::fromStdWString(theApp.GetAppName()))));
    for (const auto& [text, preference] : kSwitches) {
        auto* const box = new QCheckBox(qLocalString(text));
        box->setChecked(*preference);
        // Only hidden field codes concern the online library.
        box->setVisible(!m_online || preference == &QMPrefs::bHideFieldCodes);
        layout->addWidget(box);
        // Hidden boxes are recorded too. Nobody can change them, so saving writes back the value
        // they were loaded with.
        m_switches.emplace_back(box, preference);
    }
    (new QVBoxLayout(m_liveFormatting))->addWidget(m_scanOptions);
    // The title becomes the switch, and unticking it disables the scan options inside the box.
    m_liveFormatting->setCheckable(true);
    m_liveFormatting->setChecked(QMPrefs::bEnableLiveFormatting);
    layout->addWidget(m_liveFormatting);
    // Without the scan's options, which the online library doesn't offer, the switch stands alone.
    if (m_online) {
        m_liveFormatting->hide();
        auto* const box = new QCheckBox(m_liveFormatting->title());
        box->setChecked(QMPrefs::bEnableLiveFormatting);
        layout->addWidget(box);
        // This box and not the hidden group now carries the preference, and SaveDialogData leaves
        // the group out accordingly.
        m_switches.emplace_back(box, &QMPrefs::bEnableLiveFormatting);
    }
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
        // The ids count from 0 in the order of the titles, so checkedId() is the preference's
        // value when it is saved.
        m_figurePositions->addButton(button, value++);
        layout->addWidget(button);
    }
    // There are buttons for 0 and 1 only, and button() returns null for other ids. A stored 2
    // therefore selects the second button.
    m_figurePositions->button(QMPrefs::nResetFigurePositions == 0 ? 0 : 1)->setChecked(true);
    layout->addStretch();
    return page;
}

QWidget* CPreferencesDlg::makeApplicationPage()
{
    auto* const page = new QWidget;
    auto* const layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(qLocalString("Cite the references of:")));
    for (int value = 0; const char* title : kServers) {
        auto* const button = new QRadioButton(qLocalString(title));
        m_servers->addButton(button, value++);
        layout->addWidget(button);
    }
    auto* const form = new QFormLayout(m_account);
    form->addRow(qLocalString("Server &address:"), m_serverAddress);
    form->addRow(qLocalString("&E-mail address:"), m_email);
    form->addRow(qLocalString("&Password:"), m_password);
    m_password->setEchoMode(QLineEdit::Password);
    m_serverAddress->setMinimumWidth(320);
    layout->addWidget(m_account);
    layout->addStretch();
    m_servers->button(m_online ? kOnline : 0)->setChecked(true);
    // Set by hand, because the connection below is made after the button was checked and hears
    // only later changes.
    m_account->setEnabled(m_online);
    // A change of server reports both buttons. Going online gives (0, false) and (1, true), and
    // both enable the account; going back gives (1, false) and (0, true), and both disable it. The
    // order of the signals therefore doesn't matter.
    connect(m_servers, &QButtonGroup::idToggled, this,
            [this](int id, bool checked) { m_account->setEnabled(checked == (id == kOnline)); });
    return page;
}

bool CPreferencesDlg::SaveDialogData()
{
    QMPrefs::nActiveServer = m_servers->checkedId();
    CSitePrefs site;
    site.setAddress(m_serverAddress->text().trimmed().toStdWString());
    site.setUser(m_email->text().trimmed().toStdWString());
    // Without an e-mail address no password is kept. Unlike the address and the e-mail, the
    // password isn't trimmed, since spaces may be part of it.
    site.m_password =
        m_email->text().trimmed().isEmpty() ? std::wstring() : m_password->text().toStdWString();
    // There is no control for this: a password that was entered is remembered, and an empty one
    // turns remembering off.
    site.setRemember(!site.m_password.empty());
    site.SavePassword();
    for (const auto& [box, preference] : m_switches)
        *preference = box->isChecked();
    const ScanSettings scan = m_scanOptions->settings();
    // For the online library the separate box has just stored this through m_switches. The hidden
    // group still has the old value and would undo that.
    if (!m_online)
        QMPrefs::bEnableLiveFormatting = m_liveFormatting->isChecked();
    QMPrefs::bScanUnformatted = scan.scanUnformatted;
    QMPrefs::bScanChanges = scan.scanChanges;
    QMPrefs::SetScanInterval(scan.scanInterval);
    QMPrefs::nResetFigurePositions = m_figurePositions->checkedId();
    // The page has edited copies until now; this is where its shortcuts reach the preferences.
    for (const KeyboardPrefItem& item : m_keyboardPage->items())
        item.preference->setValue(item.key);
    // What can't be written holds until the word processor quits, and goes out with the next write.
    if (PreferenceDomain& settings = QMPrefs::AddinDomain(); !settings.writeUnsaved())
        InkMessageBox(wLocalString(settings.unsaved() == PreferenceDomain::Unsaved::DiskFull
                                       ? "IDS_INKW_PREFS_NOT_SAVED_DISK_FULL"
                                       : "IDS_INKW_PREFS_NOT_SAVED"));
    // Also after a failed write, which brings up a message but doesn't count as a refusal to save.
    return true;
}

int CPreferencesDlg::GetHelpID() const
{
    // The General tab shows fewer options for the online library and has its own help page for
    // that: 5030 in place of 5007.
    if (m_tabs->currentIndex() == 0 && m_online)
        return kOnlineHelpId;
    return kHelpIds[m_tabs->currentIndex()];
}
