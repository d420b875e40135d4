#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/EventFrame.h"

#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>

using namespace Platform;
using namespace std::chrono_literals;

namespace {

EventValue sampleTree()
{
    EventValue tree;
    tree.set('text', std::string("λ and é"));
    tree.set('list',
             EventValue::List{true, 42, 1.5, EventValue(), EventValue::Bytes{std::string("\0\1", 2)}});
    return tree;
}

class Events : public testing::Test {
protected:
    void SetUp() override
    {
        startPeer();
        link = endpoint.connectTo("peer");
        ASSERT_TRUE(link);
    }
    void TearDown() override
    {
        peer.kill();
        peer.waitForFinished();
    }
    void startPeer()
    {
        peer.start(QDir::cleanPath(Folders::programs() + "/../tools/event_peer"), QStringList());
        ASSERT_TRUE(peer.waitForReadyRead());
    }

    QProcess peer;
    EventEndpoint endpoint;
    std::shared_ptr<EventConnection> link;
};

TEST_F(Events, CarryTreesOfAnySizeAndFailures)
{
    EXPECT_EQ(link->call({'TEST', 'ECHO', sampleTree()}).value, sampleTree());
    const EventValue large = std::string(20'000'000, 'x');
    EXPECT_TRUE(link->call({'TEST', 'ECHO', large}).value == large);
    EXPECT_EQ(link->call({'TEST', 'THRW'}).message, "No.");
    EXPECT_EQ(link->call({'TEST', 'WHAT'}).error, EventError::NotHandled);
}

TEST_F(Events, ARequestBeyondTheLargestEndsItsLinkAndAnAnswerMayBeLarger)
{
    const auto large = static_cast<std::int64_t>(EventFrame::kLargestRequest) * 2;
    const EventReply answer = link->call({'TEST', 'BIG ', large});
    ASSERT_TRUE(answer.value.get<std::string>());
    EXPECT_EQ(std::ssize(*answer.value.get<std::string>()), large);
    EXPECT_EQ(link->call({'TEST', 'ECHO', std::string(EventFrame::kLargestRequest, 'x')}).error,
              EventError::Disconnected);
    EXPECT_TRUE(endpoint.connectTo("peer")->call({'TEST', 'ECHO'}).ok());
}

TEST_F(Events, NestInBothDirections)
{
    endpoint.setHandler('TEST', 'BACK', [](const Event& event, EventConnection& sender) {
        const auto left = event.parameters.valueOr<std::int64_t>(0);
        return left == 0 ? EventReply{0}
                         : EventReply{*sender.call({'TEST', 'BACK', left - 1}).value.get<std::int64_t>() + 1};
    });
    EXPECT_EQ(link->call({'TEST', 'BACK', 5}).value, EventValue(5));
}

TEST_F(Events, APeerThatDiesEndsTheCallAndFreesItsName)
{
    EXPECT_FALSE(EventEndpoint().listen("peer"));
    bool closed = false;
    QObject::connect(link.get(), &EventConnection::closed, [&] { closed = true; });
    EXPECT_EQ(link->call({'TEST', 'DIE '}, EventConnection::kNoTimeout).error, EventError::Disconnected);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }));

    peer.waitForFinished();
    startPeer();
    EXPECT_TRUE(endpoint.connectTo("peer")->call({'TEST', 'ECHO'}).ok());
}

// A call to a peer that has stopped gives up, by its time-out or by its caller, and what the peer answers
// once it goes on is dropped: the next call gets its own answer.
TEST_F(Events, ACallToAStoppedPeerGivesUpAndItsLateAnswerIsDropped)
{
    int asked = 0;
    const auto giveUpAtTheThird = [&] { return ++asked < 3; };
    const struct {
        std::chrono::milliseconds timeout;
        EventConnection::KeepWaiting keepWaiting;
        EventError error;
    } cases[] = {
        {50ms, {}, EventError::TimedOut},
        {EventConnection::kNoTimeout, giveUpAtTheThird, EventError::Cancelled},
    };
    for (const auto& [timeout, keepWaiting, error] : cases) {
        const EventReply reply = link->call({'TEST', 'HANG'}, timeout, keepWaiting);
        EXPECT_EQ(reply.error, error);
        EXPECT_FALSE(reply.message.empty());
        ::kill(static_cast<pid_t>(peer.processId()), SIGCONT);
        EXPECT_EQ(link->call({'TEST', 'ECHO', sampleTree()}).value, sampleTree());
    }
    EXPECT_EQ(asked, 3);
}

// A call whose handler asks its user something waits for the answer however long it takes, and for its
// time-out again once the handler goes on.
TEST_F(Events, ACallWaitsAsLongAsItsPeerAsksItsUser)
{
    struct Case {
        bool waitsAfterTheQuestion;
        EventError callback;
    };
    for (const auto& [waitsAfterTheQuestion, callback] :
         {Case{false, EventError::None}, Case{true, EventError::TimedOut}}) {
        QDialog question;
        bool done = false;
        endpoint.setHandler('TEST', 'PAST', [&](const Event&, EventConnection&) {
            question.reject();
            return EventReply{};
        });
        endpoint.setHandler('TEST', 'DONE', [&](const Event&, EventConnection&) {
            done = true;
            return EventReply{};
        });
        endpoint.setHandler('TEST', 'USER', [&](const Event&, EventConnection&) {
            question.exec();
            // As a handler that calls another program waits, without a loop of its own.
            QTimer bound;
            bound.setSingleShot(true);
            bound.start(10s);
            while (waitsAfterTheQuestion && !done && bound.isActive())
                QEventLoop().processEvents(QEventLoop::WaitForMoreEvents);
            return EventReply{};
        });
        EXPECT_EQ(link->call({'TEST', 'ASKU', std::int64_t(400)}).value,
                  EventValue(static_cast<std::int64_t>(callback)))
            << waitsAfterTheQuestion;
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }));
    }
}

