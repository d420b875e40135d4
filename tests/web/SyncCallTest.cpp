#include "web/SitePrefs.h"
#include "web/SoapConnection.h"
#include "web/sync/SyncFailures.h"
#include "web/sync/SyncSoapServer.h"
#include "web/venuefit/Venuefit.h"

#include "foundation/text/Utf8.h"
#include "support/HeldPool.h"
#include "support/MemoryPeak.h"
#include "support/engine/ScriptedProgress.h"
#include "support/sync/LoopbackSyncServer.h"
#include "support/sync/TestCertificates.h"
#include "support/sync/TestProxy.h"
#include "support/web/HostileWeb.h"
#include "support/web/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxyFactory>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QTimer>

#include <gmock/gmock.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace QMWebSync;
using testing::HasSubstr;
using testing::Not;

namespace {

CBasePtr<Transfer::ITransferDetails> Bag(const std::string& address)
{
    CBasePtr<Transfer::ITransferDetails> bag = Transfer::ITransferDetailsImp::CreateInstance();
    bag->SetInfo(Transfer::akFileAttachmentsXRPCServiceUrl, address.c_str());
    return bag;
}

// The named values of the first result's map.
std::map<std::string, std::wstring> Values(const response& reply)
{
    std::map<std::string, std::wstring> values;
    if (reply.fn_ && !reply.fn_->empty() && reply.fn_->front().map_ && reply.fn_->front().map_->val_)
        for (const val& each : *reply.fn_->front().map_->val_)
            values[each.name] = each.__item;
    return values;
}

// Answers a request with `answer` once all of it has come, and says whether it has.
bool AnswerOnceWhole(QTcpSocket& socket, const QByteArray& answer)
{
    const QByteArray arrived = socket.peek(socket.bytesAvailable());
    const qsizetype head = arrived.indexOf("\r\n\r\n");
    const qsizetype length = arrived.indexOf("Content-Length: ");
    if (head < 0 || length < 0 ||
        arrived.size() < head + 4 + arrived.mid(length + 16).split('\r').front().toInt())
        return false;
    socket.readAll();
    socket.write("HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                 QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
    return true;
}

// Calls the operation and gives the named values of its first result.
std::map<std::string, std::wstring> Call(Operation operation, const CBasePtr<Transfer::ITransferDetails>& bag)
{
    CSyncSoapServer sync;
    response reply;
    sync.Call(operation, bag, reply);
    return Values(reply);
}

int FailureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const CSoapException& failure) {
        return failure.GetErrorCode();
    }
    return 0;
}

// Cancels at its first step while `cancelled` holds.
struct CancellingProgress : ScriptedProgress {
    const bool* cancelled;
    explicit CancellingProgress(const bool* flag)
        : ScriptedProgress([](int) { return true; }), cancelled(flag)
    {
    }
    bool IncrementProgress() override { return !*cancelled; }
};

// A bag that counts what other threads than the one that made it read of it.
class WatchedBag : public Transfer::ITransferDetailsImp {
public:
    int GetInfo(const char* key, std::string& utf8) const override
    {
        seen();
        return ITransferDetailsImp::GetInfo(key, utf8);
    }
    int GetInfo(const wchar_t* key, std::wstring& value) const override
    {
        seen();
        return ITransferDetailsImp::GetInfo(key, value);
    }
    int GetInfo(const wchar_t* key, long* value) const override
    {
        seen();
        return ITransferDetailsImp::GetInfo(key, value);
    }
    int GetInfo(const wchar_t* key, void** address) const override
    {
        seen();
        return ITransferDetailsImp::GetInfo(key, address);
    }

    mutable std::atomic<int> readElsewhere = 0;

private:
    void seen() const
    {
        if (std::this_thread::get_id() != m_maker)
            ++readElsewhere;
    }

    const std::thread::id m_maker = std::this_thread::get_id();
};

// How many of the process's descriptors are open on the file, removed or not.
int DescriptorsOn(const QString& path)
{
    int count = 0;
    for (const QFileInfo& each : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System))
        count += each.symLinkTarget().startsWith(QDir(QFileInfo(path).absolutePath()).canonicalPath() + "/" +
                                                 QFileInfo(path).fileName());
    return count;
}

QByteArray RandomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    bytes[5] = '\0';
    return bytes;
}

class SyncCallTest : public testing::Test {
protected:
    // Signs in as the sync layer does: later calls carry the token in their address.
    CBasePtr<Transfer::ITransferDetails> signedIn() { return signedIn(server); }
    CBasePtr<Transfer::ITransferDetails> signedIn(const LoopbackSyncServer& at)
    {
        auto bag = Bag(at.clientAddress());
        bag->SetInfo(Transfer::akUser, LoopbackSyncServer::kUser);
        bag->SetInfo(Transfer::akPassword, LoopbackSyncServer::kPassword);
        CSyncSoapServer sync;
        response reply;
        sync.Call(Operation::Authenticate, bag, reply);
        token = Common::ToUTF8(Values(reply)["authenticationToken"]);
        bag->SetInfo(Transfer::akFileAttachmentsXRPCServiceUrl,
                     (at.clientAddress() + "&authToken=" + token).c_str());
        return bag;
    }

    // Attaches the bytes to a new reference, downloads them again and gives the file's GUID.
    std::wstring uploaded(const CBasePtr<Transfer::ITransferDetails>& bag, const QByteArray& bytes)
    {
        const std::wstring reference = createReference(bag);
        const QString upload = QDir::tempPath() + "/upload.bin";
        QFile file(upload);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
            throw std::runtime_error("cannot write the upload");
        file.close();
        bag->SetInfo(Transfer::kFileName, L"paper.pdf");
        bag->SetInfo(Transfer::kReferenceGUID, reference.c_str());
        bag->SetInfo(Transfer::kFileData, upload.toStdWString().c_str());
        auto created = Call(Operation::CreateFileResource, bag);
        const std::wstring guid = created["guid"];
        EXPECT_FALSE(created["updateSequenceNumber"].empty());
        bag->SetInfo(Transfer::kGUID, guid.c_str());
        Call(Operation::GetFileResourceData, bag);
        return guid;
    }

