/*
 * Starts the real application in the background on a new library, tells it to quit through the
 * qmscript program, and checks that the answer comes no earlier than the end of the application.
 * The library is created in this process and closed again before the application is given its
 * path.
 */
#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "platform/Folders.h"
#include "services/IDatabaseService.h"
#include "support/TemporaryFolder.h"
#include "support/engine/TestEngine.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <gmock/gmock.h>

#include <fstream>

namespace {

// A crash or a nonzero exit code gives an empty answer, whatever the script had printed before it.
QByteArray qmscript(const QStringList& arguments)
{
    QProcess script;
    script.start(Platform::Folders::programs() + "/qmscript", arguments);
    script.closeWriteChannel();
    script.waitForFinished(120'000);
    return script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0
               ? script.readAllStandardOutput()
               : QByteArray();
}

// Gone, or ended and waiting for its parent to notice.
bool hasEnded(qint64 process)
{
    std::ifstream status("/proc/" + std::to_string(process) + "/stat");
    std::string pid, name, state;
    return !(status >> pid >> name >> state) || state == "Z" || state == "X";
}

} // namespace

TEST(ScriptedQuit, AnswersOnceTheApplicationHasEnded)
{
    BindTestEngine();
    const TemporaryFolder folder;
    const CPath library = folder / "Library.qmk";
    {
        CBasePtr<OVServices::IDatabase> database;
        ThrowOnError(GetDatabaseService()->CreateDatabase(library.utf8(), database));
        ThrowOnError(database->Close());
    }
    QProcess application;
    application.setStandardOutputFile(QProcess::nullDevice());
    application.start(Platform::Folders::programs() + "/quillmark", {"--background", library.qstring()});
    ASSERT_TRUE(application.waitForStarted());
    // Asked as soon as it listens, while it starts: it answers once it has gone, and one quit is enough.
    ASSERT_TRUE(
        QTest::qWaitFor([] { return QFile::exists(Platform::Folders::runtime() + "/quillmark"); }, 30'000));
    EXPECT_EQ(qmscript({"quit"}), "null\n");
    // Must come before waitForFinished, which waits for the end itself and would hide an answer
    // that came too early.
    EXPECT_TRUE(hasEnded(application.processId()));
    EXPECT_TRUE(application.waitForFinished());
    EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
    // With no application left to answer, a failed script and one that prints nothing both read as
    // empty here.
    EXPECT_EQ(qmscript({"documents"}), "");
}
