/*
 * Signs in to a loopback service with logging on, then checks what that left on disk. A helper
 * reads the log folder into a map from file name to contents, and the test looks there for the
 * calls and replies that should be logged and for the secrets that should not. The folder is
 * emptied first, since the checks count files and occurrences.
 */
#include "support/journals/LoopbackJournalMatching.h"
#include "web/SitePrefs.h"
#include "web/SoapConnection.h"
#include "web/venuefit/Venuefit.h"

#include <QDir>
#include <QFile>

#include <gmock/gmock.h>

namespace {

using testing::HasSubstr;
using testing::Not;

// What every log of the web services holds, file by file.
std::map<QString, std::string> Logs()
{
    std::map<QString, std::string> logs;
    const QDir folder(Web::SoapConnection::LogFolder());
    // Hidden files are listed too, so a stray dot file would also raise the count of logs and be
    // searched for secrets.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        QFile file(folder.filePath(name));
        file.open(QIODevice::ReadOnly);
        logs[name] = file.readAll().toStdString();
    }
    return logs;
}

TEST(WebLogs, TheJsonSignInIsLoggedWithoutItsSecretsForItsOwnerAlone)
{
    // What the program's earlier calls logged, where its tests run in one process.
    QDir(Web::SoapConnection::LogFolder()).removeRecursively();
    LoopbackJournalMatching service("<enable-logs>on</enable-logs>");
    CBasePtr<Transfer::ITransferDetails> bag;
    ASSERT_TRUE(Venuefit::VFHelper::init_settings(bag));
    bag->SetInfo(Transfer::akUser, LoopbackJournalMatching::kUser);
    bag->SetInfo(Transfer::akPassword, LoopbackJournalMatching::kPassword);
    Venuefit::VFHelper::authenticate(bag, nullptr);
    Venuefit::VFHelper::get_request_id(bag, nullptr);
    std::string token;
    bag->GetInfo(Transfer::akAuthToken, token);
    // Every text contains the empty string, so an empty token would fail the search for secrets
    // below whatever the logs held.
    ASSERT_FALSE(token.empty());

    const auto logs = Logs();
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_THAT(logs.at("SENT.log"), HasSubstr("UserStore.authenticate"));
    EXPECT_THAT(logs.at("SENT.log"), HasSubstr(LoopbackJournalMatching::kUser));
    // Each reply once, its header with it.
    const std::string& received = logs.at("RECV.log");
    // First and last position agree when the text occurs once, but also when it is absent, as both
    // are then npos; the next check rules that out.
    EXPECT_EQ(received.find("authenticationToken"), received.rfind("authenticationToken")) << received;
    EXPECT_NE(received.find("authenticationToken"), std::string::npos);
    EXPECT_EQ(received.find("HTTP/1.1 200"), 0u) << received;
    for (const auto& [name, text] : logs)
        for (const std::string& secret :
             {std::string(LoopbackJournalMatching::kPassword), token,
              CSitePrefs::Utf8Setting(CSitePrefs::kDevKey), CSitePrefs::Utf8Setting(CSitePrefs::kSecret),
              CSitePrefs::Utf8Setting(CSitePrefs::kClientId)})
            EXPECT_THAT(text, Not(HasSubstr(secret))) << name.toStdString();

    // The mask leaves out Qt's separate bits for the current user (0x0700), which would otherwise
    // upset the exact comparisons.
    constexpr auto kEveryone = QFile::Permissions(0x7077); // the owner, the group and others
    EXPECT_EQ(QFile::permissions(Web::SoapConnection::LogFolder()) & kEveryone,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const auto& [name, text] : logs)
        EXPECT_EQ(QFile::permissions(Web::SoapConnection::LogFolder() + "/" + name) & kEveryone,
                  QFile::ReadOwner | QFile::WriteOwner)
            << name.toStdString();
    QFile::remove(QDir::homePath() + "/.local/share/Quillmark/Settings.xml");
    CSitePrefs::ReadSettings();
}

} // namespace