    std::wstring createReference(const CBasePtr<Transfer::ITransferDetails>& bag)
    {
        RecordMap records{{"1", CSyncChunk{.biblioContentUpdated = "1", .fields = {{3, L"Owner"}}}}};
        bag->SetInfo(Transfer::kRecordMap, &records);
        CSyncSoapServer sync;
        response reply;
        sync.Call(Operation::CreateReference, bag, reply);
        return Values(reply)["guid"];
    }

    LoopbackSyncServer server;
    std::string token;
};

TEST_F(SyncCallTest, SignInGivesTheTokenThatLaterCallsCarry)
{
    auto anonymous = Bag(server.clientAddress());
    CSyncSoapServer sync;
    response refused;
    EXPECT_EQ(FailureOf([&] { sync.Call(Operation::GetSyncState, anonymous, refused); }),
              CSoapException::kFault);

    auto bag = signedIn();
    EXPECT_EQ(token.size(), 72u);
    auto state = Call(Operation::GetSyncState, bag);
    EXPECT_EQ(state["updateCount"], L"0");

    auto wrong = Bag(server.clientAddress());
    wrong->SetInfo(Transfer::akUser, LoopbackSyncServer::kUser);
    wrong->SetInfo(Transfer::akPassword, "wrong");
    try {
        const auto reply = Call(Operation::Authenticate, wrong);
        FAIL() << "signed in with a wrong password";
    } catch (const CSoapException& failure) {
        EXPECT_EQ(failure.GetFaultCode(), "Server.AuthenticationToken.invalidUserCredentials");
    }
}

// As a sync makes them: one front object for the whole series, each reply read before the next call.
TEST_F(SyncCallTest, ReferencesGoInBatchesAndComeBackInChunksWithTheirValues)
{
    auto bag = signedIn();
    CSyncSoapServer sync;
    RecordMap all;
    for (int i = 0; i < 250; ++i) {
        CSyncChunk record{
            .hasBeenRead = "1", .userRating = "3", .biblioContentUpdated = "1", .referenceType = 17};
        // Quotes, a backslash, markup, blanks, a tab, line ends, controls of the second range and letters
        // beyond ASCII are kept and come back as they were.
        record.fields = {{3, L" Title \"" + std::to_wstring(i) + L"\" \\ \t\u00e9\U0001F98B &<> \n\r\x85 "},
                         {4, L"Smith, A.\rJones, B.\rLee, C."},
                         {25, std::wstring(L"control\x01here")}};
        all[std::to_string(i)] = record;
    }
    std::vector<size_t> batches;
    for (auto next = all.begin(); next != all.end();) {
        RecordMap batch;
        while (next != all.end() && batch.size() < 100)
            batch.insert(*next++);
        bag->SetInfo(Transfer::kRecordMap, &batch);
        response reply;
        sync.Call(Operation::CreateReference, bag, reply);
        ASSERT_TRUE(reply.fn_);
        batches.push_back(reply.fn_->size());
        for (const fn& result : *reply.fn_)
            EXPECT_STREQ(result.rc, "OK");
    }
    EXPECT_EQ(batches, (std::vector<size_t>{100, 100, 50}));

    bag->SetInfo(Transfer::kMaxEntries, L"100");
    for (const wchar_t* key :
         {Transfer::kIncludeReferences, Transfer::kIncludeGroups, Transfer::kIncludeGroupSets})
        bag->SetInfo(key, L"1");
    bag->SetInfo(Transfer::kExcludeExpungedItems, L"0");
    std::wstring after = L"0", high;
    size_t references = 0;
    std::map<std::string, std::wstring> values;
    std::vector<std::wstring> authors;
    // What the first reference holds; the reply lives until its server's next call.
    const auto readFirst = [&](const map& reference) {
        for (const list& each : *reference.list_)
            if (each.name == "biblioContent") {
                for (const val& value : *each.map_->front().val_)
                    values[value.name] = value.__item;
                for (const list& field : *each.map_->front().list_)
                    if (field.name == "authors")
                        for (const val& author : *field.val_)
                            authors.push_back(author.__item);
            }
    };
    for (int chunk = 0; chunk < 5 && high != L"250"; ++chunk) {
        bag->SetInfo(Transfer::kAfterUSN, after.c_str());
        response reply;
        sync.Call(Operation::GetFilteredSyncChunk, bag, reply);
        high = after = Values(reply)["chunkHighUSN"];
        for (const list& each : *reply.fn_->front().map_->list_)
            if (each.name == "references" && each.map_) {
                if (references == 0 && !each.map_->empty())
                    readFirst(each.map_->front());
                references += each.map_->size();
            }
    }
    EXPECT_EQ(high, L"250"); // The last chunk reaches the update count.
    EXPECT_EQ(references, 250u);
    EXPECT_EQ(values["title"], L" Title \"0\" \\ \t\u00e9\U0001F98B &<> \n\r\x85 ");
    EXPECT_EQ(values["referenceType"], L"17");
    EXPECT_EQ(values["abstract"], L"control here");
    EXPECT_EQ(values.size(), 44u);
    EXPECT_EQ(authors, (std::vector<std::wstring>{L"Smith, A.", L"Jones, B.", L"Lee, C."}));
}

TEST_F(SyncCallTest, AnAttachmentComesBackByteForByte)
{
    auto bag = signedIn();
    const QByteArray bytes = RandomBytes(3 * 1024 * 1024 + 17);
    const std::wstring guid = uploaded(bag, bytes);
    QFile downloaded(DownloadFolder() + "/" + QString::fromStdWString(guid));
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    EXPECT_TRUE(downloaded.readAll() == bytes);
    downloaded.close();
    EXPECT_TRUE(QDir(DownloadFolder()).entryList({"*.part"}).isEmpty());

    // The server lost the bytes and answers without them: the earlier download isn't taken for this one.
    ASSERT_TRUE(QFile::remove(server.data().qstring() + "/files/" + QString::fromStdWString(guid)));
    EXPECT_EQ(FailureOf([&] { Call(Operation::GetFileResourceData, bag); }), CSoapException::kEndOfInput);
    EXPECT_FALSE(downloaded.exists());
}

