/*
 * Checks the online library's client code without a server: how addresses are completed, judged
 * and read from a service description, how a session passes between instances through files, and
 * which name and password the account uses. The cookie tests write the shared files themselves, as
 * another instance would, and watch what reaches a recording cookie manager. The account test
 * works on stored preferences and keychain items, which outlive the objects that wrote them, so it
 * clears up after itself.
 */
#include "web/SitePrefs.h"
#include "web/online/OnlineAddresses.h"
#include "web/online/SharedCookies.h"

#include "platform/Folders.h"
#include "platform/settings/Keychain.h"

#include <QFile>
#include <QScopeGuard>

#include <gmock/gmock.h>

#include <sys/stat.h>

using namespace QMWebAddresses;

TEST(OnlineAddressesTest, AddressesAreMadeSecureAndTheirPartsEncoded)
{
    // A missing scheme becomes https, while one that is given stays, even plain http; whether an
    // address may be used at all is IsPermittedAddress's decision.
    EXPECT_EQ(EnsureServerScheme("library.example.org/qwserver"), "https://library.example.org/qwserver");
    EXPECT_EQ(EnsureServerScheme("http://127.0.0.1:8480"), "http://127.0.0.1:8480");
    EXPECT_EQ(GetHostName("library.example.org:8443/qwserver"), "library.example.org");
    std::string wsdl;
    // The path of the address gives way to the one passed in: /app/ is gone from the result.
    ASSERT_TRUE(GetWSDLAddress("library.example.org/app/", wsdl, "/wsdl?service=qwserver"));
    EXPECT_EQ(wsdl, "https://library.example.org/wsdl?service=qwserver");
    EXPECT_EQ(EncodeURLSegment("a b&c"), "a%20b%26c");
    // One letter of two UTF-8 bytes gives two escapes, as the encoding goes byte by byte.
    EXPECT_EQ(EncodeURLSegment("\xC3\xA9"), "%C3%A9");

    // Plain http passes for this computer's own addresses and fails for another host. An https
    // address without a host fails too.
    for (const auto& [address, permitted] :
         {std::pair{"https://library.example.org/qwserver", true},
          std::pair{"http://127.0.0.1:8480/qwserver", true}, std::pair{"http://localhost/qwserver", true},
          std::pair{"http://library.example.org/qwserver", false},
          std::pair{"ftp://library.example.org/", false}, std::pair{"https:///nohost", false}})
        EXPECT_EQ(IsPermittedAddress(address), permitted) << address;
}

TEST(OnlineAddressesTest, TheEndpointIsTheDescriptionsAddressAndNoEntityIsRead)
{
    const std::string ports = R"(<wsdl:definitions xmlns:wsdl="w" xmlns:wsdlsoap="s"><wsdl:service>
        <wsdl:port><wsdlsoap:address location="https://a.example.org/qwserver"/></wsdl:port>
        <wsdl:port><wsdlsoap:address location="https://b.example.org/qwserver"/></wsdl:port>
        </wsdl:service></wsdl:definitions>)";
    // Each port's location is listed in document order, separated by a line end. The same
    // structure without prefixes gives an empty text.
    EXPECT_EQ(ParseEndPoint(ports), "https://a.example.org/qwserver\nhttps://b.example.org/qwserver");
    EXPECT_EQ(ParseEndPoint(
                  R"(<definitions><service><port><address location="x"/></port></service></definitions>)"),
              "");

    // The file holds an address that can come from nowhere else, so finding it in the result would
    // show that the parser had opened the file for the entity.
    QFile secret(Platform::Folders::temporary() + "/secret.txt");
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("https://attacker.example.org/");
    secret.close();
    const std::string entity =
        "<!DOCTYPE wsdl:definitions [<!ENTITY e SYSTEM \"file://" + secret.fileName().toStdString() +
        "\">]>" +
        R"(<wsdl:definitions><wsdl:service><wsdl:port><wsdlsoap:address location="&e;"/>
                                  </wsdl:port></wsdl:service></wsdl:definitions>)";
    EXPECT_THAT(ParseEndPoint(entity), testing::Not(testing::HasSubstr("attacker")));
}

TEST(SharedCookiesTest, ADomainMatchesTheHostOnlyAtALabel)
{
    // An empty domain matches, and case, a leading dot and a port don't count. "badexample.org"
    // ends in "example.org" too, but the character before that is a letter and not a dot, so it is
    // another host.
    for (const auto& [host, domain, matches] :
         {std::tuple{"library.example.org", "example.org", true},
          std::tuple{"library.example.org", ".example.org", true},
          std::tuple{"Library.Example.ORG", "library.example.org", true},
          std::tuple{"library.example.org", "", true},
          std::tuple{"library.example.org", "example.org:8443", true},
          std::tuple{"badexample.org", "example.org", false},
          std::tuple{"example.org", "library.example.org", false},
          std::tuple{"library.example.org", "org.example", false}})
        EXPECT_EQ(CookieDomainsMatch(host, domain), matches) << host << " " << domain;

    // Each call takes one item off the front of the text and trims the blanks around it; the loop
    // relies on the text getting shorter until nothing is left.
    std::string text = " SID=1; Client_url=x ;last", item;
    std::vector<std::string> items;
    while (ParseNextCookie(text, item))
        items.push_back(item);
    EXPECT_THAT(items, testing::ElementsAre("SID=1", "Client_url=x", "last"));
}

