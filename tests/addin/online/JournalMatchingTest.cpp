/*
 * Drives the QMVenuefit command from a cited document to the web page it opens, with a loopback
 * service in place of the real one. Most tests store an account, queue answers for the dialogs to
 * come, run the command, then check three records: the calls the service received, the addresses
 * launched and the alerts shown. Taking a record also empties it, so each check covers only what
 * happened since the last take. The last test calls OpenURL directly, without a document.
 */
#include "addin/online/OpenURL.h"
#include "support/LaunchScript.h"
#include "support/ProgressWindow.h"
#include "support/addin/AddinTest.h"
#include "support/journals/LoopbackJournalMatching.h"
#include "web/SitePrefs.h"

#include "foundation/text/Utf8.h"

#include <QLineEdit>

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

class JournalMatchingTest : public AddinTest {
protected:
    // Leaves a document with one citation. The members below are constructed before this body
    // runs, so the service and the launch recorder are already in place for the command. The
    // answer is queued first, to be waiting when the dialog opens.
    JournalMatchingTest()
    {
        write(L"A finch.");
        dialogs.answer([](Dialog dialog) {
            dialog.search("smith");
            dialog.press("Insert");
        });
        run("QMFindCitations");
    }

    // Stores the account where the command's own CSitePrefs will find it. An empty password stands
    // for an account whose password isn't known.
    void keepAccount(const std::wstring& password)
    {
        CSitePrefs prefs;
        prefs.setUser(Common::UTF8ToWide(LoopbackJournalMatching::kUser));
        prefs.setRemember(true);
        prefs.m_password = password;
        prefs.SavePassword();
    }

    LoopbackJournalMatching service;
    LaunchScript launches;
};

TEST_F(JournalMatchingTest, TheRecommendationsOpenOnceTheServiceHasTheCitedRecords)
{
    keepAccount(Common::UTF8ToWide(LoopbackJournalMatching::kPassword));
    run("QMVenuefit");
    const std::vector<std::string> requests = service.takeRequests();
    // An ASSERT, because requests[2] is indexed below and a shorter list must end the test here.
    ASSERT_THAT(requests,
                ElementsAre(StartsWith("UserStore.authenticate"), StartsWith("Venuefit.getRequestID"),
                            StartsWith("Venuefit.addCitations")));
    EXPECT_THAT(requests[2], HasSubstr(R"("title":"Zebra finch song")"));
    EXPECT_THAT(requests[2], HasSubstr(R"("authors":["Smith, Ann"])"));
    const std::vector<std::string> opened = launches.takeLaunches();
    ASSERT_THAT(opened,
                ElementsAre(StartsWith(service.address() + "/recommendjournal?token=token1&req=request2"
                                                           "&partnerApp=Inkwell&client_id=")));
    EXPECT_THAT(opened[0], HasSubstr("&DTitle="));

    // The next run renews the token, and its request carries the renewed one.
    run("QMVenuefit");
    EXPECT_THAT(service.takeRequests(),
                ElementsAre(StartsWith("UserStore.refreshAuthentication"),
                            StartsWith("Venuefit.getRequestID"), StartsWith("Venuefit.addCitations")));
    // Tokens and requests draw on one running number: the first run got token1 and request2, so
    // the renewal gives token3 and the next request is request4.
    EXPECT_THAT(launches.takeLaunches(), ElementsAre(HasSubstr("token=token3&req=request4")));
}

TEST_F(JournalMatchingTest, AWrongPasswordAsksTheUserAndCancellingOpensNothing)
{
    keepAccount(L"wrong");
    dialogs.answer([](Dialog dialog) {
        EXPECT_EQ(dialog.find<QLineEdit>().text().toStdString(), LoopbackJournalMatching::kUser);
        EXPECT_THAT(dialog.labels(), HasSubstr("did not accept this e-mail address and password"));
        dialog.press("Cancel");
    });
    run("QMVenuefit");
    EXPECT_THAT(launches.takeLaunches(), IsEmpty());
    // Exactly one call: cancelling neither retries the sign-in nor goes on to ask for a request
    // ID.
    EXPECT_THAT(service.takeRequests(), ElementsAre(StartsWith("UserStore.authenticate")));
}