// Values each below the bound of one add up: the reply as a whole is refused once past its own bound, as it
// arrives, whether it comes as it is or compressed, and the call fails with a message in words. What a reply
// holds is bounded by a few times the whole, not by its values: each text at four bytes a character, and the
// bytes of the one being read.
TEST_F(SyncCallTest, AReplyTooLongAsAWholeFailsTheCallAsItArrives)
{
    constexpr std::uint64_t kMegabyte = 1 << 20;
    HostileWeb hostile;
    {
        // Seven values of 9 MB, 63 MB in all, come whole: a reference may hold notes that long.
        const MemoryPeak peak;
        auto bag = Bag(hostile.address("/values?count=7&bytes=" + std::to_string(9 * kMegabyte)));
        CSyncSoapServer sync;
        response reply;
        sync.Call(Operation::GetSyncState, bag, reply);
        ASSERT_TRUE(reply.fn_ && reply.fn_->front().map_ && reply.fn_->front().map_->val_);
        const auto& values = *reply.fn_->front().map_->val_;
        ASSERT_EQ(values.size(), 7u);
        EXPECT_EQ(values.back().__item, std::wstring(9 * kMegabyte, L'a'));
        if (MemoryPeak::kShowsWhatIsHeld)
            EXPECT_LT(peak.rise(), 6 * 63 * kMegabyte);
    }
    const MemoryPeak peak;
    // Eight values of 60 MB, 480 MB in all.
    auto bag = Bag(hostile.address("/values?count=8&bytes=" + std::to_string(60 * kMegabyte)));
    try {
        Call(Operation::GetSyncState, bag);
        FAIL() << "a reply of 480 MB was taken";
    } catch (const CSoapException& failure) {
        EXPECT_EQ(failure.GetErrorCode(), CSoapException::kReplyTooLong);
        const SyncFailure translated = Translate(failure);
        EXPECT_EQ(translated.status, kOtherFailure);
        EXPECT_THAT(translated.message, HasSubstr("larger than 64 MB"));
    }
    // The first value, widened, and the bytes of the second (5.19 GB were held before the whole was
    // bounded, 605 MB while the runtime's buffers of the first value stayed and its list copied it).
    if (MemoryPeak::kShowsWhatIsHeld)
        EXPECT_LT(peak.rise(), 400 * kMegabyte);

    // Compressed, the reply comes to little on the wire; what counts is what it holds.
    bag = Bag(hostile.address("/values?gzip=1&count=80&bytes=" + std::to_string(6 * kMegabyte)));
    EXPECT_EQ(FailureOf([&] { Call(Operation::GetSyncState, bag); }), CSoapException::kReplyTooLong);
}

// A reply is counted and logged once, byte for byte and its header with it, although the runtime hands over
// the buffer that holds the header whole and the body's part of it again once the header is read.
TEST_F(SyncCallTest, AReplyIsCountedAndLoggedOnceWithItsHeader)
{
    HostileWeb hostile;
    const QString log = Web::SoapConnection::LogFolder() + "/RECV.log";
    QFile::remove(log);
    LoopbackSyncServer::WriteSettings(server.address(), "<enable-logs>on</enable-logs>");
    Call(Operation::GetSyncState, Bag(hostile.address("/values?count=3&bytes=1000")));
    LoopbackSyncServer::WriteSettings(server.address());
    const std::string received = ContentsOf(CPath(log));
    const size_t headerEnd = received.find("\r\n\r\n");
    ASSERT_NE(headerEnd, std::string::npos) << received;
    EXPECT_TRUE(received.starts_with("HTTP/1.1 200 OK\r\n")) << received;
    const std::string header = received.substr(0, headerEnd);
    const size_t length = header.find("Content-Length: ");
    ASSERT_NE(length, std::string::npos) << header;
    const std::string body = received.substr(headerEnd + 4);
    EXPECT_EQ(body.size(), std::stoul(header.substr(length + 16)) + 2); // the log's own blank line
    EXPECT_TRUE(body.starts_with("<?xml")) << body;
    EXPECT_EQ(received.find("<response>"), received.rfind("<response>"));

    // A reply as long as the bound, its header included, is taken; one byte more is refused.
    for (const std::uint64_t total :
         {Web::SoapConnection::kLongestReply, Web::SoapConnection::kLongestReply + 1}) {
        const auto bag = Bag(hostile.address("/values?total=" + std::to_string(total)));
        EXPECT_EQ(FailureOf([&] { Call(Operation::GetSyncState, bag); }),
                  total > Web::SoapConnection::kLongestReply ? CSoapException::kReplyTooLong : 0)
            << total;
    }
}

// An attachment whose part never begins, or never ends, is neither held in memory nor kept on the disk; one
// longer than the service listed its file stops as it passes that length.
TEST_F(SyncCallTest, ADownloadThatNeverEndsIsHeldNowhere)
{
    constexpr long long kMegabyte = 1 << 20;
    HostileWeb hostile;
    struct Case {
        const char* name;
        std::string path;
        long listedSize;
        int failure;
    };
    const std::string big = std::to_string(300 * kMegabyte);
    const Case cases[] = {
        {"no part begins", "/attachment?part=0&bytes=" + big, -1, CSoapException::kEndOfInput},
        {"no boundary ends the part", "/attachment?part=1&bytes=" + big, -1, CSoapException::kEndOfInput},
        {"longer than listed", "/attachment?part=1&bytes=" + big, 25'853, kDownloadTooLong},
    };
    // What other tests downloaded may stand there.
    const QStringList before = QDir(DownloadFolder()).entryList(QDir::Files);
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        auto bag = Bag(hostile.address(each.path));
        bag->SetInfo(Transfer::kGUID, L"{hostile-download}");
        if (each.listedSize >= 0)
            bag->SetInfo(Transfer::kFileSize, std::to_wstring(each.listedSize).c_str());
        const MemoryPeak peak;
        EXPECT_EQ(FailureOf([&] { Call(Operation::GetFileResourceData, bag); }), each.failure);
        if (MemoryPeak::kShowsWhatIsHeld)
            EXPECT_LT(peak.rise(), 64 * kMegabyte);
        // The part file is closed as well as gone.
        EXPECT_EQ(DescriptorsOn(DownloadFolder() + "/{hostile-download}.part"), 0);
        EXPECT_EQ(QDir(DownloadFolder()).entryList(QDir::Files), before);
    }
    try {
        auto bag = Bag(hostile.address("/attachment?part=1&bytes=" + big));
        bag->SetInfo(Transfer::kGUID, L"{hostile-download}");
        bag->SetInfo(Transfer::kFileSize, L"25853");
        Call(Operation::GetFileResourceData, bag);
    } catch (const CSoapException& failure) {
        EXPECT_EQ(Translate(failure).status, kFileMismatch);
    }
}

