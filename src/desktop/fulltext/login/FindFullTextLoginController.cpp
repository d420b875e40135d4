/*
 * Shows a sign-in page in a modal web dialog and tells which way the user left it. runDlg checks
 * the address, builds the dialog and waits in exec; the constructor connects cookies, buttons and
 * loading signals before it starts the load. Cookies go to the shared jar as they arrive, whatever
 * button is pressed later. The result says only that the user went on, not that the site accepted
 * a sign-in, and a page that fails to load raises an alert but leaves the dialog open.
 */
#include "desktop/fulltext/login/FindFullTextLoginController.h"

#include "foundation/failure/Alert.h"
#include "foundation/net/SharedCookies.h"
#include "foundation/strings/LocalString.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/frames/WindowFrame.h"

#include <QDialogButtonBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

constexpr QSize kPageSize{900, 680};

// Why the page didn't load, as a user reads it, where the web engine names its error as "net::ERR_..." for
// the log.
QString Reason(const QWebEngineLoadingInfo& loading)
{
    const int code = loading.errorCode();
    if (loading.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
        return qLocalString("IDS_FULLTEXT_LOGIN_HTTP_STATUS", code);
    if (loading.errorDomain() == QWebEngineLoadingInfo::CertificateErrorDomain)
        return qLocalString("IDS_FULLTEXT_LOGIN_CERTIFICATE");
    // The network's error numbers, as the web engine gives them.
    switch (code) {
    case -102: return qLocalString("IDS_FULLTEXT_LOGIN_REFUSED");
    case -105: return qLocalString("IDS_FULLTEXT_LOGIN_NO_SUCH_HOST");
    case -106: return qLocalString("IDS_FULLTEXT_LOGIN_OFFLINE");
    case -7:
    case -118: return qLocalString("IDS_FULLTEXT_LOGIN_TIMED_OUT");
    case -109: return qLocalString("IDS_FULLTEXT_LOGIN_UNREACHABLE");
    case -130: return qLocalString("IDS_FULLTEXT_LOGIN_NO_PROXY");
    default: return loading.errorString();
    }
}

} // namespace

// A bare host name without a scheme parses as a relative path with an empty host, so it is
// refused, as are schemes other than http and https.
bool FindFullTextLoginController::checkUrlFormat(const QUrl& address)
{
    const QString scheme = address.scheme().toLower();
    return address.isValid() && !address.host().isEmpty() && (scheme == "http" || scheme == "https");
}

bool FindFullTextLoginController::runDlg(const std::wstring& address, bool withCancelButton, QWidget* parent)
{
    // Strict parsing makes a malformed address invalid, where the default mode would try to repair
    // it. The alert shows the address as it was given.
    const QUrl url(QString::fromStdWString(address), QUrl::StrictMode);
    if (!checkUrlFormat(url)) {
        PresentAlert({.text = wLocalString("IDS_FULLTEXT_BAD_LOGIN_URL", address), .parent = parent});
        return false;
    }
    // exec runs its own event loop and returns when the dialog is finished, so the dialog can live
    // on the stack.
    FindFullTextLoginController window(url, withCancelButton, parent);
    return window.exec() == QDialog::Accepted;
}

FindFullTextLoginController::FindFullTextLoginController(const QUrl& address, bool withCancelButton,
                                                         QWidget* parent)
    : QDialog(parent),
      // Off the record: what the page keeps stays in memory, with the downloads' cookies.
      m_profile(new QWebEngineProfile(this)),
      m_view(new QWebEngineView(m_profile, this)),
      m_spinner(new QProgressBar),
      m_continue(
          new QPushButton(qLocalString(withCancelButton ? "Continue" : "IDS_FULLTEXT_LOGIN_BUTTON_DONE")))
{
    setWindowTitle(qLocalString("IDS_FULLTEXT_LOGIN_TITLE"));
    QMHelpContext::setSecretIdentity(this, withCancelButton ? "Find Full Text Login"
                                                            : "Find Full Text Authentication");
    QWebEngineCookieStore* cookies = m_profile->cookieStore();
    // Connected before any page loads, so that no cookie is missed. Cookies of a user who cancels
    // later have been passed on as well.
    connect(cookies, &QWebEngineCookieStore::cookieAdded, this,
            [](const QNetworkCookie& cookie) { QMURL::SharedCookies::jar().insertCookie(cookie); });
    cookies->loadAllCookies();

    // An empty range makes the bar a busy indicator, since the load has no known length here.
    m_spinner->setRange(0, 0);
    m_spinner->setMaximumWidth(120);
    m_spinner->setTextVisible(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Help);
    buttons->addButton(m_continue, QDialogButtonBox::AcceptRole);
    // Without this button the window can still be closed or escaped from, which rejects the dialog
    // and makes runDlg return false.
    if (withCancelButton)
        buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { QMHelpContext::shared().onHelpbutton(); });
    // The button box spreads Help and the others apart itself.
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_spinner);
    bottom->addWidget(buttons, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(bottom);
    ResizeWithinScreen(*this, kPageSize);

    // Of the main frame alone: a frame of the page that fails changes nothing.
    connect(m_view->page(), &QWebEnginePage::loadingChanged, this,
            &FindFullTextLoginController::loadingChanged);
    // The flag is cleared before the load is stopped, so that a loading signal sent because of the
    // stop can't open an alert over a dialog that is closing.
    connect(this, &QDialog::finished, this, [this] {
        m_permitAlerts = false;
        m_view->stop();
    });
    m_view->load(address);
}

// Left to the deletion of child objects, the profile could go while the page in the view still
// uses it.
FindFullTextLoginController::~FindFullTextLoginController()
{
    delete m_view; // Before its profile.
}

void FindFullTextLoginController::loadingChanged(const QWebEngineLoadingInfo& loading)
{
    if (loading.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        return m_spinner->show();
    if (!m_permitAlerts)
        return;
    // Reached for a load that succeeded, was stopped or failed; only the failed one is told to the
    // user.
    m_spinner->hide();
    // The window stays, to sign in later or go on without.
    if (loading.status() == QWebEngineLoadingInfo::LoadFailedStatus)
        PresentAlert(
            {.text = wLocalString("IDS_FULLTEXT_LOGIN_FAILED", loading.url().toString().toStdWString(),
                                  Reason(loading).toStdWString()),
             .parent = this});
}

// A plain function with C linkage can be looked up by its name. The address becomes a
// std::wstring, so it must not be null.
bool FindFullTextLogin(const wchar_t* address, bool withCancelButton, QWidget* parent)
{
    return FindFullTextLoginController::runDlg(address, withCancelButton, parent);
}
