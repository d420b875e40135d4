/*
 * Starts the server program with the given records and then sets the add-in up as if the user had
 * signed in to it. The records go to files in the server's own folder, which are written before
 * start() hands over their paths. The preferences come after it, because the address depends on
 * the running server. Later changes reach the server as GET requests for its /control page.
 */
#include "support/onlinelibrary/LoopbackOnlineLibrary.h"

#include "web/SitePrefs.h"

#include "foundation/text/Utf8.h"

#include <QFile>
#include <QUrl>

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
                                             const std::vector<std::string>& sharedRecords,
                                             const std::vector<std::string>& styles)
{
    const QString folder = m_server.folder().path().qstring();
    QStringList arguments{"--records", WriteRecords(folder + "/records.xml", records), "--shared-records",
                          WriteRecords(folder + "/shared.xml", sharedRecords)};
    for (const std::string& style : styles)
        arguments << "--style" << QString::fromStdString(style);
    m_server.start(QString(kUser) + ":" + kPassword, arguments);

    CSitePrefs prefs;
    prefs.setAddress(Common::UTF8ToWide(address()));
    prefs.setUser(Common::UTF8ToWide(kUser));
    prefs.setRemember(true);
    prefs.m_password = Common::UTF8ToWide(kPassword);
    prefs.SavePassword();
}

void LoopbackOnlineLibrary::signInAt(const std::string& address)
{
    // Percent-encoded, so that a ':', '/' or '&' in the address stays within this one value.
    control("application=" + QUrl::toPercentEncoding(QString::fromStdString(address)).toStdString());
}

void LoopbackOnlineLibrary::control(const std::string& query)
{
    m_server.get("/control?" + query);
}