// A server may send the answer in chunks, or compressed: the file is the bytes, not the framing.
TEST_F(SyncCallTest, AChunkedOrCompressedDownloadComesBackByteForByte)
{
    for (const char* encoding : {"chunked", "gzip"}) {
        SCOPED_TRACE(encoding);
        LoopbackSyncServer replying({.encoding = encoding});
        auto bag = signedIn(replying);
        // More than a block, so that a chunk's framing falls inside the file.
        const QByteArray bytes = RandomBytes(300 * 1024 + 5);
        const std::wstring guid = uploaded(bag, bytes);
        QFile downloaded(DownloadFolder() + "/" + QString::fromStdWString(guid));
        ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
        EXPECT_EQ(downloaded.size(), bytes.size());
        EXPECT_TRUE(downloaded.readAll() == bytes);
    }
}

// As a sync makes its calls, on one front object: what an exchange left behind, the framing of its reply or
// the attachment of its request, is no part of the next one.
TEST_F(SyncCallTest, OneFrontObjectCarriesEachKindOfExchangeInTurn)
{
    const QByteArray bytes = RandomBytes(200 * 1024 + 3);
    const QString upload = QDir::tempPath() + "/series.bin";
    QFile file(upload);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush());
    file.close();
    for (const char* encoding : {"", "chunked", "gzip"}) {
        SCOPED_TRACE(encoding);
        LoopbackSyncServer replying({.encoding = encoding});
        auto bag = signedIn(replying);
        CSyncSoapServer sync;
        const auto call = [&](Operation operation) {
            response reply;
            sync.Call(operation, bag, reply);
            return Values(reply);
        };
        const std::wstring before = call(Operation::GetSyncState)["updateCount"];
        RecordMap records{{"1", CSyncChunk{.biblioContentUpdated = "1", .fields = {{3, L"In turn"}}}}};
        bag->SetInfo(Transfer::kRecordMap, &records);
        const std::wstring reference = call(Operation::CreateReference)["guid"];
        bag->SetInfo(Transfer::kFileName, L"paper.pdf");
        bag->SetInfo(Transfer::kReferenceGUID, reference.c_str());
        bag->SetInfo(Transfer::kFileData, upload.toStdWString().c_str());
        const std::wstring guid = call(Operation::CreateFileResource)["guid"];
        const std::wstring after = call(Operation::GetSyncState)["updateCount"];
        EXPECT_EQ(std::stoi(after), std::stoi(before) + 2);
        bag->SetInfo(Transfer::kGUID, guid.c_str());
        call(Operation::GetFileResourceData);
        QFile downloaded(DownloadFolder() + "/" + QString::fromStdWString(guid));
        ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
        EXPECT_TRUE(downloaded.readAll() == bytes);
        EXPECT_EQ(call(Operation::GetSyncState)["updateCount"], after);
    }
}

TEST_F(SyncCallTest, UnsafeDownloadsAndUnreadableUploadsFailBeforeSending)
{
    auto bag = signedIn();
    for (const wchar_t* guid : {L"../x", L"..", L"", L"a/b", L".hidden"}) {
        bag->SetInfo(Transfer::kGUID, guid);
        response reply;
        EXPECT_EQ(FailureOf([&] { CSyncSoapServer().Call(Operation::GetFigureResourceData, bag, reply); }),
                  kUnsafeDownloadName);
    }
    EXPECT_FALSE(QFile::exists(DownloadFolder() + "/../x"));

    bag->SetInfo(Transfer::kFileName, L"gone.pdf");
    bag->SetInfo(Transfer::kReferenceGUID, createReference(bag).c_str());
    bag->SetInfo(Transfer::kFileData, L"/nonexistent/gone.pdf");
    response reply;
    EXPECT_EQ(FailureOf([&] { CSyncSoapServer().Call(Operation::CreateFileResource, bag, reply); }),
              kUnreadableUpload);
    auto usage = Call(Operation::GetCurrentUsage, bag);
    EXPECT_EQ(usage["resourceCount"], L"0");
}

TEST_F(SyncCallTest, AMissingValueFailsWithTheBagsStatus)
{
    auto bag = signedIn();
    response reply;
    try {
        CSyncSoapServer().Call(Operation::ExpungeGroup, bag, reply);
        FAIL() << "sent without the group's GUID";
    } catch (int status) {
        EXPECT_EQ(status, Transfer::kMissingKey);
    }
}

TEST_F(SyncCallTest, AProxyThatAsksForCredentialsAsksOnceAndTheCallIsRepeated)
{
    TestProxy proxy("proxy user", "proxy password");
    proxy.useAsSystemProxy();
    int prompts = 0;
    SetAuthorizationPrompt([&](const QString&, const QString& address, int port, QString& user,
                               QString& password, bool& remember) {
        ++prompts;
        EXPECT_EQ(address, "127.0.0.1");
        EXPECT_EQ(port, proxy.port());
        user = "proxy user";
        password = "proxy password";
        remember = true;
        return true;
    });
    auto bag = signedIn();
    Call(Operation::GetSyncState, bag);
    auto state = Call(Operation::GetSyncState, bag);
    SetAuthorizationPrompt(nullptr);
    qunsetenv("http_proxy");

    EXPECT_EQ(prompts, 1); // The second call found the credentials in the keychain.
    EXPECT_EQ(proxy.refused, 1);
    EXPECT_GE(proxy.passed, 3);
    EXPECT_EQ(state["updateCount"], L"0");
}