namespace {

// Keeps what it is given in the test's own vector, because the CSharedCookies object takes over
// the manager itself and the test couldn't ask it afterwards.
class RecordingCookies final : public ICookieManager {
public:
    explicit RecordingCookies(std::vector<std::string>& set) : m_set(set) {}
    std::string GetCookies(const std::string&) override { return {}; }
    void SetCookie(const std::string&, const std::string& name, const std::string& value) override
    {
        m_set.push_back(name + "=" + value);
    }

private:
    std::vector<std::string>& m_set;
};

// A file that can't be opened reads as empty, just like an empty one.
std::string Read(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The assertion ends this function alone, so a test goes on after a failed write.
void Write(const std::string& path, const std::string& text, QFile::Permissions permissions)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.c_str());
    file.close();
    file.setPermissions(permissions);
}

} // namespace

TEST(SharedCookiesTest, TheSessionIsSharedThroughFilesThatOnlyTheUserCanRead)
{
    std::vector<std::string> set;
    const auto address = [] { return std::string("https://library.example.org/qwserver"); };
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    {
        CSharedCookies cookies(std::make_unique<RecordingCookies>(set), address);
        // A new session file holds a number, a blank and then the cookies, of which there are none
        // yet.
        EXPECT_EQ(Read(CSharedCookies::SharedSessionFile()), "1000 ");
        struct stat status{};
        ASSERT_EQ(::stat(CSharedCookies::SharedSessionFile().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);

        // Another instance signed in meanwhile: its session is taken before the next message.
        Write(CSharedCookies::SharedSessionFile(), "1001 SID=42;Other=1", owner);
        // Of the two cookies in the file, SID alone is passed on.
        cookies.SyncToCache();
        EXPECT_THAT(set, testing::ElementsAre("SID=42"));

        // Nor is a value that someone else could have written.
        set.clear();
        Write(CSharedCookies::SharedSessionFile(), "1002 SID=666", owner | QFile::WriteOther);
        cookies.SyncToCache();
        EXPECT_THAT(set, testing::IsEmpty());
    }

    // A cookie file left for us counts only for this host, and only when it is the user's alone.
    Write(CSharedCookies::SharedSessionFile(), "", owner);
    // The host is library.example.org. The first entry's domain fails the label rule and the
    // second's fits, so 7 is taken and 1 is not. The session file was emptied first, so the value
    // can't have come from there.
    Write(CSharedCookies::CookieFile(), "HOST=badexample.org;SID=1 HOST=example.org;SID=7", owner);
    set.clear();
    {
        CSharedCookies cookies(std::make_unique<RecordingCookies>(set), address);
    }
    EXPECT_THAT(set, testing::ElementsAre("SID=7"));

    // Reading by the group is the permission added here, and the constructor passes nothing on.
    Write(CSharedCookies::CookieFile(), "SID=9", owner | QFile::ReadGroup);
    set.clear();
    {
        CSharedCookies cookies(std::make_unique<RecordingCookies>(set), address);
    }
    EXPECT_THAT(set, testing::IsEmpty());
}

TEST(OnlineAccountTest, TheOnlineAccountsAddressIsItsOwnEvenWhenTheSyncAccountStandsInForIt)
{
    Common::CPrefString syncUser("SyncUserName");
    syncUser = std::wstring(L"sync@example.invalid");
    CSitePrefs prefs;
    // The names and passwords go with the test, which its next run in this process would find.
    const auto restore = qScopeGuard([&] {
        for (const QString& server :
             {QString(kSyncKeychainService), QString::fromStdWString(prefs.address())})
            (void)Platform::Keychain::remove(server, "sync@example.invalid");
        prefs.setUser(L"");
        syncUser.reset();
    });
    // user() falls back to the sync account's name when the online account has none;
    // EmailAddress() doesn't, and stays empty.
    EXPECT_EQ(prefs.user(), L"sync@example.invalid");
    EXPECT_EQ(CSitePrefs::EmailAddress(), L"");
    // The sync account's password comes with its name, from the sync account's own keychain item: an item
    // under the online library's address and that name is not the sync account's.
    ASSERT_TRUE(Platform::Keychain::write(kSyncKeychainService, "sync@example.invalid", "sync secret"));
    // Both items have the same user name and different passwords, so the password loaded below
    // shows which of them was read.
    ASSERT_TRUE(Platform::Keychain::write(QString::fromStdWString(prefs.address()), "sync@example.invalid",
                                          "not the sync account's"));
    ASSERT_EQ(prefs.LoadPassword(), 0);
    EXPECT_EQ(prefs.m_password, L"sync secret");
    // Signing in without "remember" empties the online account's address, and only that.
    prefs.setUser(L"");
    EXPECT_EQ(syncUser.value(), L"sync@example.invalid");
    prefs.setUser(L"writer@example.invalid");
    EXPECT_EQ(CSitePrefs::EmailAddress(), L"writer@example.invalid");
    EXPECT_EQ(syncUser.value(), L"sync@example.invalid");
    // Once the online account has a name of its own, its password is its own too.
    EXPECT_NE(prefs.LoadPassword(), 0);
    // A failed load leaves the earlier password in m_password, so the return value has to be
    // looked at before the member is used.
    EXPECT_EQ(prefs.m_password, L"sync secret");
}
