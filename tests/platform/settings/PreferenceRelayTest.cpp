/*
 * Runs preference domains over a PreferenceRelay, which has a separate process read and write
 * their files. The fixture makes the relay the storage of the domains; taking it away for a moment
 * lets a second domain write straight to the file, as another program would. The last two tests
 * talk to the relay directly, about the names it accepts and about a process that stops answering.
 */
#include "platform/settings/PreferenceRelay.h"
#include "platform/Folders.h"
#include "platform/events/EventConnection.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/ProgramEvents.h"
#include "platform/settings/PropertyList.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <gmock/gmock.h>

using namespace Platform;

namespace {

// Reads the file with neither a domain nor the relay in between. A file that can't be opened and
// one that holds no dictionary both give an empty map.
QVariantMap onDisk(const QString& file)
{
    QFile stored(file);
    return stored.open(QIODevice::ReadOnly) ? PropertyList::Read(stored.readAll()).toMap() : QVariantMap();
}

// The domains of the configuration folder, kept by the relay while it lives.
class Relayed : public testing::Test {
protected:
    Relayed() { PreferenceDomain::UseStorage(&relay); }
    // This body runs before relay is destroyed, so the named domains, which outlive the test,
    // aren't left with a storage that has gone.
    ~Relayed() override { PreferenceDomain::UseStorage(nullptr); }

    PreferenceRelay relay{Folders::programs() + "/qmprefsrelay"};
};

} // namespace

TEST_F(Relayed, ADomainIsReadAndWrittenByTheRelayOnlyWhenItSynchronizes)
{
    // Domains live as long as the process, so each run has one of its own.
    static int run = 0;
    PreferenceDomain& domain = PreferenceDomain::named(QString("relayed.test%1").arg(++run));
    ASSERT_TRUE(domain.setValues({{"kept", "1"}, {"gone", 2}}));
    ASSERT_TRUE(domain.remove("gone"));
    EXPECT_EQ(onDisk(domain.file()), (QVariantMap{{"kept", "1"}}));
    EXPECT_NE(relay.relayProcess(), QCoreApplication::applicationPid());

    PreferenceDomain other(domain.file());
    PreferenceDomain::UseStorage(nullptr);
    other.setValue("kept", "0");
    PreferenceDomain::UseStorage(&relay);
    // The domain still gives its own value: a change made behind the relay shows only after the
    // synchronizing below.
    EXPECT_EQ(domain.string("kept"), "1");
    domain.synchronize();
    EXPECT_EQ(domain.string("kept"), "0");
}

TEST_F(Relayed, AValueThatAnotherProgramSetsBackAfterAWriteIsReadAtTheNextSynchronizing)
{
    static int run = 0;
    PreferenceDomain& domain = PreferenceDomain::named(QString("relayed.back%1").arg(++run));
    ASSERT_TRUE(domain.setValue("kept", "0"));
    // The domain has now seen "0" in the file. When the other program sets "0" back, the file
    // looks just as it did here, yet it must still win over the "1" written in between.
    domain.synchronize();
    ASSERT_TRUE(domain.setValue("kept", "1"));

    PreferenceDomain other(domain.file());
    PreferenceDomain::UseStorage(nullptr);
    other.setValue("kept", "0");
    PreferenceDomain::UseStorage(&relay);
    domain.synchronize();
    EXPECT_EQ(domain.string("kept"), "0");
}

TEST_F(Relayed, TheRelayServesNamesNotPathsAndOnlyOneRuns)
{
    EXPECT_EQ(relay.read("../elsewhere"), std::nullopt);
    EXPECT_EQ(relay.read("/etc/passwd"), std::nullopt);
    EXPECT_FALSE(relay.write("a/b", {{"key", "1"}}));
    for (const char* name : {"x\n", "x\r", "\nx", "x\ty"})
        EXPECT_FALSE(relay.write(name, {{"key", "1"}})) << name;
    EXPECT_TRUE(QDir(Folders::configuration()).entryList({"x*"}, QDir::Files).isEmpty());
    // A plain name gets an answer though nothing here is stored under it, which also shows that a
    // relay is serving before the second one starts.
    ASSERT_NE(relay.read("relayed.names"), std::nullopt);

    QProcess second;
    second.start(Folders::programs() + "/qmprefsrelay");
    ASSERT_TRUE(second.waitForFinished(10'000));
    EXPECT_NE(second.exitCode(), 0);
}

// One that another program started holds the name, so it is ended to make room for one of our own.
TEST_F(Relayed, ARelayThatStopsAnsweringIsEndedAndAnotherServes)
{
    QProcess other;
    other.start(Folders::programs() + "/qmprefsrelay");
    // Once the relay of the test before has gone.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // A connection alone proves little, as another relay may be the one that answers; the
        // process number tells them apart.
        const auto serving = EventEndpoint::shared().connectTo(kPreferencesRelayProgram);
        return serving && serving->peerProcess() == other.processId();
    }));
    // Stopped rather than killed, the process lives on and keeps the name but answers nothing. The
    // wait is cut to half a second below so that the read gives up on it soon.
    ASSERT_EQ(::kill(static_cast<pid_t>(other.processId()), SIGSTOP), 0);
    const EventConnection::LongestWait brief(std::chrono::milliseconds(500));
    EXPECT_NE(relay.read("relayed.stalled"), std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return other.state() == QProcess::NotRunning; }));
    EXPECT_NE(relay.relayProcess(), other.processId());
}