TEST_F(SyncCallTest, WithoutASystemProxyA407IsTheCallsFailureAndNobodyIsAsked)
{
    TestProxy answering407("user", "password"); // Asked directly, as a server.
    int prompts = 0;
    SetAuthorizationPrompt(
        [&](const QString&, const QString&, int, QString&, QString&, bool&) { return ++prompts, true; });
    auto bag = Bag("http://127.0.0.1:" + std::to_string(answering407.port()) + "/qmwservices/xrpc");
    EXPECT_EQ(FailureOf([&] { Call(Operation::GetSyncState, bag); }), CSoapException::kProxyAuthentication);
    SetAuthorizationPrompt(nullptr);
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(answering407.refused, 1);
}

TEST_F(SyncCallTest, ACancelledStalledCallEndsSilentlyAndTheNextOneWorks)
{
    StallingServer stalling(StallingServer::Mode::Stall);
    bool cancelled = false;
    QTimer::singleShot(300, [&] { cancelled = true; });
    auto cancelling = CreateInstance<CancellingProgress>(&cancelled);
    auto bag = signedIn();
    CSyncSoapServer sync(cancelling.get());
    bag->SetInfo(Transfer::akFileAttachmentsXRPCServiceUrl, stalling.address().c_str());
    response reply;
    EXPECT_EQ(FailureOf([&] { sync.Call(Operation::GetSyncState, bag, reply); }), CSoapException::kCancelled);
    EXPECT_EQ(stalling.requests, 1);

    cancelled = false;
    bag->SetInfo(Transfer::akFileAttachmentsXRPCServiceUrl,
                 (server.clientAddress() + "&authToken=" + token).c_str());
    sync.Call(Operation::GetSyncState, bag, reply);
    EXPECT_EQ(Values(reply)["readOnly"], L"0");
}

TEST_F(SyncCallTest, ACancelledCallsWorkNeedsNothingOfItsCallerOnceItHasReturned)
{
    auto account = signedIn();
    std::string address;
    account->GetInfo(Transfer::akFileAttachmentsXRPCServiceUrl, address);
    auto bag = CreateInstance<WatchedBag>();
    bag->SetInfo(Transfer::akFileAttachmentsXRPCServiceUrl, address.c_str());
    const bool cancelled = true;
    auto cancelling = CreateInstance<CancellingProgress>(&cancelled);
    {
        // The work starts only once its caller has gone, with the records it was to send.
        HeldPool held(*QThreadPool::globalInstance());
        RecordMap records{{"1", CSyncChunk{.biblioContentUpdated = "1", .fields = {{3, L"Given up"}}}}};
        bag->SetInfo(Transfer::kRecordMap, &records);
        CSyncSoapServer sync(cancelling.get());
        response reply;
        EXPECT_EQ(FailureOf([&] { sync.Call(Operation::CreateReference, bag, reply); }),
                  CSoapException::kCancelled);
    }
    EXPECT_EQ(bag->readElsewhere, 0);
    // The service has nothing of it.
    EXPECT_EQ(Call(Operation::GetSyncState, account)["updateCount"], L"0");
}

TEST_F(SyncCallTest, QuickCallsInARowStillServeTheWindow)
{
    auto bag = signedIn();
    CSyncSoapServer sync;
    // The calls during which the window's events ran.
    int calls = 0, servedIn = 0, lastServed = -1;
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] {
        if (lastServed != calls)
            ++servedIn, lastServed = calls;
    });
    window.start(0);
    response reply;
    for (; servedIn < 10 && calls < 5000; ++calls)
        sync.Call(Operation::GetSyncState, bag, reply);
    EXPECT_EQ(servedIn, 10);
    EXPECT_EQ(Values(reply)["readOnly"], L"0");
}

TEST_F(SyncCallTest, ACallOffTheMainThreadIsCancelledByAnotherAndOtherwiseKeepsItsOwnFailure)
{
    StallingServer stalling(StallingServer::Mode::Stall);
    StallingServer dropping(StallingServer::Mode::Drop);
    auto bag = signedIn();
    for (const auto& [address, expected] :
         {std::pair{stalling.address(), int(CSoapException::kCancelled)},
          std::pair{dropping.address(), int(CSoapException::kEndOfInput)}}) {
        auto other = Bag(address);
        CSyncSoapServer sync;
        int failure = 0;
        std::atomic<bool> ended = false;
        std::thread caller([&] {
            response reply;
            failure = FailureOf([&] { sync.Call(Operation::GetSyncState, other, reply); });
            ended = true;
        });
        // The servers answer on this thread.
        if (address == stalling.address()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return stalling.requests > 0; }, 20000));
            sync.Cancel();
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return ended.load(); }, 20000));
        caller.join();
        EXPECT_EQ(failure, expected) << address;
    }
}

TEST_F(SyncCallTest, AStalledReplyEndsAtTheReceiveTimeOut)
{
    LoopbackSyncServer::WriteSettings(server.address(), "",
                                      "<web><receive-timeout>1</receive-timeout></web>");
    StallingServer stalling(StallingServer::Mode::Stall);
    auto bag = Bag(stalling.address());
    const int failure = FailureOf([&] { Call(Operation::GetSyncState, bag); });
    LoopbackSyncServer::WriteSettings(server.address());
    EXPECT_NE(failure, 0);
    EXPECT_NE(failure, CSoapException::kCancelled);
    EXPECT_EQ(stalling.requests, 1);
}

// A server that takes the connection and reads nothing of it: the upload fills what the connection holds and
// then waits for it to drain, which the time-out ends as it ends a stalled reply.
TEST_F(SyncCallTest, AnUploadThatTheServerStopsReadingEndsAtTheReceiveTimeOut)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string unread =
        "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/qmwservices/xrpc";

    const QString upload = QDir::tempPath() + "/unread.bin";
    QFile file(upload);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Far more than the connection's buffers hold.
    ASSERT_EQ(file.write(RandomBytes(48 * 1024 * 1024)), 48 * 1024 * 1024);
    file.close();
    auto bag = Bag(unread);
    bag->SetInfo(Transfer::kFileName, L"paper.pdf");
    bag->SetInfo(Transfer::kReferenceGUID, L"00000000-0000-0000-0000-000000000001");
    bag->SetInfo(Transfer::kFileData, upload.toStdWString().c_str());

    LoopbackSyncServer::WriteSettings(server.address(), "",
                                      "<web><receive-timeout>1</receive-timeout></web>");
    const int failure = FailureOf([&] { Call(Operation::CreateFileResource, bag); });
    LoopbackSyncServer::WriteSettings(server.address());
    ::close(listener);
    QFile::remove(upload);
    EXPECT_NE(failure, 0);
    EXPECT_NE(failure, CSoapException::kCancelled);
}

