#include "support/journals/LoopbackJournalMatching.h"

#include "web/SitePrefs.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <stdexcept>

LoopbackJournalMatching::LoopbackJournalMatching()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(
        QDir::cleanPath(Platform::Folders::programs() + "/../tools/journal_matching"),
        {"--port", "0", "--data", m_folder.path().qstring(), "--account", QString(kUser) + ":" + kPassword});
    if (!QTest::qWaitFor([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
                         20000) ||
        !m_process.canReadLine())
        throw std::runtime_error("the journal-matching service did not start");
    m_port = QString(m_process.readLine()).section(' ', 3).trimmed().toInt();

    const QString folder = Platform::Folders::applicationData() + "/Quillmark";
    QDir().mkpath(folder);
    QFile file(folder + "/Settings.xml");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write Settings.xml");
    file.write(("<settings><sync><server>" + address() + "/qmwservices/xrpc</server></sync><web><sslserver>" +
                address() + "</sslserver></web></settings>")
                   .c_str());
    file.close();
    CSitePrefs::ReadSettings();
}

LoopbackJournalMatching::~LoopbackJournalMatching()
{
    m_process.kill();
    m_process.waitForFinished();
}

std::string LoopbackJournalMatching::address() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::vector<std::string> LoopbackJournalMatching::takeRequests()
{
    QFile file(m_folder.path().qstring() + "/requests.log");
    std::vector<std::string> lines;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                lines.push_back(line.toStdString());
        }
        file.close();
        file.remove();
    }
    return lines;
}
