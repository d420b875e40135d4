/*
 * Drives CAppUpdate against a web server on this machine and checks what it offers, tells, opens,
 * unpacks and starts. The fixture writes site settings that name the server, and check() runs one
 * update check to its end while it records the offers and gives them all the same answer. The
 * server reads the fixture's feed, status, package and signature at the moment of a request, so a
 * test sets these before it calls check(). Alerts and launches are gathered by their scripts, and
 * taking them between steps keeps one step's alerts out of the next one's count.
 */
#include "desktop/updates/CAppUpdate.h"

#include "desktop/updates/UpdatesFeature.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/text/Utf8.h"
#include "foundation/zip/CZipWriter.h"
#include "platform/Folders.h"
#include "platform/settings/PreferenceDomain.h"
#include "support/AlertScript.h"
#include "support/LaunchScript.h"
#include "support/OnceProgressShows.h"
#include "support/TemporaryFolder.h"
#include "support/web/HostileWeb.h"
#include "support/web/LoopbackHttpServer.h"
#include "web/SitePrefs.h"
#include "widgets/progress/QMProgressWindowController.h"

#include <QAbstractButton>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <gtest/gtest.h>

namespace {

// The maker's key for these tests only.
class SigningKey {
public:
    // Makes a new key pair for each object, so a signature from a second SigningKey doesn't verify
    // with the first one's public key.
    SigningKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
    ~SigningKey() { EVP_PKEY_free(m_key); }

    std::string publicPem() const
    {
        BIO* out = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(out, m_key);
        // BIO_get_mem_data only lends the BIO's own buffer, so the bytes are copied into the
        // string before BIO_free releases them.
        char* bytes = nullptr;
        const long size = BIO_get_mem_data(out, &bytes);
        std::string pem(bytes, static_cast<size_t>(size));
        BIO_free(out);
        return pem;
    }