// The file of an upload that fails, before its bytes go or while they do, is closed all the same: a library
// that syncs on a schedule with a server that is down keeps its descriptors.
TEST_F(SyncCallTest, AnUploadThatFailsLeavesItsFileOpenNowhere)
{
    auto bag = signedIn();
    const std::wstring reference = createReference(bag);
    const QString upload = QDir::tempPath() + "/unsent.bin";
    QFile file(upload);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Far more than the connection's buffers hold.
    ASSERT_EQ(file.write(RandomBytes(16 * 1024 * 1024)), 16 * 1024 * 1024);
    file.close();
    bag->SetInfo(Transfer::kFileName, L"paper.pdf");
    bag->SetInfo(Transfer::kReferenceGUID, reference.c_str());
    bag->SetInfo(Transfer::kFileData, upload.toStdWString().c_str());

    // Refused at the connection, and dropped while the file goes, unread.
    server.stop();
    QTcpServer dropping;
    ASSERT_TRUE(dropping.listen(QHostAddress::LocalHost));
    QObject::connect(&dropping, &QTcpServer::newConnection,
                     [&] { dropping.nextPendingConnection()->abort(); });
    const std::string dropped =
        "http://127.0.0.1:" + std::to_string(dropping.serverPort()) + "/qmwservices/xrpc";
    for (const std::string& address : {server.address(), dropped}) {
        bag->SetInfo(Transfer::akFileAttachmentsXRPCServiceUrl, (address + "?authToken=" + token).c_str());
        for (int attempt = 0; attempt < 5; ++attempt)
            EXPECT_NE(FailureOf([&] { Call(Operation::CreateFileResource, bag); }), 0) << address;
        EXPECT_EQ(DescriptorsOn(upload), 0) << address;
    }
    QFile::remove(upload);
}

TEST_F(SyncCallTest, AServerThatIsDownIsReportedAsUnreachable)
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const std::string address =
        "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/qmwservices/xrpc";
    closed.close();
    auto bag = Bag(address);
    try {
        const auto reply = Call(Operation::GetSyncState, bag);
        FAIL() << "reached a closed port";
    } catch (const CSoapException& failure) {
        const SyncFailure translated = Translate(failure);
        EXPECT_EQ(translated.status, kUnreachable);
        EXPECT_THAT(translated.message,
                    testing::StartsWith("Quillmark could not connect to the online sync service."));
    }
}

TEST(SyncSignInTest, APasswordGoesToNoOtherComputerOverPlainHttp)
{
    auto bag = Bag("http://sync.quillmark.invalid/qmwservices/xrpc");
    bag->SetInfo(Transfer::akUser, LoopbackSyncServer::kUser);
    bag->SetInfo(Transfer::akPassword, LoopbackSyncServer::kPassword);
    try {
        Call(Operation::Authenticate, bag);
        ADD_FAILURE() << "signed in over plain HTTP";
    } catch (const CSoapException& failure) {
        EXPECT_THAT(Translate(failure).message,
                    HasSubstr("the server's address must begin with \u201chttps://\u201d."));
    }
    // This computer's own loopback is nobody else's to read.
    LoopbackSyncServer server;
    auto local = Bag(server.clientAddress());
    local->SetInfo(Transfer::akUser, LoopbackSyncServer::kUser);
    local->SetInfo(Transfer::akPassword, LoopbackSyncServer::kPassword);
    EXPECT_EQ(FailureOf([&] { Call(Operation::Authenticate, local); }), 0);
}

// An address that names no server, as Settings.xml may give, leaves the runtime without a connection, where
// it would write the request to the standard output and read an answer from the standard input: nothing of
// it goes anywhere, and the call is refused as an address that isn't a secure server's.
TEST(SyncSignInTest, APasswordGoesNowhereWhenTheAddressNamesNoServer)
{
    QTemporaryFile written;
    ASSERT_TRUE(written.open());
    std::fflush(stdout);
    const int output = ::dup(STDOUT_FILENO);
    ::dup2(written.handle(), STDOUT_FILENO);
    std::vector<std::string> messages;
    for (const char* address : {"?clientid=QMR7", "", "https://", "sync.example.invalid/qmwservices/xrpc"}) {
        auto bag = Bag(address);
        bag->SetInfo(Transfer::akUser, LoopbackSyncServer::kUser);
        bag->SetInfo(Transfer::akPassword, LoopbackSyncServer::kPassword);
        try {
            Call(Operation::Authenticate, bag);
            ADD_FAILURE() << "signed in at " << address;
        } catch (const CSoapException& failure) {
            messages.push_back(Translate(failure).message);
        }
        CBasePtr<Transfer::ITransferDetails> journals;
        Venuefit::VFHelper::init_settings(journals);
        journals->SetInfo(Transfer::akJSONServer, address);
        journals->SetInfo(Transfer::akUser, LoopbackSyncServer::kUser);
        journals->SetInfo(Transfer::akPassword, LoopbackSyncServer::kPassword);
        try {
            Venuefit::Authenticate(journals, nullptr);
            ADD_FAILURE() << "signed in to journal matching at " << address;
        } catch (int) {
            std::string message;
            journals->GetInfo(Transfer::akMessage, message);
            messages.push_back(message);
        }
    }
    std::fflush(stdout);
    ::dup2(output, STDOUT_FILENO);
    ::close(output);
    // The file shares its place with the output that wrote to it.
    ASSERT_TRUE(written.seek(0));
    EXPECT_EQ(written.readAll().toStdString(), "");
    for (const std::string& message : messages)
        EXPECT_THAT(message, HasSubstr("the server's address must begin with \u201chttps://\u201d."));
}

