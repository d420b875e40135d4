#include "desktop/updates/CAppUpdate.h"

#include "foundation/prefs/Preferences.h"
#include "foundation/text/Utf8.h"
#include "foundation/zip/CZipWriter.h"
#include "platform/Folders.h"
#include "platform/settings/PreferenceDomain.h"
#include "support/AlertScript.h"
#include "support/LaunchScript.h"
#include "support/TemporaryFolder.h"
#include "support/web/LoopbackHttpServer.h"
#include "web/SitePrefs.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <gtest/gtest.h>

namespace {

// The maker's key for these tests only.
class SigningKey {
public:
    SigningKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
    ~SigningKey() { EVP_PKEY_free(m_key); }

    std::string publicPem() const
    {
        BIO* out = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(out, m_key);
        char* bytes = nullptr;
        const long size = BIO_get_mem_data(out, &bytes);
        std::string pem(bytes, static_cast<size_t>(size));
        BIO_free(out);
        return pem;
    }

    std::string sign(const std::string& message) const
    {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        size_t size = 0;
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
        const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
        EVP_DigestSign(context, nullptr, &size, bytes, message.size());
        std::string signature(size, '\0');
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size, bytes,
                       message.size());
        EVP_MD_CTX_free(context);
        return signature;
    }

private:
    EVP_PKEY* m_key;
};

struct Entry {
    std::string version = "*";
    std::string updateTo = "7.5.0.7500";
    std::string type = "zip";
    std::string url = "/downloads/Quillmark.zip";
    std::string more; // further elements
};

class UpdateCheck : public testing::Test {
protected:
    UpdateCheck()
    {
        QDir().mkpath(Platform::Folders::applicationData() + "/Quillmark");
        QFile settings(Platform::Folders::applicationData() + "/Quillmark/Settings.xml");
        settings.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // Without the slash, which the check adds.
        settings.write(
            ("<settings><update><server>" + server.address("/site") + "</server></update></settings>")
                .c_str());
        settings.close();
        CSitePrefs::ReadSettings();
        Platform::PreferenceDomain::application().clear();
        package = installerPackage();
    }

    ~UpdateCheck() override
    {
        QFile::remove(Platform::Folders::applicationData() + "/Quillmark/Settings.xml");
        CSitePrefs::ReadSettings();
        QDir(CAppUpdate::UpdatesFolder().qstring()).removeRecursively();
        Platform::PreferenceDomain::application().clear();
    }

    static std::string feedOf(const std::vector<Entry>& entries)
    {
        std::string feed = "<updates>";
        for (const Entry& entry : entries)
            feed += "<build version=\"" + entry.version + "\"><name>Quillmark " + entry.updateTo +
                    "</name><updateTo>" + entry.updateTo + "</updateTo><type>" + entry.type + "</type><url>" +
                    entry.url + "</url>" + entry.more + "</build>";
        return feed + "</updates>";
    }

    // An installer that leaves a mark where the test can see it.
    std::string installerPackage() const
    {
        CZipWriter zip;
        zip.AddEntry("Setup/Quillmark Installer.app/AppRun",
                     "#!/bin/sh\necho started > '" + (folder / "started").utf8() + "'\n");
        return zip.SaveToBytes();
    }

    // The updates offered, each answered as `answer` says.
    std::vector<std::wstring> check(bool quiet, int answer = 0)
    {
        std::vector<std::wstring> offered;
        CAppUpdate update({.prompt =
                               [&](const CAppUpdateInfo& entry, bool) {
                                   offered.push_back(entry.wszUpdateTo);
                                   lastOffer = entry;
                                   return answer;
                               },
                           .quit = [this] { ++quits; },
                           .publicKey = folder.write("key.pem", key.publicPem())});
        QEventLoop wait;
        QObject::connect(&update, &CAppUpdate::finished, &wait, &QEventLoop::quit);
        update.check_for_updates(quiet);
        wait.exec();
        return offered;
    }

    // Only once the check has started it.
    bool installerStarted() const
    {
        for (int tries = 0; tries < 100 && !QFile::exists((folder / "started").qstring()); ++tries)
            QThread::msleep(20);
        return QFile::exists((folder / "started").qstring());
    }

    SigningKey key;
    std::string feed;
    std::string package;
    std::string signature;
    LoopbackHttpServer server{
        [this](const LoopbackHttpServer::Request& request) -> LoopbackHttpServer::Reply {
            const QString path = request.url.path();
            if (path == "/site/updates/7.0/QM7LinuxUpdates.xml")
                return {feed.c_str()};
            if (path == "/site/downloads/Quillmark.zip")
                return {QByteArray::fromStdString(package), "200 OK\r\nContent-Type: application/zip"};
            if (path == "/site/downloads/Quillmark.zip.sig")
                return {QByteArray::fromStdString(signature.empty() ? key.sign(package) : signature)};
            if (path == "/site/notes/readme.txt")
                return {"What is new"};
            return {"", "404 Not Found"};
        }};
    TemporaryFolder folder;
    AlertScript alerts;
    LaunchScript launches;
    CAppUpdateInfo lastOffer;
    int quits = 0;
};

