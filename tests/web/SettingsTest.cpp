/*
 * Checks the parts that the web calls lean on: settings read from Settings.xml over built-in
 * values, the bag of transfer details, the masking of secrets in logs, the SOAP exception and the
 * progress that calls share. The settings live in one file and in static state, so the fixture
 * removes the file and reads again around each of its tests. The progress tests depend on which
 * thread creates, holds and releases an object, and so start threads of their own.
 */
#include "web/LogMask.h"
#include "web/SitePrefs.h"
#include "web/SoapException.h"
#include "web/SoapProgress.h"
#include "web/TransferDetails.h"

#include "foundation/text/Utf8.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gmock/gmock.h>

#include <thread>

namespace {

void WriteSettingsXml(const std::string& text)
{
    const QString folder = Platform::Folders::applicationData() + "/Quillmark";
    QDir().mkpath(folder);
    QFile file(folder + "/Settings.xml");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.c_str());
    // Closed before the settings are read, so that the whole text is in the file by then.
    file.close();
    CSitePrefs::ReadSettings();
}

// The result of GetSetting is dropped; a setting without a value shows up as an empty text.
std::wstring Setting(CSitePrefs::SettingType type)
{
    std::wstring text;
    CSitePrefs::GetSetting(type, text);
    return text;
}

// Each test starts and ends with the settings built in: the servers of the program's other tests write
// theirs into the file and leave them there.
class SettingsTest : public testing::Test {
protected:
    void SetUp() override { BuiltIn(); }
    void TearDown() override { BuiltIn(); }

    static void BuiltIn()
    {
        // The file has to go first, or the read that follows would bring its values back.
        QFile::remove(Platform::Folders::applicationData() + "/Quillmark/Settings.xml");
        CSitePrefs::ReadSettings();
    }
};

TEST_F(SettingsTest, BuiltInAddressesAreSecureAndReachNothing)
{
    CSitePrefs::ReadSettings();
    for (auto type : {CSitePrefs::kSyncServer, CSitePrefs::kWebSSLServer, CSitePrefs::kUpdateServer,
                      CSitePrefs::kForgotPassword}) {
        EXPECT_THAT(Setting(type), testing::StartsWith(L"https://"));
        // The top-level domain .invalid is reserved and never resolves, so a program without a
        // settings file reaches no real host.
        EXPECT_THAT(Setting(type), testing::HasSubstr(L".invalid"));
    }
    EXPECT_EQ(Setting(CSitePrefs::kJSONServer), L"https://sync.quillmark.invalid/qmwservices/json");
    EXPECT_FALSE(CSitePrefs::LogsEnabled());
    long seconds = 0;
    EXPECT_TRUE(CSitePrefs::GetSetting(CSitePrefs::kConnectTimeout, seconds));
    EXPECT_EQ(seconds, 30);
    EXPECT_TRUE(CSitePrefs::GetSetting(CSitePrefs::kReceiveTimeout, seconds));
    EXPECT_EQ(seconds, 600);
}

// A server named in the file while the program runs is reached without a restart, and one taken out of it
// is no longer.
TEST_F(SettingsTest, AFileWrittenMeanwhileIsReadAtTheNextSetting)
{
    CSitePrefs::ReadSettings();
    const QString file = Platform::Folders::applicationData() + "/Quillmark/Settings.xml";
    QDir().mkpath(QFileInfo(file).path());
    // Nothing here calls ReadSettings after the write: asking for the setting has to notice the
    // new file. Both addresses have the same length, so the file's size doesn't change between the
    // rounds.
    for (const char* server : {"https://127.0.0.1:8443/xrpc", "https://127.0.0.1:9443/xrpc"}) {
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
        written.write(QByteArray("<settings><sync><server>") + server + "</server></sync></settings>");
        written.close();
        EXPECT_EQ(Setting(CSitePrefs::kSyncServer), Common::UTF8ToWide(server));
    }
    // With the file gone, the built-in address is back at the next request, again without a call
    // to ReadSettings.
    QFile::remove(file);
    EXPECT_EQ(Setting(CSitePrefs::kSyncServer), L"https://sync.quillmark.invalid/qmwservices/xrpc");
}