TEST(SyncReplyTest, AReplyThatCantBeReadIsToldInWords)
{
    QByteArray body, status;
    LoopbackHttpServer server(
        [&](const LoopbackHttpServer::Request&) -> LoopbackHttpServer::Reply { return {body, status}; });
    const QByteArray xml = "200 OK\r\nContent-Type: text/xml; charset=utf-8";
    const struct {
        QByteArray status;
        QByteArray body;
        const char* words;
    } cases[] = {
        {xml,
         "<?xml version=\"1.0\"?><response><fn rc=\"OK\">" + QByteArray("<map><list>").repeated(40) +
             QByteArray("</list></map>").repeated(40) + "</fn></response>",
         "nests its parts deeper"},
        {xml, "{\"not\": \"xml\"}", "is not the XML"},
        // The request, with the user's token, goes nowhere else.
        {"307 Temporary Redirect\r\nLocation: http://127.0.0.2:9/qmwservices/xrpc", "",
         "sent the request on to another address"},
        // A fault that says nothing, or only what steers a terminal, is told as the sync's error.
        {xml, "<?xml version=\"1.0\"?><response><error code=\"Server.Unknown\"/></response>",
         "Consult Quillmark documentation"},
        {xml, "<?xml version=\"1.0\"?><response><error>\x1b\x07 \n</error></response>",
         "Consult Quillmark documentation"},
    };
    for (const auto& each : cases) {
        status = each.status;
        body = each.body;
        try {
            Call(Operation::GetSyncState, Bag(server.address("/qmwservices/xrpc")));
            ADD_FAILURE() << each.words;
        } catch (const CSoapException& failure) {
            const std::string message = Translate(failure).message;
            EXPECT_THAT(message, testing::StartsWith("A \"Sync\" error has occurred ("))
                << failure.GetErrorCode();
            EXPECT_THAT(message, HasSubstr(each.words)) << failure.GetErrorCode();
        }
    }
    // A fault's own text is shown as it stands, without what steers a terminal, and cut to what an alert
    // shows.
    status = xml;
    body = "<?xml version=\"1.0\"?><response><error code=\"Server.SyncException.accessDenied\">No\x1b[31m " +
           QByteArray(2 << 20, 'x') + "</error></response>";
    try {
        Call(Operation::GetSyncState, Bag(server.address("/qmwservices/xrpc")));
        ADD_FAILURE() << "a fault was taken";
    } catch (const CSoapException& failure) {
        const SyncFailure translated = Translate(failure);
        EXPECT_EQ(translated.status, kAccessDenied);
        EXPECT_THAT(translated.message, testing::StartsWith("No[31m xxx"));
        EXPECT_LT(translated.message.size(), 2100u);
    }
    EXPECT_THAT(Translate(CSoapException(45)).message, HasSubstr("a value longer than Quillmark accepts"));
    EXPECT_THAT(Translate(CSoapException(77)).message,
                testing::StartsWith("A \"Sync\" error has occurred (77)."));
}

// A server may end a kept connection after its answer without saying so: the next call opens another.
TEST(SyncReplyTest, AKeptConnectionThatTheServerEndedIsOpenedAgain)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    int opened = 0, ended = 0;
    const QByteArray answer = "<?xml version=\"1.0\"?><response><fn rc=\"OK\"><map>"
                              "<val name=\"updateCount\">7</val></map></fn></response>";
    QObject::connect(&listener, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = listener.nextPendingConnection();
        ++opened;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, answer] {
            if (!AnswerOnceWhole(*socket, answer))
                return;
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, &ended] {
            ++ended;
            socket->deleteLater();
        });
    });
    auto bag = Bag("http://127.0.0.1:" + std::to_string(listener.serverPort()) + "/qmwservices/xrpc");
    CSyncSoapServer sync;
    for (int call = 1; call <= 3; ++call) {
        response reply;
        sync.Call(Operation::GetSyncState, bag, reply);
        EXPECT_EQ(Values(reply)["updateCount"], L"7");
        QElapsedTimer waited;
        waited.start();
        while (ended < call && waited.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(opened, 3);
}

// A front object leaves its connection open for the next one to the same server, which the server may have
// ended meanwhile.
TEST(SyncReplyTest, FrontObjectsInTurnTakeTheConnectionThatTheLastLeftOpen)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    std::vector<QTcpSocket*> open;
    int opened = 0;
    const QByteArray answer = "<?xml version=\"1.0\"?><response><fn rc=\"OK\"><map>"
                              "<val name=\"updateCount\">7</val></map></fn></response>";
    QObject::connect(&listener, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = listener.nextPendingConnection();
        ++opened;
        open.push_back(socket);
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                         [socket, answer] { AnswerOnceWhole(*socket, answer); });
    });
    auto bag = Bag("http://127.0.0.1:" + std::to_string(listener.serverPort()) + "/qmwservices/xrpc");
    const auto callFromANewFrontObject = [&] {
        CSyncSoapServer sync;
        response reply;
        sync.Call(Operation::GetSyncState, bag, reply);
        EXPECT_EQ(Values(reply)["updateCount"], L"7");
    };
    for (int call = 0; call < 3; ++call)
        callFromANewFrontObject();
    EXPECT_EQ(opened, 1);

    for (QTcpSocket* socket : open)
        socket->disconnectFromHost();
    QElapsedTimer waited;
    waited.start();
    while (std::ranges::any_of(
               open, [](QTcpSocket* socket) { return socket->state() != QTcpSocket::UnconnectedState; }) &&
           waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    callFromANewFrontObject();
    EXPECT_EQ(opened, 2);
}

TEST_F(SyncCallTest, WithLogsOnTheTrafficIsLoggedWithoutItsSecrets)
{
    LoopbackSyncServer::WriteSettings(server.address(), "<enable-logs>on</enable-logs>");
    auto bag = signedIn();
    auto state = Call(Operation::GetSyncState, bag);
    LoopbackSyncServer::WriteSettings(server.address());

    const std::string sent = ContentsOf(CPath(Web::SoapConnection::LogFolder() + "/SENT.log"));
    const std::string received = ContentsOf(CPath(Web::SoapConnection::LogFolder() + "/RECV.log"));
    EXPECT_THAT(sent, HasSubstr("UserStore.authenticate"));
    EXPECT_THAT(sent, HasSubstr("ReferenceStore.getSyncState"));
    EXPECT_THAT(received, HasSubstr("updateCount"));
    for (const std::string& secret :
         {std::string(LoopbackSyncServer::kPassword), token, CSitePrefs::Utf8Setting(CSitePrefs::kDevKey),
          CSitePrefs::Utf8Setting(CSitePrefs::kSecret), CSitePrefs::Utf8Setting(CSitePrefs::kClientId)}) {
        EXPECT_THAT(sent, Not(HasSubstr(secret)));
        EXPECT_THAT(received, Not(HasSubstr(secret)));
    }
}

