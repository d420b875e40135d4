#include "desktop/preferences/pages/SyncPage.h"

#include "desktop/shell/messages/MessageBus.h"
#include "desktop/sync/SyncAccount.h"
#include "foundation/failure/Alert.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/Utf8.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/forms/ActionRerouter.h"
#include "widgets/progress/ProgressCallback.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Common::Preferences;
namespace Sync = Quillmark::SyncHelper;

SyncPage::SyncPage()
    : m_email(new QLineEdit),
      m_password(new QLineEdit),
      m_library(new QLabel),
      m_automatic(new QCheckBox(qLocalString("IDS_PREFS_SYNC_AUTOMATICALLY")))
{
    m_password->setEchoMode(QLineEdit::Password);
    m_library->setTextFormat(Qt::PlainText);
    m_library->setWordWrap(true);
    m_library->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* account = new QGroupBox(qLocalString("IDS_PREFS_SYNC_ACCOUNT"));
    auto* form = new QFormLayout(account);
    form->addRow(qLocalString("&E-mail address:"), m_email);
    form->addRow(qLocalString("&Password:"), m_password);
    auto* signIn = new QPushButton(qLocalString("IDS_PREFS_SYNC_SIGN_IN"));
    auto* signInRow = new QHBoxLayout;
    signInRow->addWidget(signIn);
    signInRow->addStretch();
    form->addRow(QString(), signInRow);
    connect(signIn, &QPushButton::clicked, this, &SyncPage::signIn);
    ActionRerouter::ignore(
        *signIn); // An account signed in to is stored at once; a cancelled one changes nothing.

    auto* syncing = new QGroupBox(qLocalString("IDS_PREFS_SYNC_LIBRARY"));
    auto* lines = new QVBoxLayout(syncing);
    lines->addWidget(m_library);
    lines->addWidget(m_automatic);

    // The help of the panel, as its window's Help key opens it: a link, which Tab reaches too.
    auto* learnMore =
        new QLabel(QStringLiteral("<a href=\"help\">%1</a>").arg(qLocalString("Learn More").toHtmlEscaped()));
    learnMore->setObjectName("learnMore");
    learnMore->setTextFormat(Qt::RichText);
    learnMore->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(learnMore, &QLabel::linkActivated, this, [] { QMHelpContext::shared().onHelpbutton(); });
    auto* learnMoreRow = new QHBoxLayout;
    learnMoreRow->addStretch();
    learnMoreRow->addWidget(learnMore);

    // What the Sync command's sign-in and the library it binds store shows here at once, but for fields that
    // the user has typed in.
    Controller::MessageBus::application().Listen<Sync::SyncAccountChanged>(this, [this](auto&) {
        showLibrary(strSyncLibraryPath.qstring());
        if (m_email->text() == m_loadedEmail && m_password->text() == m_loadedPassword)
            showStoredAccount();
    });

    column().addWidget(account);
    column().addWidget(syncing);
    column().addLayout(learnMoreRow);
    column().addStretch();
}

void SyncPage::showStoredAccount()
{
    const Quillmark::SyncAccount account = Sync::StoredAccount();
    m_loadedEmail = QString::fromStdString(account.user);
    m_loadedPassword = QString::fromStdString(account.password);
    m_email->setText(m_loadedEmail);
    m_password->setText(m_loadedPassword);
    // A password kept but not given by the keychain isn't shown as none.
    m_password->setPlaceholderText(!account.user.empty() && account.password.empty() &&
                                           Sync::password_unreadable()
                                       ? qLocalString("IDS_PREFS_SYNC_PASSWORD_UNREADABLE")
                                       : QString());
}

void SyncPage::showLibrary(const QString& path)
{
    m_library->setText(path.isEmpty() ? qLocalString("IDS_PREFS_SYNC_NO_LIBRARY") : path);
}

void SyncPage::load()
{
    showStoredAccount();
    showLibrary(strSyncLibraryPath.qstring());
    m_automatic->setChecked(bSyncAutomatically);
}

void SyncPage::setDefaults()
{
    m_email->setText(QString::fromStdWString(strSyncUserName.defaultValue()));
    m_password->clear();
    showLibrary(QString::fromStdWString(strSyncLibraryPath.defaultValue()));
    m_automatic->setChecked(bSyncAutomatically.defaultValue());
}

void SyncPage::signIn()
{
    if (Sync::do_sync_activation(window(), SignInPurpose::Sync, m_email->text().trimmed().toStdWString(),
                                 m_password->text().toStdWString()))
        showStoredAccount();
}

bool SyncPage::save()
{
    bSyncAutomatically = m_automatic->isChecked();
    // An account signed in to elsewhere while the panel was open, as by the Sync command, stays unless the
    // fields were changed here: they still show the one from before.
    if (m_email->text() == m_loadedEmail && m_password->text() == m_loadedPassword)
        return true;
    const std::wstring user = m_email->text().toStdWString();
    const std::wstring password = m_password->text().toStdWString();
    const Quillmark::SyncAccount stored = Sync::StoredAccount();
    const bool unchanged = Common::ToUTF8(user) == stored.user && Common::ToUTF8(password) == stored.password;
    // Forgetting the account needs no service.
    if (!unchanged && !(user.empty() && password.empty())) {
        const CBasePtr<OVServices::IProgress> progress = Quillmark::CreateUndoableProgress();
        const Sync::SignInResult signedIn =
            Sync::authenticate(Sync::init_settings(), progress.get(), user, password);
        if (signedIn.status != 0) {
            if (!signedIn.message.empty())
                PresentError(signedIn.message, window());
            return false;
        }
    }
    if (!Sync::StoreAccount(user, password)) {
        PresentError(wLocalString("IDS_SYNC_KEYCHAIN_REFUSED"), window());
        return false;
    }
    m_loadedEmail = m_email->text();
    m_loadedPassword = m_password->text();
    return true;
}