TEST_F(UpdateCheck, OffersTheEntriesThatApplyInTheirOrder)
{
    const std::string installed = Common::ToUTF8(CAppUpdate::InstalledVersion());
    feed = feedOf({
        {.version = installed, .updateTo = "7.1"},
        {.version = "6.9.9.6990", .updateTo = "7.2"},
        {.version = installed, .updateTo = installed},
        {.version = "*", .updateTo = "7.3", .more = "<readme>/notes/readme.txt</readme>"},
        {.version = installed, .updateTo = "7.4", .more = "<minimumOS>999.1</minimumOS>"},
        {.version = installed, .updateTo = "7.5", .more = "<minimumOS>1.0</minimumOS>"},
        {.version = installed, .updateTo = "7.6", .more = "<minimumOS>x</minimumOS>"},
    });
    EXPECT_EQ(check(false), (std::vector<std::wstring>{L"7.1", L"7.5", L"7.6", L"7.3"}));
    EXPECT_EQ(lastOffer.wszReadmeUrl, Common::UTF8ToWide(server.address("/site/notes/readme.txt")));
    EXPECT_EQ(lastOffer.wszUrl, Common::UTF8ToWide(server.address("/site/downloads/Quillmark.zip")));
    EXPECT_TRUE(alerts.takeTexts().empty());
}

TEST_F(UpdateCheck, SkipSilencesTheLaunchCheckButNotTheMenuCheck)
{
    feed = feedOf({{}, {.updateTo = "7.9", .type = "html", .url = "https://www.quillmark.test/news"}});
    EXPECT_EQ(check(true, 2), (std::vector<std::wstring>{L"7.5.0.7500", L"7.9"}));
    EXPECT_TRUE(check(true).empty());
    EXPECT_EQ(check(false), std::vector<std::wstring>{L"7.5.0.7500"}); // A skipped announcement never again.
    EXPECT_EQ(alerts.takeTexts(), std::vector<std::wstring>{}) << "something was offered";

    feed = feedOf({});
    EXPECT_TRUE(check(false).empty());
    EXPECT_EQ(alerts.takeTexts().size(), 1u); // up to date
    EXPECT_TRUE(check(true).empty());
    EXPECT_TRUE(alerts.takeTexts().empty());
}

TEST_F(UpdateCheck, AnUnreachableFeedIsReportedOnlyWhenAsked)
{
    feed = "<html>not a feed";
    EXPECT_TRUE(check(true).empty());
    EXPECT_TRUE(alerts.takeTexts().empty());
    EXPECT_TRUE(check(false).empty());
    ASSERT_EQ(alerts.takeTexts().size(), 1u);
}

TEST_F(UpdateCheck, SitesThatInstallForTheUserHideInstallersFromTheLaunchCheck)
{
    Common::Preferences::bUserCanApplyUpdates = false;
    feed = feedOf({{.updateTo = "7.1", .type = "install"}, {.updateTo = "7.2", .type = "zip"}});
    EXPECT_EQ(check(true), std::vector<std::wstring>{L"7.2"});
    EXPECT_EQ(check(false), (std::vector<std::wstring>{L"7.1", L"7.2"}));
    Common::Preferences::bUserCanApplyUpdates = true;
}

TEST_F(UpdateCheck, AnAnnouncementOpensOnlyAWebPage)
{
    feed = feedOf({{.updateTo = "7.1", .type = "html", .url = "https://www.quillmark.test/news"},
                   {.updateTo = "7.2", .type = "html", .url = "file:///etc/passwd?http://x"},
                   {.updateTo = "7.3", .type = "html", .url = "javascript:alert(1)"}});
    check(false, 1);
    EXPECT_EQ(launches.takeLaunches(), std::vector<std::string>{"https://www.quillmark.test/news"});
    EXPECT_TRUE(check(false).empty()); // each opened once
}

TEST_F(UpdateCheck, OnlyASignedPackageIsUnpackedAndStarted)
{
    feed = feedOf({{}});
    const std::string genuine = package;
    package[package.size() / 2] ^= 1;
    signature = key.sign(genuine);
    check(false, 1);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(QDir(CAppUpdate::UpdatesFolder().qstring())
                    .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                    .isEmpty());

    package = genuine;
    signature = SigningKey().sign(genuine); // another maker's
    check(false, 1);
    EXPECT_EQ(quits, 0);

    signature.clear();
    check(false, 1);
    EXPECT_TRUE(installerStarted());
    EXPECT_EQ(quits, 1);
    const CPath program = CAppUpdate::UpdatesFolder() / L"7.5.0.7500/Setup/Quillmark Installer.app/AppRun";
    constexpr QFile::Permissions kOwnerAndOthers(0x7077);
    EXPECT_EQ(QFile::permissions(program.qstring()) & kOwnerAndOthers, QFile::Permissions(0x7055));
}

TEST_F(UpdateCheck, AFeedNamingAnotherFolderDeletesNothing)
{
    const CPath quillmark = CAppUpdate::UpdatesFolder().get_item(CPath::item_parent);
    const std::string mine = (quillmark / L"x" / L"mine.txt").utf8();
    QDir().mkpath((quillmark / L"x").qstring());
    QFile(QString::fromStdString(mine)).open(QIODevice::WriteOnly);
    QFile((quillmark / L"Settings.xml").qstring()).copy((quillmark / L"x.zip").qstring());

    feed = feedOf({{.updateTo = "../x"}, {.updateTo = "7.1", .url = "/downloads/..%2F..%2Fx.zip"}});
    check(false, 1);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(mine)));
    EXPECT_TRUE(QFile::exists((quillmark / L"x.zip").qstring()));
    EXPECT_EQ(quits, 0);
}

TEST_F(UpdateCheck, APackageThatIsNoZipStartsNothing)
{
    package = "#!/bin/sh\necho started > '" + (folder / "started").utf8() + "'\n";
    feed = feedOf({{}});
    check(false, 1);
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(QFile::exists((folder / "started").qstring()));
    EXPECT_FALSE(QFile::exists((CAppUpdate::UpdatesFolder() / L"7.5.0.7500").qstring()));
}

} // namespace