    // Gives the raw Ed25519 signature of the whole message, 64 bytes long.
    std::string sign(const std::string& message) const
    {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        size_t size = 0;
        // The digest stays null because Ed25519 hashes the message itself; OpenSSL refuses a
        // digest named here. For the same reason the message goes in one call and not in updates.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
        const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
        // Without a buffer this call only reports the size, for which the string is then made; the
        // second call writes the signature.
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

// The defaults describe a package that suits any installed version and is newer than this build.
// So feedOf({{}}) holds one update that gets offered, while feedOf({}) holds none at all.
struct Entry {
    std::string version = "*";
    std::string updateTo = "7.5.0.7500";
    std::string type = "zip";
    std::string url = "/downloads/Quillmark.zip";
    // Goes into the feed unescaped, after the address, so a test can write whole elements and
    // character references here.
    std::string more; // further elements
};

class UpdateCheck : public testing::Test {
protected:
    // The server is a member and so already runs when this body asks for its address. The package
    // is made here and not at its declaration, because its script names a path in the folder,
    // which is declared later.
    UpdateCheck()
    {
        QDir().mkpath(Platform::Folders::applicationData() + "/Quillmark");
        QFile settings(Platform::Folders::applicationData() + "/Quillmark/Settings.xml");
        settings.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // Without the slash, which the check adds.
        settings.write(
            ("<settings><update><server>" + server.address("/site") + "</server></update></settings>")
                .c_str());
        // Closing flushes the text to the disk, so it has to come before the settings are read.
        settings.close();
        CSitePrefs::ReadSettings();
        Platform::PreferenceDomain::application().clear();
        package = installerPackage();
    }

    ~UpdateCheck() override
    {
        // The file goes first and the settings are read after it, so that the address of this
        // test's server doesn't stay in force for the next test.
        QFile::remove(Platform::Folders::applicationData() + "/Quillmark/Settings.xml");
        CSitePrefs::ReadSettings();
        // Packages are unpacked below this folder, and tests that expect it to be empty would trip
        // over what an earlier one left.
        QDir(CAppUpdate::UpdatesFolder().qstring()).removeRecursively();
        Platform::PreferenceDomain::application().clear();
    }

    // Joins the entries as they are, in their order and without escaping. The name is made from
    // updateTo as well, so an entry for 8.1 is named "Quillmark 8.1", and odd characters in the
    // version show up in both.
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
        // The script's only effect is the file "started" in the test's own folder, which
        // installerStarted() looks for.
        zip.AddEntry("Setup/Quillmark Installer.app/AppRun",
                     "#!/bin/sh\necho started > '" + (folder / "started").utf8() + "'\n");
        return zip.SaveToBytes();
    }

    // The updates offered, each answered as `answer` says.
    std::vector<std::wstring> check(bool quiet, int answer = 0)
    {
        std::vector<std::wstring> offered;
        // The answers are those of the update prompt: 0 leaves the update for now, 1 installs it
        // or opens its page, and 2 skips it. The callbacks run inside the event loop below, while
        // the locals they refer to still exist.
        CAppUpdate update({.prompt =
                               [&](const CAppUpdateInfo& entry, bool) {
                                   offered.push_back(entry.wszUpdateTo);
                                   lastOffer = entry;
                                   return answer;
                               },
                           .quit = [this] { ++quits; },
                           .publicKey = folder.write("key.pem", key.publicPem())});
        // A quit that reaches a QEventLoop before exec() is lost, so this relies on finished
        // coming from the running loop. It also has to come after a failure or a cancel, or
        // check() would never return.
        QEventLoop wait;
        QObject::connect(&update, &CAppUpdate::finished, &wait, &QEventLoop::quit);
        update.check_for_updates(quiet);
        wait.exec();
        return offered;
    }

    // Only once the check has started it.
    bool installerStarted() const
    {
        // The installer is a process of its own, so its mark may appear a little after the check
        // has ended. The wait is at most 100 times 20 ms, or 2 s, and ends as soon as the file is
        // there.
        for (int tries = 0; tries < 100 && !QFile::exists((folder / "started").qstring()); ++tries)
            QThread::msleep(20);
        return QFile::exists((folder / "started").qstring());
    }

    SigningKey key;
    std::string feed;
    // Is put into the reply as it stands, so a test can add a header by writing a line break and
    // the header after the status.
    QByteArray feedStatus = "200 OK";
    int feedDelayMs = 0;
    std::string package;
    // While this is empty the server signs whatever the package is at that moment; a test sets it
    // to send a signature that doesn't fit.
    std::string signature;
    // Declared after the values that its replies read, so that it is destroyed before them and no
    // late request meets a dead member.
    LoopbackHttpServer server{
        [this](const LoopbackHttpServer::Request& request) -> LoopbackHttpServer::Reply {
            const QString path = request.url.path();
            // The first path is where the check looks below the site's address; the second serves
            // the feed that a user names in the preferences.
            if (path == "/site/updates/7.0/QM7LinuxUpdates.xml" || path == "/mine/feed.xml")
                return {QByteArray::fromStdString(feed), feedStatus, feedDelayMs};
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

// Entries that name the installed version come before those for any version, so 8.3 is offered
// last although it stands fourth in the feed. Of the others, 8.2 is meant for another version, the
// third leads to the version already installed, and 8.4 asks for a system newer than this one. A
// minimum that is no number, as with 8.6, holds nothing back.
TEST_F(UpdateCheck, OffersTheEntriesThatApplyInTheirOrder)
{
    const std::string installed = Common::ToUTF8(CAppUpdate::InstalledVersion());
    feed = feedOf({
        {.version = installed, .updateTo = "8.1"},
        {.version = "6.9.9.6990", .updateTo = "8.2"},
        {.version = installed, .updateTo = installed},
        {.version = "*", .updateTo = "8.3", .more = "<readme>/notes/readme.txt</readme>"},
        {.version = installed, .updateTo = "8.4", .more = "<minimumOS>999.1</minimumOS>"},
        {.version = installed, .updateTo = "8.5", .more = "<minimumOS>1.0</minimumOS>"},
        {.version = installed, .updateTo = "8.6", .more = "<minimumOS>x</minimumOS>"},
    });
    EXPECT_EQ(check(false), (std::vector<std::wstring>{L"8.1", L"8.5", L"8.6", L"8.3"}));
    // The last offer is 8.3. An address that begins with a slash is taken below the site's own
    // address, so "/notes/readme.txt" becomes "/site/notes/readme.txt" and not a path at the
    // server's root.
    EXPECT_EQ(lastOffer.wszReadmeUrl, Common::UTF8ToWide(server.address("/site/notes/readme.txt")));
    EXPECT_EQ(lastOffer.wszUrl, Common::UTF8ToWide(server.address("/site/downloads/Quillmark.zip")));
    EXPECT_TRUE(alerts.takeTexts().empty());
}

// The versions lie close around the installed build: 7.1.2.7119 is not offered and 7.1.2.7121 is.
// Missing parts don't make a version newer, so "7" and "7.1.2" are passed over. Parts compare as
// numbers, since 10 comes after 7 here though "10" sorts before "7" as text, and a word after the
// number does no harm.
TEST_F(UpdateCheck, OffersOnlyWhatComesAfterThisBuild)
{
    const std::string installed = Common::ToUTF8(CAppUpdate::InstalledVersion());
    std::vector<Entry> entries;
    for (const char* version : {"6.0.0.1", "7.1.2", "7.1.2.7119", "7.1.1.9999", "7", "x8", "", "7.1.2.7121",
                                "7.2", "8", "10.0.0.1 beta"})
        entries.push_back({.version = installed, .updateTo = version});
    feed = feedOf(entries);
    EXPECT_EQ(check(false), (std::vector<std::wstring>{L"7.1.2.7121", L"7.2", L"8", L"10.0.0.1 beta"}));
    // The answer before was 0, which skips nothing, so the launch check still has all four to
    // offer.
    EXPECT_EQ(check(true).size(), 4u);

    // An entry that applies but is older counts as no update, and a check that the user asked for
    // then says so.
    feed = feedOf({{.version = "*", .updateTo = "6.0.0.1"}});
    EXPECT_TRUE(check(false).empty());
    EXPECT_EQ(alerts.takeTexts(),
              std::vector<std::wstring>{
                  L"Quillmark R7 is up to date.\n\nYou have the latest version of Quillmark."});
}

TEST_F(UpdateCheck, SkipSilencesTheLaunchCheckButNotTheMenuCheck)
{
    // The first entry is the default package, the second an announcement; skipping treats the two
    // differently.
    feed = feedOf({{}, {.updateTo = "7.9", .type = "html", .url = "https://www.quillmark.test/news"}});
    // Both are offered and both are answered with 2, which the checks below must remember, though
    // each is made with a new CAppUpdate.
    EXPECT_EQ(check(true, 2), (std::vector<std::wstring>{L"7.5.0.7500", L"7.9"}));
    EXPECT_TRUE(check(true).empty());
    EXPECT_EQ(check(false), std::vector<std::wstring>{L"7.5.0.7500"}); // A skipped announcement never again.
    EXPECT_EQ(alerts.takeTexts(), std::vector<std::wstring>{}) << "something was offered";

    // With nothing in the feed the menu check reports that all is up to date, while the launch
    // check stays silent.
    feed = feedOf({});
    EXPECT_TRUE(check(false).empty());
    EXPECT_EQ(alerts.takeTexts().size(), 1u); // up to date
    EXPECT_TRUE(check(true).empty());
    EXPECT_TRUE(alerts.takeTexts().empty());
}

TEST_F(UpdateCheck, AFeedThatFailsIsReportedOnlyWhenAskedAndSaysWhatFailed)
{
    const std::wstring address = Common::UTF8ToWide(server.address("/site/updates/7.0/QM7LinuxUpdates.xml"));
    // Two documents that are small to send but costly to expand. The first repeats one entity
    // 300,000 times, 3 bytes each, so about 900 kB stand for 60 MB. The second chains 30,000
    // entities, from e29999 down to the empty e0.
    std::string expanded, chained = "<!DOCTYPE updates [<!ENTITY e0 ''>";
    for (int reference = 0; reference < 300'000; ++reference)
        expanded += "&e;";
    for (int entity = 1; entity < 30'000; ++entity)
        chained += "<!ENTITY e" + std::to_string(entity) + " '&e" + std::to_string(entity - 1) + ";'>";
    // The status and the type of the reply are judged before its content: a good feed sent as a
    // web page is refused, and so is one sent with a 404. The alert for a 404 names the address,
    // or the server's own words if the reply is a web page.
    const struct {
        std::string feed;
        QByteArray status;
        std::wstring text; // How the alert begins.
    } cases[] = {
        {"<html>not a feed", "200 OK",
         L"The update server's answer is no list of updates.\n\nIt is not readable XML: "},
        {"<feed/>", "200 OK",
         L"The update server's answer is no list of updates.\n\nIt holds no list of updates."},
        {feedOf({{}}), "200 OK\r\nContent-Type: text/html",
         L"The update server did not send what Quillmark asked for.\n\nThe server sent a web page in place "
         L"of "
         L"the file."},
        {feedOf({{}}), "404 Not Found",
         L"The update server did not send what Quillmark asked for.\n\nThe server answered 404 for " +
             address + L"."},
        {feedOf({{}}), "404 Not Found\r\nContent-Type: text/html",
         L"The update server did not send what Quillmark asked for.\n\nThe server answered 404 Not Found."},
        {"<updates>" + std::string(CAppUpdate::kMaxFeedBytes, ' ') + "</updates>", "200 OK",
         L"The update server did not send what Quillmark asked for.\n\nThe server sent more than "},
        // Within the bound of its size, but of 60 MB of text once its entities are expanded.
        {"<!DOCTYPE updates [<!ENTITY e '" + std::string(200, ' ') + "'>]><updates>" + expanded +
             "</updates>",
         "200 OK",
         L"The update server's answer is no list of updates.\n\nIt is not readable XML: limit on input "
         L"amplification factor (from DTD and entities) breached (line 1)."},
        // Entities of 26 bytes each, every one naming the one before: expanding them ran out of the stack.
        {chained + "]><updates>&e29999;</updates>", "200 OK",
         L"The update server's answer is no list of updates.\n\nIt is not readable XML: the document "
         L"declares too many entities (line 1)."},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.status.toStdString() + " " + each.feed.substr(0, 20));
        feed = each.feed;
        feedStatus = each.status;
        // The server keeps its requests over all the cases, so each case counts from here.
        const size_t asked = server.requests.size();
        EXPECT_TRUE(check(true).empty());
        EXPECT_TRUE(alerts.takeTexts().empty());
        // Every check asks again, and says what came.
        for (int time = 0; time < 2; ++time) {
            EXPECT_TRUE(check(false).empty());
            const auto texts = alerts.takeTexts();
            // An assertion and not an expectation, since the next line reads the first text.
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_TRUE(texts[0].starts_with(each.text)) << Common::ToUTF8(texts[0]);
        }
        // One quiet check and two that the user asked for make three requests, so a failure isn't
        // remembered in place of asking again.
        EXPECT_EQ(server.requests.size(), asked + 3);
    }
}

// A check that the user asked for shows that it waits for a slow server, and its Cancel ends it with nothing
// offered or told, also once the answer comes; the check at launch shows nothing.
TEST_F(UpdateCheck, ASlowServerShowsTheChecksProgressWhoseCancelEndsIt)
{
    feed = feedOf({{}});
    feedDelayMs = 3'000;
    // Takes away the usual delay for as long as it is in scope, so the progress window comes up at
    // once and not at some point in the 3 s.
    const QMProgressWindowController::ShowDelay now(std::chrono::milliseconds(0));
    QString prompt;
    // Has to be in place before check() blocks in its event loop, as the window can only be
    // reached from inside that loop.
    const OnceProgressShows cancel([&](QDialog& window) {
        for (const QLabel* label : window.findChildren<QLabel*>())
            prompt += label->text();
        // A button's text may hold an ampersand that marks its shortcut key, so that is removed
        // before the comparison.
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
            if (button->text().remove('&') == "Cancel")
                button->click();
    });
    EXPECT_TRUE(check(false).empty());
    EXPECT_TRUE(prompt.contains("Checking for updates")) << prompt.toStdString();
    // Keeps the event loop running until the cancelled answer would have arrived; without the
    // wait, an alert that it raised would go unseen.
    QTest::qWait(3'500); // Past the slow answer, which comes after 3 s.
    EXPECT_TRUE(alerts.takeTexts().empty());

    // A cancelled check leaves nothing behind that would hold up the next one.
    feedDelayMs = 0;
    EXPECT_EQ(check(false).size(), 1u);
}

TEST_F(UpdateCheck, AServerThatCantBeReachedIsSaidToBeSo)
{
    // Replaces the settings that the fixture wrote. Nothing is expected to listen on port 1, so
    // the connection is refused at once and the test needs no timeout.
    QFile settings(Platform::Folders::applicationData() + "/Quillmark/Settings.xml");
    settings.open(QIODevice::WriteOnly | QIODevice::Truncate);
    settings.write("<settings><update><server>http://127.0.0.1:1/site</server></update></settings>");
    settings.close();
    CSitePrefs::ReadSettings();
    EXPECT_TRUE(check(false).empty());
    const auto texts = alerts.takeTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(
        texts[0].starts_with(L"Quillmark could not reach the update server.\n\nConnection refused.\n\n"))
        << Common::ToUTF8(texts[0]);
}

// The relative address of the readme is resolved against the feed's own, so "notes.txt" in
// "/mine/feed.xml" becomes "/mine/notes.txt".
TEST_F(UpdateCheck, TheUsersFeedTakesThePlaceOfTheServers)
{
    Common::Preferences::strUpdateUrl = Common::UTF8ToWide(server.address("/mine/feed.xml"));
    feed = feedOf({{.more = "<readme>notes.txt</readme>"}});
    EXPECT_EQ(check(false), std::vector<std::wstring>{L"7.5.0.7500"});
    EXPECT_EQ(server.requests.back().url.path(), "/mine/feed.xml");
    EXPECT_EQ(lastOffer.wszReadmeUrl, Common::UTF8ToWide(server.address("/mine/notes.txt")));
    // The preference is static and would outlast the test. The checks above are expectations,
    // which don't return early, so this line is reached.
    Common::Preferences::strUpdateUrl.reset();
}

// Characters 127 and 0x9B are controls that XML allows as references, so they get past the parser
// and have to be dropped afterwards. The line break in the message is a control too, but it stays.
TEST_F(UpdateCheck, WhatAFeedSaysLosesItsControlCharacters)
{
    feed = feedOf({{.updateTo = "8.1&#127;", .more = "<message>Faster&#x9b;\nsorting&#127;</message>"}});
    EXPECT_EQ(check(false), std::vector<std::wstring>{L"8.1"});
    EXPECT_EQ(lastOffer.wszName, L"Quillmark 8.1");
    EXPECT_EQ(lastOffer.wszMessage, L"Faster\nsorting");
}

TEST_F(UpdateCheck, TheLaunchCheckCanBeTurnedOff)
{
    feed = feedOf({});
    Common::Preferences::bCheckForUpdate = false;
    UpdatesFeature feature;
    // The preference has to be off during this call and is given back straight after it. Had a
    // check started here, its request would make the count below 2.
    feature.didFinishLaunching();
    Common::Preferences::bCheckForUpdate.reset();
    EXPECT_TRUE(check(true).empty()); // which asks for the feed after any check that the launch started
    EXPECT_EQ(server.requests.size(), 1u);
}

// Just the entry of type "install" is hidden, and just from the launch check; the zip in the same
// feed is still offered, and the menu check offers both.
TEST_F(UpdateCheck, SitesThatInstallForTheUserHideInstallersFromTheLaunchCheck)
{
    Common::Preferences::bUserCanApplyUpdates = false;
    feed = feedOf({{.updateTo = "8.1", .type = "install"}, {.updateTo = "8.2", .type = "zip"}});
    EXPECT_EQ(check(true), std::vector<std::wstring>{L"8.2"});
    EXPECT_EQ(check(false), (std::vector<std::wstring>{L"8.1", L"8.2"}));
    Common::Preferences::bUserCanApplyUpdates = true;
}

TEST_F(UpdateCheck, AnAnnouncementOpensOnlyAWebPage)
{
    feed = feedOf({{.updateTo = "8.1", .type = "html", .url = "https://www.quillmark.test/news"},
                   {.updateTo = "8.2", .type = "html", .url = "file:///etc/passwd?http://x"},
                   {.updateTo = "8.3", .type = "html", .url = "javascript:alert(1)"}});
    // All three are answered with 1, and afterwards none is offered again, not even the two that
    // opened nothing.
    check(false, 1);
    EXPECT_EQ(launches.takeLaunches(), std::vector<std::string>{"https://www.quillmark.test/news"});
    EXPECT_TRUE(check(false).empty()); // each opened once
}

// Goes through four downloads of the same update: a changed package, another key's signature, a
// signature that is far too long, and at last a pair that fits. The first three must start
// nothing, and the program mustn't quit for them.
TEST_F(UpdateCheck, OnlyASignedPackageIsUnpackedAndStarted)
{
    feed = feedOf({{}});
    // The copy is what gets signed, and one bit in the middle of the package that is sent is
    // turned, so signature and package differ by the least possible.
    const std::string genuine = package;
    package[package.size() / 2] ^= 1;
    signature = key.sign(genuine);
    const std::wstring refused = L"Quillmark did not install the update.\n\nThe downloaded package does not "
                                 L"carry the signature of Quillmark";
    check(false, 1);
    EXPECT_EQ(quits, 0);
    // A refused package isn't kept either, neither as a download nor unpacked.
    EXPECT_TRUE(QDir(CAppUpdate::UpdatesFolder().qstring())
                    .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                    .isEmpty());
    auto texts = alerts.takeTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with(refused)) << Common::ToUTF8(texts[0]);

    package = genuine;
    signature = SigningKey().sign(genuine); // another maker's
    check(false, 1);
    EXPECT_EQ(quits, 0);
    texts = alerts.takeTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with(refused));

    // A real signature has 64 bytes. One of 100,000 is stopped by the limit of its download, so
    // the alert speaks of the server and not of the signature.
    signature = std::string(100'000, 'x'); // no signature at all
    check(false, 1);
    texts = alerts.takeTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(
        texts[0].starts_with(L"The update server did not send what Quillmark asked for.\n\nThe server "
                             L"sent more than "))
        << Common::ToUTF8(texts[0]);

    // From here on the server signs the genuine package with the fixture's key again.
    signature.clear();
    check(false, 1);
    EXPECT_TRUE(installerStarted());
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(alerts.takeTexts().empty());
    const CPath program = CAppUpdate::UpdatesFolder() / L"7.5.0.7500/Setup/Quillmark Installer.app/AppRun";
    // Qt keeps the rights in four groups: owner, current user, group and others. The mask leaves
    // out the second, which depends on who runs the test. What remains, 0x7055, is 755 in the
    // usual notation: all rights for the owner, reading and running for the rest.
    constexpr QFile::Permissions kOwnerAndOthers(0x7077);
    EXPECT_EQ(QFile::permissions(program.qstring()) & kOwnerAndOthers, QFile::Permissions(0x7055));
}

// Joined to the updates folder as it stands, the version "9.0/../../x" would lead to the folder x
// beside it. In the second address %2F stands for a slash, so the decoded file name would climb
// two folders to x.zip. The test puts files at both places and expects them to survive.
TEST_F(UpdateCheck, AFeedNamingAnotherFolderDeletesNothing)
{
    const CPath quillmark = CAppUpdate::UpdatesFolder().get_item(CPath::item_parent);
    const std::string mine = (quillmark / L"x" / L"mine.txt").utf8();
    QDir().mkpath((quillmark / L"x").qstring());
    QFile(QString::fromStdString(mine)).open(QIODevice::WriteOnly);
    QFile((quillmark / L"Settings.xml").qstring()).copy((quillmark / L"x.zip").qstring());

    feed = feedOf({{.updateTo = "9.0/../../x"}, {.updateTo = "8.1", .url = "/downloads/..%2F..%2Fx.zip"}});
    check(false, 1);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(mine)));
    EXPECT_TRUE(QFile::exists((quillmark / L"x.zip").qstring()));
    EXPECT_EQ(quits, 0);
    const auto texts = alerts.takeTexts();
    // Two alerts, in the feed's order: refusing the first entry doesn't keep the second from being
    // offered.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], L"Quillmark did not install the update.\n\nThe update server names its version "
                        L"\"9.0/../../x\", which is no plain version.");
    EXPECT_TRUE(texts[1].starts_with(L"The update server did not send what Quillmark asked for.\n\nThe "
                                     L"server answered 404 for "))
        << Common::ToUTF8(texts[1]);
}

// The package is the bare script, and as no signature is set the server signs it properly. It
// therefore passes that test and is refused only because it can't be unpacked.
TEST_F(UpdateCheck, APackageThatIsNoZipStartsNothing)
{
    package = "#!/bin/sh\necho started > '" + (folder / "started").utf8() + "'\n";
    feed = feedOf({{}});
    check(false, 1);
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(QFile::exists((folder / "started").qstring()));
    EXPECT_FALSE(QFile::exists((CAppUpdate::UpdatesFolder() / L"7.5.0.7500").qstring()));
    EXPECT_EQ(alerts.takeTexts(), std::vector<std::wstring>{L"Quillmark did not install the update.\n\nThe "
                                                            L"downloaded package is no archive that can be "
                                                            L"unpacked."});
}

// A package that says it is far longer than any is refused before any of it is written: one that said so, or
// never ended, was written until the disk was full. (One that says nothing is refused once it has brought
// the most, which the test leaves out, as it would write a gigabyte.)
TEST_F(UpdateCheck, APackageFarLongerThanAnyIsRefusedBeforeItIsWritten)
{
    const HostileWeb hostile;
    // The address is a full one, so the package comes from the other server while the feed still
    // comes from the fixture's. The size asked for is four times the most that a package may have.
    feed =
        feedOf({{.url = hostile.address("/file?bytes=" + std::to_string(4 * CAppUpdate::kMaxPackageBytes))}});
    check(false, 1);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(QDir(CAppUpdate::UpdatesFolder().qstring())
                    .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                    .isEmpty());
    const auto texts = alerts.takeTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with(
        L"The update server did not send what Quillmark asked for.\n\nThe server sent more than "))
        << Common::ToUTF8(texts[0]);
}

} // namespace
