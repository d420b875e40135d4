/*
 * Starts the service with its one account, then replaces Settings.xml with one that names the
 * service's address, which is known only once it runs.
 */
#include "support/journals/LoopbackJournalMatching.h"

#include "web/SitePrefs.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

LoopbackJournalMatching::LoopbackJournalMatching(const std::string& sync)
{
    m_server.start(QString(kUser) + ":" + kPassword);
    const QString folder = Platform::Folders::applicationData() + "/Quillmark";
    QDir().mkpath(folder);
    QFile file(folder + "/Settings.xml");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write Settings.xml");
    file.write(("<settings><sync><server>" + address() + "/qmwservices/xrpc</server>" + sync +
                "</sync><web><sslserver>" + address() + "</sslserver></web></settings>")
                   .c_str());
    // Closing writes out what is still buffered; ReadSettings() could otherwise find the file
    // incomplete.
    file.close();
    CSitePrefs::ReadSettings();
}