// A caller that must undo what the peer did for it takes the answer that came after it gave up, once, and
// no call of the process waits longer than a test allows.
TEST_F(Events, ALateAnswerGoesToTheCallerThatAskedForIt)
{
    std::vector<EventReply> late;
    {
        const EventConnection::LongestWait briefly(50ms);
        const EventReply reply = link->call({'TEST', 'HANG'}, EventConnection::kNoTimeout, {},
                                            [&](EventReply answer) { late.push_back(std::move(answer)); });
        EXPECT_EQ(reply.error, EventError::TimedOut);
    }
    ::kill(static_cast<pid_t>(peer.processId()), SIGCONT);
    EXPECT_EQ(link->call({'TEST', 'ECHO', sampleTree()}).value, sampleTree());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !late.empty(); }));
    EXPECT_TRUE(late.front().ok());
    QCoreApplication::processEvents();
    EXPECT_EQ(late.size(), 1u);
}

// A large event goes out as the peer takes it, and what is sent meanwhile follows it whole.
TEST_F(Events, ALargeEventWaitsForThePeerToTakeItNotTheSender)
{
    EXPECT_EQ(link->call({'TEST', 'HANG'}, 50ms).error, EventError::TimedOut);
    EXPECT_TRUE(link->post({'TEST', 'ECHO', std::string(20'000'000, 'x')}));
    EXPECT_TRUE(link->post({'TEST', 'ECHO', EventValue::Bytes{std::string(3'000'000, '\0')}}));
    ::kill(static_cast<pid_t>(peer.processId()), SIGCONT);
    EXPECT_EQ(link->call({'TEST', 'ECHO', sampleTree()}).value, sampleTree());
}

TEST_F(Events, JunkEndsOnlyTheLinkThatSentIt)
{
    for (const QByteArray& junk : {QByteArray("\xff\xff\xff\xff"), QByteArray("\3\0\0\0abc", 7)}) {
        QLocalSocket socket;
        socket.connectToServer(Folders::runtime() + "/peer");
        socket.write(junk);
        EXPECT_TRUE(socket.waitForDisconnected());
    }
    EXPECT_TRUE(link->call({'TEST', 'ECHO'}).ok());
}

std::uint64_t PeakMemoryOf(qint64 process)
{
    QFile status(QString("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QString text = QString::fromLatin1(status.readAll());
    return text.section("VmHWM:", 1).section("kB", 0, 0).trimmed().toULongLong() * 1024;
}

// A frame of many values each a byte long would take some tens of bytes in memory for each: a listening
// program refuses more of them than a request carries, before it holds them, and one that a real request
// could be still goes.
TEST_F(Events, AFrameOfMoreValuesThanARequestCarriesEndsItsLink)
{
    const auto frameOf = [](std::uint32_t values) {
        std::string body(4, '\0');
        body += '\0';       // An event,
        body += "TSETOHCE"; // of class and id 'TEST' 'ECHO' (little-endian),
        body += '\6';       // whose parameters are a list
        for (int shift = 0; shift < 32; shift += 8)
            body += static_cast<char>(values >> shift);
        body.append(values, '\0'); // of empty values.
        std::string frame;
        for (int shift = 0; shift < 32; shift += 8)
            frame += static_cast<char>(body.size() >> shift);
        return QByteArray::fromStdString(frame + body);
    };
    const std::uint64_t before = PeakMemoryOf(peer.processId());
    QLocalSocket socket;
    socket.connectToServer(Folders::runtime() + "/peer");
    ASSERT_TRUE(socket.waitForConnected());
    socket.write(frameOf(8'000'000));
    EXPECT_TRUE(socket.waitForDisconnected(20000));
    // The frame's bytes as they come and the values up to the bound, where all of them took 250 MB.
    EXPECT_LT(PeakMemoryOf(peer.processId()) - before, std::uint64_t(96) << 20);

    EventValue::List many(200'000);
    EXPECT_EQ(link->call({'TEST', 'ECHO', many}).value, EventValue(many));
}

// The folder that holds the programs' names is used only while nobody else can reach it.
TEST(EventFolder, IsUsedOnlyWhileOthersCannotReachIt)
{
    const QString folder = Folders::runtime();
    ASSERT_FALSE(folder.isEmpty());
    constexpr QFile::Permissions kOwner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const auto restore = qScopeGuard([&] { QFile::setPermissions(folder, kOwner); });
    ASSERT_TRUE(
        QFile::setPermissions(folder, kOwner | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    EXPECT_TRUE(Folders::runtime().isEmpty());
    EventEndpoint endpoint;
    EXPECT_FALSE(endpoint.listen("reachable"));
}

TEST(EventFrame, RefusesWhatIsTruncatedOverlongOrTooDeep)
{
    const std::string body =
        EventFrame{1, Event{'TEST', 'ECHO', sampleTree()}}.encode()->substr(EventFrame::kHeaderSize);
    ASSERT_TRUE(EventFrame::decode(body));
    for (std::size_t size = 0; size < body.size(); ++size)
        EXPECT_FALSE(EventFrame::decode(body.substr(0, size))) << size;

    const std::string start = body.substr(0, 13);
    EXPECT_FALSE(EventFrame::decode(start + "\6\xff\xff\xff\xff"));
    std::string deep = start;
    for (int level = 0; level < 100'000; ++level)
        deep.append("\6\1\0\0\0", 5);
    EXPECT_FALSE(EventFrame::decode(deep + '\0'));
}

} // namespace
