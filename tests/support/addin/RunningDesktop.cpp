/*
 * Starts the desktop application on the given libraries, waits until it serves them, and kills it
 * at the end. A held application learns of a gate file through Settings.xml; letFormat creates
 * that file, and the destructor removes both.
 */
#include "support/addin/RunningDesktop.h"

#include "addin/link/DesktopApplication.h"
#include "addin/link/WTServer.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

QString SettingsFolder()
{
    return Platform::Folders::applicationData() + "/Quillmark";
}

QString FormatGate()
{
    return SettingsFolder() + "/format-gate";
}

} // namespace

RunningDesktop::RunningDesktop(const CPath& library, Formatting formatting)
    : RunningDesktop(std::vector{library}, formatting)
{
}

RunningDesktop::RunningDesktop(const std::vector<CPath>& libraries, Formatting formatting)
{
    if (formatting == Formatting::Held) {
        QDir().mkpath(SettingsFolder());
        // A gate left by an earlier run would let the application format from the start.
        // Settings.xml has to be complete before the process starts, which it is: the file closes
        // at the end of this block.
        QFile::remove(FormatGate());
        QFile settings(SettingsFolder() + "/Settings.xml");
        if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write Settings.xml");
        // Escaped, since an ampersand or angle bracket in the path would break the XML.
        settings.write(("<settings><test><hold-format-until>" + FormatGate().toHtmlEscaped() +
                        "</hold-format-until></test></settings>")
                           .toUtf8());
        m_wroteSettings = true;
    }
    constexpr int kLongestStartMs = 60'000;
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList paths;
    for (const CPath& library : libraries)
        paths.push_back(library.qstring());
    m_process.start(GetAppURL(), paths);
    const CBasePtr<WT::IServer> server = CreateServer_QM();
    // The list of libraries is waited for too, so that a test doesn't begin with some of them
    // still missing; 60 seconds at most.
    if (!QTest::qWaitFor(
            [&] {
                return IsServerRunning() && server->CanService() &&
                       server->GetLibList().size() >= libraries.size();
            },
            kLongestStartMs))
        throw std::runtime_error("The desktop application doesn't answer.");
}

RunningDesktop::~RunningDesktop()
{
    // kill gives the application no chance to clean up, so it is done here, and in this order: the
    // process must be gone before its socket and settings are removed.
    m_process.kill();
    m_process.waitForFinished();
    (void)QTest::qWaitFor([] { return !IsServerRunning(); });
    // Killed, it leaves the socket it listened on, which a program started later would be taken to listen on
    // before it does.
    QFile::remove(Platform::Folders::runtime() + "/quillmark");
    if (m_wroteSettings) {
        QFile::remove(SettingsFolder() + "/Settings.xml");
        QFile::remove(FormatGate());
    }
}

void RunningDesktop::letFormat() const
{
    QFile gate(FormatGate());
    if (!gate.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot let the application format");
}