TEST_F(SettingsTest, SettingsXmlOverridesAndTheSecureSiteFollowsTheWebSite)
{
    // Covers values that are derived as well as those read directly. The secure site is the web
    // server with http turned into https, unless sslserver names its own. The JSON address
    // replaces a final xrpc of the sync server with json, and is empty when the address doesn't
    // end that way. A document that breaks off leaves the built-in value.
    struct Case {
        const char* xml;
        CSitePrefs::SettingType type;
        const wchar_t* expected;
    } const cases[] = {
        {"<settings><web><server>http://web.example.test</server></web></settings>",
         CSitePrefs::kWebSSLServer, L"https://web.example.test"},
        {"<settings><web><server>https://web.example.test/x</server></web></settings>",
         CSitePrefs::kWebSSLServer, L"https://web.example.test/x"},
        {"<settings><web><server>http://a.test</server><sslserver>https://b.test</sslserver></web></"
         "settings>",
         CSitePrefs::kWebSSLServer, L"https://b.test"},
        {"<settings><sync><server>http://127.0.0.1:9/svc/xrpc</server></sync></settings>",
         CSitePrefs::kJSONServer, L"http://127.0.0.1:9/svc/json"},
        {"<settings><sync><server>http://127.0.0.1:9/svc</server></sync></settings>", CSitePrefs::kJSONServer,
         L""},
        {"<settings><sync><max-entries>50</max-entries></sync></settings>", CSitePrefs::kSyncMaxEntries,
         L"50"},
        {"<settings><web><receive-timeout>2</receive-timeout></web></settings>", CSitePrefs::kReceiveTimeout,
         L"2"},
        {"<settings><sync><server>", CSitePrefs::kSyncServer,
         L"https://sync.quillmark.invalid/qmwservices/xrpc"},
    };
    // Each case overwrites the file of the one before, so a value left over from an earlier case
    // would show as a wrong result.
    for (const Case& each : cases) {
        WriteSettingsXml(each.xml);
        EXPECT_EQ(Setting(each.type), each.expected) << each.xml;
    }
}

TEST_F(SettingsTest, SwitchesAreOnlyTheirExactWords)
{
    // Logging goes on for the lower-case word "on" and for neither of the others, not even 1,
    // unlike the switch below.
    for (const auto& [text, on] : {std::pair{"on", true}, std::pair{"On", false}, std::pair{"1", false}}) {
        WriteSettingsXml(std::string("<settings><sync><enable-logs>") + text +
                         "</enable-logs></sync></settings>");
        EXPECT_EQ(CSitePrefs::LogsEnabled(), on) << text;
    }
    // This switch takes three words, compared with their case: "true" counts and "True" doesn't.
    for (const auto& [text, on] : {std::pair{"1", true}, std::pair{"true", true}, std::pair{"on", true},
                                   std::pair{"True", false}, std::pair{"yes", false}}) {
        WriteSettingsXml(std::string("<settings><sync><receive-only>") + text +
                         "</receive-only></sync></settings>");
        EXPECT_EQ(CSitePrefs::GetSetting(CSitePrefs::kSyncReceiveOnly), on) << text;
    }
}

TEST(TransferDetailsTest, ValuesAreTextThatNumbersAndAddressesReadBack)
{
    auto bag = Transfer::ITransferDetailsImp::CreateInstance();
    // The number is kept as text, so it can be read back as a string.
    bag->SetInfo(L"number", -5L);
    std::wstring text;
    EXPECT_EQ(bag->GetInfo(L"number", text), Transfer::kOK);
    EXPECT_EQ(text, L"-5");
    // A narrow key and a wide one reach the same entry, and the narrow value is read as UTF-8: two
    // bytes become one character.
    bag->SetInfo("keyGUID", "\xc3\xa9");
    EXPECT_EQ(bag->GetInfo(Transfer::kGUID, text), Transfer::kOK);
    EXPECT_EQ(text, L"\u00e9");
    bag->SetInfo(L"twice", L"first");
    // The second value replaces the first. Read as a number, "12ab" gives its leading digits, 12,
    // and still counts as a success.
    bag->SetInfo(L"twice", L"12ab");
    long number = 7;
    EXPECT_EQ(bag->GetInfo(L"twice", &number), Transfer::kOK);
    EXPECT_EQ(number, 12);
    // Set again so that the check below can tell an untouched variable from one that was written:
    // a missing key leaves it at 7.
    number = 7;
    EXPECT_EQ(bag->GetInfo(L"missing", &number), Transfer::kMissingKey);
    EXPECT_EQ(number, 7);
    std::vector<std::string> list;
    // The bag keeps the pointer and not a copy of the list, so the list must live as long as
    // someone may ask for it.
    bag->SetInfo(L"list", &list);
    EXPECT_EQ(bag->Address<std::vector<std::string>>(L"list"), &list);
    EXPECT_EQ(bag->Address<std::vector<std::string>>(L"none"), nullptr);
}

