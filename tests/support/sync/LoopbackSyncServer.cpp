/*
 * Runs the sync server program for a test and points the client's settings at it. Construction
 * launches it first and writes Settings.xml after that, because the port in the address is known
 * only once the server is up. A restart asks for the same port again, so the written settings
 * still hold. The gate works through marker files in the server's folder.
 */
#include "support/sync/LoopbackSyncServer.h"

#include "web/SitePrefs.h"

#include "foundation/text/Utf8.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

LoopbackSyncServer::LoopbackSyncServer(const Options& options)
    : m_options(options), m_secure(!options.certificate.isEmpty())
{
    launch(0);
    WriteSettings(options.settingsAddress.isEmpty() ? address() : options.settingsAddress.toStdString());
}

LoopbackSyncServer::~LoopbackSyncServer() = default;

void LoopbackSyncServer::stop()
{
    m_server.stop();
}

void LoopbackSyncServer::restart()
{
    stop();
    // The port is read after the stop, so this relies on m_server keeping its number while it is
    // down.
    launch(port());
}

void LoopbackSyncServer::restart(const QStringList& arguments)
{
    // Replaces the earlier extra arguments; the certificate, encoding and accounts stay as
    // constructed.
    m_options.arguments = arguments;
    restart();
}

void LoopbackSyncServer::openGate() const
{
    m_server.folder().write("gate-open", "");
}

bool LoopbackSyncServer::holds() const
{
    return (m_server.folder() / "gate-holding").exists();
}

void LoopbackSyncServer::launch(int port)
{
    QStringList arguments;
    if (m_secure)
        arguments << "--certificate" << m_options.certificate;
    if (!m_options.encoding.isEmpty())
        arguments << "--encoding" << m_options.encoding;
    for (const QString& account : m_options.accounts)
        arguments << "--account" << account;
    arguments << m_options.arguments;
    m_server.start(QString(kUser) + ":" + kPassword, arguments, port);
}

std::string LoopbackSyncServer::address() const
{
    return (m_secure ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(port()) +
           "/qmwservices/xrpc";
}

std::string LoopbackSyncServer::clientAddress() const
{
    return address() + "?clientid=" + CSitePrefs::Utf8Setting(CSitePrefs::kClientId);
}

// Replaces the whole file, so elements from an earlier call must be passed again. The strings go
// into the XML as they stand and must already be escaped.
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
    // Closed first, so that buffered bytes have reached the file when ReadSettings() reads it.
    file.close();
    CSitePrefs::ReadSettings();
}
