#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "platform/Folders.h"
#include "services/IDatabaseService.h"
#include "support/TemporaryFolder.h"
#include "support/engine/TestEngine.h"
#include "support/web/LoopbackHttpServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// The most memory that the application has taken so far, in kB.
qint64 peakMemory(qint64 process)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    return -1;
}

// Tells which files are taken out of a folder.
class Removals {
public:
    explicit Removals(const QString& folder) : m_watch(inotify_init1(IN_NONBLOCK))
    {
        inotify_add_watch(m_watch, folder.toUtf8().constData(), IN_DELETE);
    }
    ~Removals() { close(m_watch); }

    bool taken(const QString& name)
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t size; (size = read(m_watch, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0)
                    m_names.insert(QString::fromUtf8(event->name));
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return m_names.contains(name);
    }

private:
    int m_watch;
    QSet<QString> m_names;
};

// What the application answers to a script: the list of its libraries, or, while a window asks something,
// that it waits for an answer there.
QByteArray scriptAnswer()
{
    QProcess script;
    script.start(Platform::Folders::programs() + "/qmscript", {"documents"});
    script.closeWriteChannel();
    script.waitForFinished(60'000);
    return script.readAllStandardOutput() + script.readAllStandardError();
}

// The application as it starts with an update feed that offers an update.
struct UpdateAtLaunch : testing::Test {
    UpdateAtLaunch()
    {
        BindTestEngine();
        CBasePtr<OVServices::IDatabase> database;
        ThrowOnError(GetDatabaseService()->CreateDatabase(library.utf8(), database));
        ThrowOnError(database->Close());
        QDir().mkpath(Platform::Folders::applicationData() + "/Quillmark");
        QFile settings(Platform::Folders::applicationData() + "/Quillmark/Settings.xml");
        settings.open(QIODevice::WriteOnly | QIODevice::Truncate);
        settings.write(
            ("<settings><update><server>" + server.address("/") + "</server></update></settings>").c_str());
    }

    // Its peak memory once it has had the feed, and the notes if they are asked for, and answers a script.
    qint64 launch()
    {
        QProcess application;
        application.setStandardOutputFile(QProcess::nullDevice());
        application.start(Platform::Folders::programs() + "/quillmark", {"--background", library.qstring()});
        EXPECT_TRUE(application.waitForStarted());
        const bool asked = QTest::qWaitFor([&] { return served("/updates/"); }, 60'000);
        EXPECT_TRUE(asked);
        // The prompt takes away the file of its notes once they are shown.
        if (!notes.isEmpty())
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return notesShown.taken("notes.html") || application.state() != QProcess::Running; },
                60'000));
        EXPECT_TRUE(QTest::qWaitFor([] { return QFile::exists(Platform::Folders::runtime() + "/quillmark"); },
                                    30'000));
        // Twice, so that what came before the first has been shown.
        for (int time = 0; time < 2; ++time)
            EXPECT_FALSE(scriptAnswer().isEmpty());
        EXPECT_EQ(application.state(), QProcess::Running);
        const qint64 peak = peakMemory(application.processId());
        application.kill();
        application.waitForFinished();
        QFile::remove(Platform::Folders::runtime() + "/quillmark"); // which it had no time to take away
        server.requests.clear();
        return peak;
    }

    bool served(const QString& prefix) const
    {
        return std::ranges::any_of(server.requests,
                                   [&](const auto& each) { return each.url.path().startsWith(prefix); });
    }

    Removals notesShown{Platform::Folders::temporary()};
    QByteArray feed = "<updates/>";
    QByteArray notes;
    TemporaryFolder folder;
    CPath library = folder / "Library.qmk";
    LoopbackHttpServer server{
        [this](const LoopbackHttpServer::Request& request) -> LoopbackHttpServer::Reply {
            if (request.url.path() == "/updates/7.0/QM7LinuxUpdates.xml")
                return {feed};
            if (request.url.path() == "/notes.html")
                return {notes, "200 OK\r\nContent-Type: text/html"};
            return {"", "404 Not Found"};
        }};
};

TEST_F(UpdateAtLaunch, NotesThatNameEndlessLocalFilesLoadNone)
{
    const qint64 idle = launch();
    ASSERT_GT(idle, 0);

    feed = "<updates><build version=\"*\"><name>Quillmark 9</name><updateTo>9.0</updateTo><type>zip</type>"
           "<url>/Quillmark.zip</url><webPage>/notes.html</webPage></build></updates>";
    notes = "<p>Faster sorting</p><img src=\"file:///dev/zero\"><img src=\"file:///dev/urandom\">"
            "<div style=\"background-image: url(file:///dev/zero)\">and more</div>";
    const qint64 offered = launch();
    constexpr qint64 kLeewayKb = 50 << 10;
    EXPECT_LT(offered, idle + kLeewayKb) << "idle " << idle << " kB";
}

} // namespace
