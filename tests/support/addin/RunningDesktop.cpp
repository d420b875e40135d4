#include "support/addin/RunningDesktop.h"

#include "addin/link/DesktopApplication.h"
#include "addin/link/WTServer.h"

#include <QTest>

RunningDesktop::RunningDesktop(const CPath& library)
{
    constexpr int kLongestStartMs = 60'000;
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(GetAppURL(), {library.qstring()});
    const CBasePtr<WT::IServer> server = CreateServer_QM();
    if (!QTest::qWaitFor(
            [&] { return IsServerRunning() && server->CanService() && !server->GetLibList().empty(); },
            kLongestStartMs))
        throw std::runtime_error("The desktop application doesn't answer.");
}

RunningDesktop::~RunningDesktop()
{
    m_process.kill();
    m_process.waitForFinished();
    (void)QTest::qWaitFor([] { return !IsServerRunning(); });
}
