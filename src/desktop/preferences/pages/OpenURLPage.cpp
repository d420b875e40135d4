/*
 * Edits the base address and arguments for OpenURL links, the log file of connections, and the
 * choice of relative links for attachments. Values flow from the preferences or their defaults
 * through show into the widgets, and back only in save, which checks the two link fields first.
 * The log box governs whether the file's field and button can be used, and logSwitched keeps the
 * three in step.
 */
#include "desktop/preferences/pages/OpenURLPage.h"

#include "desktop/shell/links/OpenURL.h"
#include "foundation/failure/Alert.h"
#include "foundation/files/FilePanel.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "widgets/forms/ActionRerouter.h"
#include "widgets/forms/WrappingCheckBox.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Common::Preferences;

OpenURLPage::OpenURLPage()
    : m_base(new QLineEdit),
      m_arguments(new QLineEdit),
      m_log(new WrappingCheckBox(qLocalString("IDS_PREFS_OPENURL_LOG"))),
      m_logFile(new QLineEdit),
      m_chooseLog(new QPushButton(qLocalString("Choose Log &File..."))),
      m_relative(new WrappingCheckBox(qLocalString("IDS_PREFS_OPENURL_RELATIVE")))
{
    auto* links = new QGroupBox(qLocalString("IDS_PREFS_OPENURL_LINKS"));
    auto* form = new QFormLayout(links);
    form->addRow(qLocalString("IDS_PREFS_OPENURL_BASE"), m_base);
    form->addRow(qLocalString("IDS_PREFS_OPENURL_ARGUMENTS"), m_arguments);

    auto* log = new QGroupBox(qLocalString("IDS_PREFS_OPENURL_CONNECTIONS"));
    auto* rows = new QVBoxLayout(log);
    auto* file = new QHBoxLayout;
    file->addWidget(m_logFile, 1);
    file->addWidget(m_chooseLog);
    rows->addWidget(m_log);
    rows->addLayout(file);
    // Emitted for changes made by code as well as by the user, so setChecked in show also reaches
    // logSwitched.
    connect(m_log, &QCheckBox::toggled, this, &OpenURLPage::logSwitched);
    connect(m_chooseLog, &QPushButton::clicked, this, &OpenURLPage::chooseLogFile);
    ActionRerouter::ignore(*m_chooseLog); // A file chosen is told; a cancelled panel changes nothing.

    column().addWidget(links);
    column().addWidget(log);
    column().addWidget(m_relative);
    column().addStretch();
}

void OpenURLPage::show(const QString& base, const QString& arguments, bool log, const QString& logFile,
                       bool relative)
{
    m_base->setText(base);
    m_arguments->setText(arguments);
    m_log->setChecked(log);
    m_logFile->setText(logFile);
    m_relative->setChecked(relative);
    // The box emits toggled only when its state changes. A new box is unchecked, so showing a log
    // that is off would emit nothing and leave the file's field and button enabled.
    logSwitched();
    // Long texts show their beginning.
    for (QLineEdit* field : {m_base, m_arguments, m_logFile})
        field->home(false);
}

void OpenURLPage::load()
{
    show(strLinksGatewayBaseUrl.qstring(), strOpenURLArguments.qstring(), bUseLogFile,
         strOnlineLogFile.qstring(), bPdfCreateRelativeLinks);
}

void OpenURLPage::setDefaults()
{
    show(QString::fromStdWString(strLinksGatewayBaseUrl.defaultValue()),
         QString::fromStdWString(strOpenURLArguments.defaultValue()), bUseLogFile.defaultValue(),
         QString::fromStdWString(strOnlineLogFile.defaultValue()), bPdfCreateRelativeLinks.defaultValue());
}

bool OpenURLPage::save()
{
    // Blanks alone count as empty, but trimming serves the test only: a base typed with a space at
    // its end is stored with that space.
    if (m_base->text().trimmed().isEmpty() || m_arguments->text().trimmed().isEmpty()) {
        PresentAlert(
            {.text = wLocalString("The \"CIX Base URL\" and \"OpenURL Arguments\" fields cannot be blank."),
             .parent = this});
        // Comes before the first assignment, so a refused save leaves every preference of the page
        // as it was.
        return false;
    }
    bUseLogFile = m_log->isChecked();
    // Stored even while the log is off, so the path is back when the log is switched on again.
    strOnlineLogFile = m_logFile->text();
    strLinksGatewayBaseUrl = m_base->text();
    strOpenURLArguments = m_arguments->text();
    bPdfCreateRelativeLinks = m_relative->isChecked();
    return true;
}

void OpenURLPage::logSwitched()
{
    // Disables the field without clearing it, since save still reads its text.
    m_logFile->setEnabled(m_log->isChecked());
    m_chooseLog->setEnabled(m_log->isChecked());
}

void OpenURLPage::chooseLogFile()
{
    // A panel for saving, so the file needn't exist yet. It starts in the application support
    // folder with a suggested name, whatever path the field holds.
    const auto chosen = PresentFilePanel({.kind = FilePanel::Kind::Save,
                                          .title = wLocalString("IDS_PREFS_OPENURL_CHOOSE_LOG"),
                                          .folder = ApplicationSupportFolder().wide(),
                                          .name = L"Connection.log"});
    if (!chosen)
        return;
    m_logFile->setText(chosen.path().qstring());
    // Reached only with a file chosen; setText doesn't emit textEdited as typing does, so the page
    // tells of the change itself.
    emit edited();
}
