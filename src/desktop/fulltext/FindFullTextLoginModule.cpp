/*
 * Loads the sign-in window from its shared object at the first call of runDlg and passes the call
 * on to it. A user for whom the web view would end the program is turned away before anything is
 * loaded. The function found is kept for later calls, while a failed attempt keeps nothing.
 */
#include "desktop/fulltext/FindFullTextLoginModule.h"

#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "platform/Folders.h"

#include <QString>

#include <unistd.h>

CPath FindFullTextLoginModule::DefaultPath()
{
    return CPath(Platform::Folders::modules()) / L"FindFullTextLogin.bundle";
}

FindFullTextLoginModule::FindFullTextLoginModule(CPath path) : m_path(path), m_module(std::move(path)) {}

namespace {

// Qt WebEngine ends the whole program when it starts as root with its sandbox on.
bool WebViewRefusesUser()
{
    // Either variable lets root through: the first by being set at all, whatever its value, the
    // second by holding the flag.
    return ::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") &&
           !qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox");
}

} // namespace

bool FindFullTextLoginModule::runDlg(const std::wstring& address, bool withCancelButton, QWidget* parent)
{
    if (WebViewRefusesUser()) {
        PresentAlert({.text = wLocalString("IDS_FULLTEXT_LOGIN_AS_ROOT"), .parent = parent});
        return false;
    }
    if (!m_runDlg) {
        std::string reason;
        // The loader's own reason is taken when loading fails; an object that loads without the
        // function gets a reason composed here.
        if (!m_module.load())
            reason = m_module.error();
        else if (!(m_runDlg = m_module.get_function<RunDlg>("FindFullTextLogin")))
            reason = m_path.utf8() + ": undefined symbol: FindFullTextLogin";
        if (!m_runDlg) {
            PresentAlert({.text = wLocalString("IDS_FULLTEXT_LOGIN_UNAVAILABLE",
                                               QString::fromLocal8Bit(reason).toStdWString()),
                          .parent = parent});
            return false;
        }
    }
    return m_runDlg(address.c_str(), withCancelButton, parent);
}
