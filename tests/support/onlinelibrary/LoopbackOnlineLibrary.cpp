#include "support/onlinelibrary/LoopbackOnlineLibrary.h"

#include "web/SitePrefs.h"

#include "foundation/text/Utf8.h"
#include "platform/Folders.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <stdexcept>

namespace {

QString WriteRecords(const QString& path, const std::vector<std::string>& records)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the records");
    file.write("<xml><records>");
    for (const std::string& record : records)
        file.write(record.c_str());
    file.write("</records></xml>");
    return path;
}

} // namespace

LoopbackOnlineLibrary::LoopbackOnlineLibrary(const std::vector<std::string>& records,
                                             const std::vector<std::string>& sharedRecords)
{
    const QString folder = m_folder.path().qstring();
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QDir::cleanPath(Platform::Folders::programs() + "/../tools/online_library"),
                    {"--port", "0", "--data", folder, "--account", QString(kUser) + ":" + kPassword,
                     "--records", WriteRecords(folder + "/records.xml", records), "--shared-records",
                     WriteRecords(folder + "/shared.xml", sharedRecords)});
    if (!QTest::qWaitFor([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
                         20000) ||
        !m_process.canReadLine())
        throw std::runtime_error("the online library did not start");
    m_port = QString(m_process.readLine()).section(' ', 3).trimmed().toInt();

    CSitePrefs prefs;
    prefs.setAddress(Common::UTF8ToWide(address()));
    prefs.setUser(Common::UTF8ToWide(kUser));
    prefs.setRemember(true);
    prefs.m_password = Common::UTF8ToWide(kPassword);
    prefs.SavePassword();
}

LoopbackOnlineLibrary::~LoopbackOnlineLibrary()
{
    stop();
}

void LoopbackOnlineLibrary::stop()
{
    m_process.kill();
    m_process.waitForFinished();
}

std::string LoopbackOnlineLibrary::address() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::vector<std::string> LoopbackOnlineLibrary::takeRequests()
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

void LoopbackOnlineLibrary::control(const std::string& query)
{
    QNetworkAccessManager network;
    QNetworkReply* reply =
        network.get(QNetworkRequest(QUrl(QString::fromStdString(address() + "/control?" + query))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
}
