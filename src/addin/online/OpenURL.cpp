#include "addin/online/OpenURL.h"

#include "platform/Workspace.h"

#include <QUrl>

bool OpenURL(std::wstring_view address)
{
    const QUrl url(QString::fromWCharArray(address.data(), static_cast<qsizetype>(address.size())),
                   QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https"))
        return false;
    Platform::Workspace::open(url, {});
    return true;
}
