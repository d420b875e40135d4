#include "addin/online/OpenURL.h"

#include "addin/messages/InkMessageBox.h"
#include "platform/Workspace.h"

#include <QUrl>

bool OpenURL(std::wstring_view address)
{
    const QUrl url(QString::fromWCharArray(address.data(), static_cast<qsizetype>(address.size())),
                   QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https"))
        return false;
    // The desktop may have no browser, or one that fails at once.
    // What the query carries, as a sign-in's token, is no part of what the user is shown.
    const std::wstring shown = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                                   .toString()
                                   .toStdWString();
    Platform::Workspace::open(url, [shown] { InkMessageBox(wLocalString("IDS_URL_LAUNCHFAIL", shown)); });
    return true;
}
