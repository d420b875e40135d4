#include "support/sync/LoopbackSyncServer.h"

#include "web/SitePrefs.h"

#include "foundation/text/Utf8.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <stdexcept>

LoopbackSyncServer::LoopbackSyncServer(const Options& options)
    : m_options(options), m_secure(!options.certificate.isEmpty())
{
    launch(0);
    WriteSettings(options.settingsAddress.isEmpty() ? address() : options.settingsAddress.toStdString());
}

LoopbackSyncServer::~LoopbackSyncServer()
{
    stop();
}

void LoopbackSyncServer::stop()
{
    m_process.kill();
    m_process.waitForFinished();
}

void LoopbackSyncServer::restart()
{
    stop();
    launch(m_port);
}

void LoopbackSyncServer::restart(const QStringList& arguments)
{
    m_options.arguments = arguments;
    restart();
}

void LoopbackSyncServer::launch(int port)
{
    QStringList arguments{"--port",    QString::number(port),           "--data", m_folder.path().qstring(),
                          "--account", QString(kUser) + ":" + kPassword};
    if (m_secure)
        arguments << "--certificate" << m_options.certificate;
    if (!m_options.encoding.isEmpty())
        arguments << "--encoding" << m_options.encoding;
    for (const QString& account : m_options.accounts)
        arguments << "--account" << account;
    arguments << m_options.arguments;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QDir::cleanPath(Platform::Folders::programs() + "/../tools/sync_server"), arguments);
    if (!QTest::qWaitFor([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
                         20000) ||
        !m_process.canReadLine())
        throw std::runtime_error("the sync server did not start");
    m_port = QString(m_process.readLine()).section(' ', 2).trimmed().toInt();
}

std::string LoopbackSyncServer::address() const
{
    return (m_secure ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(m_port) +
           "/qmwservices/xrpc";
}

std::string LoopbackSyncServer::clientAddress() const
{
    return address() + "?clientid=" + CSitePrefs::Utf8Setting(CSitePrefs::kClientId);
}

void LoopbackSyncServer::WriteSettings(const std::string& syncServer, const std::string& moreSync,
                                       const std::string& moreSettings)
{
    const QString folder = Platform::Folders::applicationData() + "/Quillmark";
    QDir().mkpath(folder);
    QFile file(folder + "/Settings.xml");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write Settings.xml");
    file.write(("<settings><sync><server>" + syncServer + "</server>" + moreSync + "</sync>" + moreSettings +
                "</settings>")
                   .c_str());
    file.close();
    CSitePrefs::ReadSettings();
}
