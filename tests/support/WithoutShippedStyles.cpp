/*
 * Builds a small installation under root from a copy of the running program and links to its
 * modules and resources, leaving out the entry "Styles", then runs the copy as a child process and
 * judges it by its exit code and output.
 */
#include "support/WithoutShippedStyles.h"

#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

void RunWithoutShippedStyles(const QString& root, const QString& filter)
{
    const QString program = root + "/bin/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    ASSERT_TRUE(QDir().mkpath(root + "/bin") && QDir().mkpath(root + "/lib") &&
                QDir().mkpath(root + "/share/quillmark") && QDir().mkpath(root + "/My Styles"));
    // Neither copy nor link replaces an existing file, so a root serves for one call.
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
    ASSERT_TRUE(QFile::link(Platform::Folders::modules(), root + "/lib/quillmark"));
    const QDir shipped(Platform::Folders::resources());
    for (const QString& name : shipped.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (name != "Styles")
            ASSERT_TRUE(QFile::link(shipped.filePath(name), root + "/share/quillmark/" + name));
    }

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QM_USER_STYLES", root + "/My Styles");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, {"--gtest_filter=" + filter});
    ASSERT_TRUE(child.waitForFinished(240'000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // gtest also exits with 0 when the filter matches nothing or the test skips itself; the count
    // of one passed test rules that out.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
