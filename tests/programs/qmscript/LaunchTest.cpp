#include "foundation/failure/StatusError.h"
#include "foundation/files/CDir.h"
#include "gateway/Accessors.h"
#include "platform/Folders.h"
#include "services/IDatabaseService.h"
#include "support/TemporaryFolder.h"
#include "support/engine/TestEngine.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <gmock/gmock.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray output, error;
};

// One that waits for the application longer than a few seconds is taken for one that would wait for ever.
Outcome qmscript(const QStringList& arguments)
{
    QProcess script;
    script.start(Platform::Folders::programs() + "/qmscript", arguments);
    script.closeWriteChannel();
    if (!script.waitForFinished(10'000)) {
        script.kill();
        script.waitForFinished();
        return {};
    }
    return {script.exitCode(), script.readAllStandardOutput(), script.readAllStandardError()};
}

} // namespace

// What launch asks, as whether to open a library whose data folder has gone, waits for someone to answer it.
TEST(ScriptDuringLaunch, IsToldThatTheApplicationAsksAndAQuitDeclinesTheQuestion)
{
    BindTestEngine();
    const TemporaryFolder folder;
    const CPath library = folder / "Library.qmk";
    {
        CBasePtr<OVServices::IDatabase> database;
        ThrowOnError(GetDatabaseService()->CreateDatabase(library.utf8(), database));
        ThrowOnError(database->Close());
    }
    ASSERT_TRUE(CDir::remove(folder / "Library.Data"));
    QProcess application;
    application.setStandardOutputFile(QProcess::nullDevice());
    application.start(Platform::Folders::programs() + "/quillmark", {"--background", library.qstring()});
    ASSERT_TRUE(application.waitForStarted());
    ASSERT_TRUE(
        QTest::qWaitFor([] { return QFile::exists(Platform::Folders::runtime() + "/quillmark"); }, 30'000));

    const Outcome documents = qmscript({"documents"});
    EXPECT_EQ(documents.exitCode, 1);
    EXPECT_EQ(documents.error, "qmscript: Quillmark is waiting for an answer in one of its windows.\n");
    EXPECT_EQ(qmscript({"quit"}).output, "null\n");
    EXPECT_TRUE(application.waitForFinished(30'000));
}