TEST_F(JournalMatchingTest, WithoutAPasswordTheUserIsAskedBeforeTheFirstSignIn)
{
    keepAccount({});
    // Undoes the setRemember(true) of keepAccount; the user name stays, and the dialog is expected
    // to offer it.
    CSitePrefs().setRemember(false);
    dialogs.answer([](Dialog dialog) {
        EXPECT_EQ(dialog.field<QLineEdit>("E-mail address:").text().toStdString(),
                  LoopbackJournalMatching::kUser);
        EXPECT_THAT(dialog.field<QLineEdit>("Password:").text().toStdString(), IsEmpty());
        EXPECT_THAT(dialog.labels(), Not(HasSubstr("did not accept")));
        dialog.type("Password:", LoopbackJournalMatching::kPassword);
        dialog.press("Sign In");
    });
    run("QMVenuefit");
    // One sign-in, with what the user entered; a token that an earlier run left may have been tried first.
    std::vector<std::string> signIns;
    std::ranges::copy_if(service.takeRequests(), std::back_inserter(signIns), [](const std::string& request) {
        return request.starts_with("UserStore.authenticate");
    });
    // The closing quote is part of the match, so the password must be the whole value of p2 and
    // not just its beginning.
    EXPECT_THAT(signIns,
                ElementsAre(HasSubstr(std::string(R"("p2":")") + LoopbackJournalMatching::kPassword + '"')));
    EXPECT_THAT(launches.takeLaunches(), ElementsAre(HasSubstr("/recommendjournal?token=")));
}

TEST_F(JournalMatchingTest, ADocumentWithoutCitationsIsRefused)
{
    // Replaces the fixture's text along with its citation. No account is stored, as the refusal
    // comes before any sign-in.
    write(L"Nothing cited.");
    run("QMVenuefit");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"cites no references")));
    EXPECT_THAT(service.takeRequests(), IsEmpty());
}

TEST_F(JournalMatchingTest, ADesktopWithoutABrowserIsToldAndTheDocumentStaysOpen)
{
    keepAccount(Common::UTF8ToWide(LoopbackJournalMatching::kPassword));
    launches.refuse();
    run("QMVenuefit");
    // Kept in a variable because two checks read it, and a second take would find nothing.
    const auto texts = alerts.takeTexts();
    EXPECT_THAT(texts, ElementsAre(HasSubstr(L"/recommendjournal")));
    // The alert may name the page, but must not show the session token carried in the address's
    // query.
    EXPECT_THAT(texts, Not(Contains(HasSubstr(L"token"))));
    EXPECT_THAT(text(), HasSubstr(L"A finch"));
}

// The meter names the call under way, and its Cancel ends the command, opening nothing and telling nothing.
TEST_F(JournalMatchingTest, TheMeterTellsWhatTheServiceIsAskedAndItsCancelEndsTheCommand)
{
    keepAccount(Common::UTF8ToWide(LoopbackJournalMatching::kPassword));
    service.stall("Venuefit.addCitations", 10);
    EXPECT_TRUE(runAndCancel("QMVenuefit", "Sending the cited references to the journal-matching service…"));
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_THAT(alerts.takeTexts(), IsEmpty());
    EXPECT_THAT(launches.takeLaunches(), IsEmpty());

    // Drops the calls of the cancelled run, so that the addCitations found below can only be the
    // second run's.
    service.takeRequests();
    run("QMVenuefit");
    EXPECT_THAT(service.takeRequests(), Contains(StartsWith("Venuefit.addCitations")))
        << "the call given up holds back no other";
    EXPECT_THAT(launches.takeLaunches(), ElementsAre(HasSubstr("/recommendjournal?token=")));
}

TEST(OpenURLTest, OnlyWebAddressesOpenAndTheirEncodingIsKept)
{
    LaunchScript launches;
    // Decoding %26 on the way would turn token=a%26b into token=a&b, which reads as the token "a"
    // and a separate parameter "b".
    EXPECT_TRUE(OpenURL(L"https://example.invalid/recommendjournal?token=a%26b&DTitle=Birds%20%26%20Bees"));
    for (const wchar_t* refused :
         {L"file:///etc/passwd", L"javascript:alert(1)", L"ssh://example.invalid/", L"https:///no-host", L""})
        EXPECT_FALSE(OpenURL(refused)) << Common::ToUTF8(refused);
    // A single launch also shows that none of the refused addresses reached the desktop.
    EXPECT_THAT(
        launches.takeLaunches(),
        ElementsAre("https://example.invalid/recommendjournal?token=a%26b&DTitle=Birds%20%26%20Bees"));
}