// An element that the reply has no place for, or one more of what it takes once, is skipped, and with the
// logs on the skip is traced in TEST.log.
TEST_F(SyncCallTest, WithLogsOnTheSkippedElementsOfAReplyAreTraced)
{
    LoopbackHttpServer stranger([](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Reply{
            "<?xml version=\"1.0\"?><response><fn rc=\"OK\"><map><val name=\"currentTime\">5</val>"
            "<future><val name=\"x\"/></future></map><map/></fn></response>",
            "200 OK\r\nContent-Type: text/xml"};
    });
    const QString test = Web::SoapConnection::LogFolder() + "/TEST.log";
    QFile::remove(test);
    LoopbackSyncServer::WriteSettings(server.address(), "<enable-logs>on</enable-logs>");
    auto state = Call(Operation::GetSyncState, Bag(stranger.address("/xrpc")));
    LoopbackSyncServer::WriteSettings(server.address());
    EXPECT_EQ(state["currentTime"], L"5");
    EXPECT_EQ(ContentsOf(CPath(test)), "Unexpected element 'future' in input (level = 3, 1)\n"
                                       "IGNORING element 'future'\n"
                                       "Unexpected element 'map' in input (level = 2, 0)\n"
                                       "IGNORING element 'map'\n\n\n");

    // Without the logs nothing is traced.
    QFile::remove(test);
    Call(Operation::GetSyncState, Bag(stranger.address("/xrpc")));
    EXPECT_FALSE(QFile::exists(test));
}

TEST(SyncTlsTest, OnlyATrustedCertificateIsAccepted)
{
    TestCertificates certificates;
    LoopbackSyncServer server({.certificate = certificates.server()});
    auto bag = Bag(server.clientAddress());
    bag->SetInfo(Transfer::akUser, LoopbackSyncServer::kUser);
    bag->SetInfo(Transfer::akPassword, LoopbackSyncServer::kPassword);
    try {
        Call(Operation::Authenticate, bag);
        ADD_FAILURE() << "an untrusted certificate was taken";
    } catch (const CSoapException& failure) {
        EXPECT_EQ(failure.GetErrorCode(), CSoapException::kSslError);
        EXPECT_THAT(
            Translate(failure).message,
            testing::StartsWith("A \"Sync\" error has occurred (30).\n\nThe server's certificate is not "
                                "trusted, or no secure connection could be made with it: unable to get local "
                                "issuer certificate.\n\n"));
    }

    Web::SoapConnection::TrustAuthorities(certificates.authority());
    std::map<std::string, std::wstring> reply;
    EXPECT_EQ(FailureOf([&] { reply = Call(Operation::Authenticate, bag); }), 0);
    Web::SoapConnection::TrustAuthorities({});
    EXPECT_FALSE(reply["authenticationToken"].empty());
    // Nor is the connection that was checked against it taken once it is no longer trusted.
    EXPECT_EQ(FailureOf([&] { Call(Operation::Authenticate, bag); }), CSoapException::kSslError);
}

// A secure connection that a front object left open carries the next one's calls, and one that the server
// ended meanwhile is made again.
TEST(SyncTlsTest, AKeptSecureConnectionCarriesTheNextFrontObjectsCalls)
{
    TestCertificates certificates;
    Web::SoapConnection::TrustAuthorities(certificates.authority());
    LoopbackSyncServer server({.certificate = certificates.server()});
    auto bag = Bag(server.clientAddress());
    bag->SetInfo(Transfer::akUser, LoopbackSyncServer::kUser);
    bag->SetInfo(Transfer::akPassword, LoopbackSyncServer::kPassword);
    for (int call = 0; call < 2; ++call)
        EXPECT_FALSE(Call(Operation::Authenticate, bag)["authenticationToken"].empty());
    server.restart();
    EXPECT_FALSE(Call(Operation::Authenticate, bag)["authenticationToken"].empty());
    Web::SoapConnection::TrustAuthorities({});
}

} // namespace

// A compressed reply whose stream the server never ended was cut short, its document whole or not.
TEST_F(SyncCallTest, ACompressedReplyCutShortFailsTheCall)
{
    HostileWeb hostile;
    for (const char* query :
         {"/values?gzip=1&unfinished=1&count=2&bytes=1000", "/values?gzip=1&unfinished=1&count=1&bytes=0"}) {
        try {
            Call(Operation::GetSyncState, Bag(hostile.address(query)));
            ADD_FAILURE() << "took " << query;
        } catch (const CSoapException& failure) {
            EXPECT_THAT(Translate(failure).message, HasSubstr("compressed reply could not be expanded"))
                << query;
        }
    }
}

// A reply cut off midway, its length given or not, or a page, a file or a SOAP fault where the service's
// reply should be, fails the call with a message in words.
TEST_F(SyncCallTest, AReplyCutOffOrNotTheServicesFailsTheCallInWords)
{
    HostileWeb hostile;
    const struct {
        const char* query;
        const char* words;
    } cases[] = {
        {"/values?count=2&bytes=1000&cut=500", "could not connect"},
        {"/values?count=2&bytes=1000&cut=500&length=0", "could not connect"},
        // Only the document's end is missing.
        {"/values?count=2&bytes=1000&cut=1020&length=0", "could not connect"},
        {"/values?fault=1&count=1&bytes=10", "could not connect"},
        {"/page?kind=unclosed&bytes=100000", "could not connect"},
        {"/file?bytes=100000&length=0", "is not the XML"},
        {"/chunked?bytes=100000", "is not the XML"},
    };
    for (const auto& each : cases) {
        try {
            Call(Operation::GetSyncState, Bag(hostile.address(each.query)));
            ADD_FAILURE() << "took " << each.query;
        } catch (const CSoapException& failure) {
            EXPECT_THAT(Translate(failure).message, HasSubstr(each.words)) << each.query;
        }
    }
}