TEST(LogMaskTest, SecretsAreMaskedWhereverTheyTravel)
{
    // A line of traffic and the secret that must not survive in it; a line with several secrets
    // appears once for each. In the case with an escaped quote, a mask that ended at the first
    // quote character would leave the rest of the password readable. The last case is a number,
    // which has no quotes around it.
    const struct {
        const char* traffic;
        const char* secret;
    } cases[] = {
        {"<val name=\"password\">hunter2</val>", "hunter2"},
        {"<val name=\"devKey\">KEY123</val><val name=\"secret\">S3CR3T</val>", "S3CR3T"},
        {"<val name=\"devKey\">KEY123</val>", "KEY123"},
        {"<val name=\"authenticationToken\">tok-en</val>", "tok-en"},
        {"POST /xrpc?clientid=CLIENT42&authToken=TOKEN77 HTTP/1.1", "CLIENT42"},
        {"POST /xrpc?clientid=CLIENT42&authToken=TOKEN77 HTTP/1.1", "TOKEN77"},
        {"Host: x\r\nProxy-Authorization: Basic dXNlcjpwYXNz\r\n", "dXNlcjpwYXNz"},
        {"Authorization: Basic dXNlcjpwYXNz\r\n", "dXNlcjpwYXNz"},
        // JSON: by name, and the sign-in's arguments by their place.
        {R"({"api":[{"name":"UserStore.authenticate","args":{"p1":"me@x","p2":"hunter2","p3":"K","p4":"S"}}]})",
         "hunter2"},
        {R"({"api":[{"name":"UserStore.authenticate","args":{"p1":"me@x","p2":"x","p3":"KEY123","p4":"S"}}]})",
         "KEY123"},
        {R"({"api":[{"name":"UserStore.authenticate","args":{"p1":"me","p2":"x","p3":"K","p4":"S3CR3T"}}]})",
         "S3CR3T"},
        {R"({"name": "UserStore.authenticate", "args": {"p2" : "a\"b\\hunter2"}})", "hunter2"},
        {R"({"api":[{"rval":{"authenticationToken":"tok-en","expires":5}}]})", "tok-en"},
        {R"({"ver":"1.0","src":{"app.id":"CLIENT42"}})", "CLIENT42"},
        {R"({"token": 77123})", "77123"},
    };
    for (const auto& each : cases) {
        const std::string masked = Web::MaskSecrets(each.traffic);
        // Both checks are needed: the first alone would pass if the text were simply dropped, the
        // second alone if some other value had been masked.
        EXPECT_THAT(masked, testing::Not(testing::HasSubstr(each.secret))) << each.traffic;
        EXPECT_THAT(masked, testing::HasSubstr("********")) << each.traffic;
    }
    EXPECT_EQ(Web::MaskSecrets("<val name=\"title\">plain</val>"), "<val name=\"title\">plain</val>");
    // The arguments' places count for the sign-in call alone, so p2 of another call stays. The
    // sign-in's own p1, the user's name, stays too.
    for (const char* plain :
         {R"({"api":[{"name":"Venuefit.addCitations","args":{"p1":"7","p2":[{"title":"A"}]}}]})",
          R"({"api":[{"name":"UserStore.authenticate","args":{"p1":"me@x"}}]})"})
        EXPECT_EQ(Web::MaskSecrets(plain), plain);
}

} // namespace

