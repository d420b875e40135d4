#pragma once

#include <QNetworkCookie>
#include <QNetworkCookieJar>

namespace QMURL {

// The cookies of this process: web pages, the sign-in window and web-service calls all send and keep them
// here, so that a session begun in one is known to the others. Kept in memory only.
class SharedCookies : public QNetworkCookieJar {
public:
    static SharedCookies& jar();

    // Those that a request to the address would carry.
    using QNetworkCookieJar::cookiesForUrl;
    void clear();
};

} // namespace QMURL