namespace {

TEST(SoapExceptionTest, TheMessageAndTheSignInFailureFollowTheCode)
{
    // Without a description the message is made from the code; with one, the description is the
    // message.
    EXPECT_EQ(CSoapException(CSoapException::kTcpError).GetErrorMessage(), L"Soap error: 28\r");
    EXPECT_EQ(CSoapException(CSoapException::kFault, "Server", "No such style").GetErrorMessage(),
              L"No such style");
    // Two things must hold: the code is 12, a fault, and the fault code names InvalidSession or
    // InvalidLogin. A prefix before it or a further part after it does no harm, while
    // Server.Authorization by itself is not enough.
    const struct {
        int code;
        const char* faultCode;
        bool signInFailed;
    } cases[] = {{12, "Server.Authorization.InvalidSession", true},
                 {12, "qw:Server.Authorization.InvalidLogin.Expired", true},
                 {12, "Server.Authorization", false},
                 {2, "Server.Authorization.InvalidSession", false},
                 {29, "Server.Authorization.InvalidLogin", false}};
    for (const auto& [code, faultCode, signInFailed] : cases)
        EXPECT_EQ(CSoapException(code, faultCode).IsAuthorizationFailure(), signInFailed) << faultCode;

    // Code 0 means success, so the call returns and the texts are ignored.
    EXPECT_NO_THROW(FailSoapError(0, "Server", "ignored"));
    try {
        FailSoapError(CSoapException::kFault, "Client", "Refused");
        FAIL() << "a fault was taken for success";
    } catch (const CSoapException& failure) {
        EXPECT_EQ(std::tuple(failure.GetErrorCode(), failure.GetFaultCode(), failure.GetDescription()),
                  std::tuple(12, std::string("Client"), std::string("Refused")));
    }
}

TEST(SoapProgressTest, ACallShowsItsStatusOrTheOneBeforeAndSharesTheFirstProgress)
{
    std::vector<std::string> prompts;
    // Writes down the prompt of each BeginProgress, which is how a status message reaches the
    // user's progress.
    struct Recording : CBaseObject<OVServices::IProgress> {
        std::vector<std::string>* prompts;
        explicit Recording(std::vector<std::string>* into) : prompts(into) {}
        void BeginProgress(int, int, std::string_view prompt) override { prompts->emplace_back(prompt); }
        void BeginProgressNoCancel(int, int, std::string_view) override {}
        void EndProgress() override {}
        bool IncrementProgress() override { return true; }
        bool UpdateProgress(int) override { return true; }
        bool CheckProgress() override { return true; }
        bool IsIndeterminate() const override { return true; }
    };
    auto recording = CreateInstance<Recording>(&prompts);
    CBasePtr<ISoapProgress> first = ISoapProgress::CreateInstance(recording.get());
    // The last text is shared by the whole process and depends on the tests that ran earlier, so
    // it is read here and not assumed.
    const std::string before = first->StatusMessage(); // "Syncing..." in a process that made no call yet.
    first->SetStatusMessage(16);
    // While the first progress is held, this thread gets the same object again, so the calls on
    // the second still reach the recording although null was passed.
    CBasePtr<ISoapProgress> second = ISoapProgress::CreateInstance(nullptr);
    EXPECT_EQ(second, first);
    second->SetStatusMessage(48);
    second->SetStatusMessage(14);
    second->SetStatusMessage(50);
    // Four calls give four prompts: 16 has no text of its own and repeats the one before, 48 and
    // 14 bring theirs, and 50 repeats the text of 14.
    EXPECT_EQ(prompts, (std::vector<std::string>{before, "Retrieving Activity Feed...", "Adding Citations...",
                                                 "Adding Citations..."}));
}

TEST(SoapProgressTest, OneReleasedLastOnAnotherThreadIsNoLongerSharedByItsMaker)
{
    struct Cancelled : CBaseObject<OVServices::IProgress> {
        void BeginProgress(int, int, std::string_view) override {}
        void BeginProgressNoCancel(int, int, std::string_view) override {}
        void EndProgress() override {}
        bool IncrementProgress() override { return false; }
        bool UpdateProgress(int) override { return false; }
        bool CheckProgress() override { return false; }
        bool IsIndeterminate() const override { return true; }
    };
    // A call made here for a worker, which ends it there, while a second call made here shares its progress.
    CBasePtr<ISoapProgress> forWorker = ISoapProgress::CreateInstance(nullptr);
    CBasePtr<ISoapProgress> sharing = ISoapProgress::CreateInstance(nullptr);
    ASSERT_EQ(sharing, forWorker);
    // The pointer is moved into the thread, so this reference is released there; join() makes sure
    // that it has happened before the next line.
    std::thread([held = std::move(forWorker)]() mutable { held = nullptr; }).join();
    EXPECT_TRUE(sharing->HandleEvents());
    // This was the last reference, so the object ends on a thread that didn't make it, and the
    // making thread must still stop offering it.
    std::thread([held = std::move(sharing)]() mutable { held = nullptr; }).join();

    // The next call made here has a progress of its own, with the cancel that it was given.
    auto cancelled = CreateInstance<Cancelled>();
    CBasePtr<ISoapProgress> next = ISoapProgress::CreateInstance(cancelled.get());
    // False can come from the new Cancelled object alone; the earlier progress was made with null
    // and answered true.
    EXPECT_FALSE(next->HandleEvents());
}

TEST(SoapProgressTest, CallsOnTwoThreadsAtOnceShowWholeTexts)
{
    // Each thread's calls have a progress of their own, and the last text is shared by all of them.
    const std::vector<std::string> texts{"Adding Citations...", "Retrieving Activity Feed..."};
    // Gives the first text that is neither of the two, or an empty one when all rounds were whole.
    // Either text is accepted, because the other thread may set its own between the two calls
    // here.
    auto run = [&](int callId) {
        CBasePtr<ISoapProgress> progress = ISoapProgress::CreateInstance(nullptr);
        for (int i = 0; i < 2000; ++i) {
            progress->SetStatusMessage(callId);
            const std::string shown = progress->StatusMessage();
            if (shown != texts[0] && shown != texts[1])
                return shown;
        }
        return std::string();
    };
    std::string torn;
    std::thread other([&] { torn = run(48); });
    const std::string here = run(14);
    // After the join, torn can be read without a race.
    other.join();
    EXPECT_EQ(here, "");
    EXPECT_EQ(torn, "");
}

} // namespace
