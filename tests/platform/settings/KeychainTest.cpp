#include "platform/settings/Keychain.h"
#include "support/TemporaryFolder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A secret service whose one item is locked, and whose question to unlock it nobody answers: the prompt is
// shown and never completes, as when the user walks away from it or the service hangs after asking.
class UnansweredSecrets : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        calls.append(message.member());
        const QString member = message.member();
        QDBusMessage reply = message.createReply();
        if (member == "GetAll") {
            reply << QVariant::fromValue(QVariantMap());
        } else if (member == "OpenSession" && message.arguments().value(0) != "plain") {
            reply = message.createErrorReply(QDBusError::NotSupported, member);
        } else if (member == "OpenSession") {
            reply << QVariant::fromValue(QDBusVariant(QString()))
                  << QVariant::fromValue(QDBusObjectPath("/org/freedesktop/secrets/session/1"));
        } else if (member == "SearchItems") {
            reply << QVariant::fromValue(QList<QDBusObjectPath>())
                  << QVariant::fromValue(QList<QDBusObjectPath>{
                         QDBusObjectPath("/org/freedesktop/secrets/collection/login/1")});
        } else if (member == "Unlock") {
            reply << QVariant::fromValue(QList<QDBusObjectPath>())
                  << QVariant::fromValue(QDBusObjectPath("/org/freedesktop/secrets/prompt/1"));
        } else if (member != "Prompt") {
            reply = message.createErrorReply(QDBusError::UnknownMethod, member);
        }
        connection.send(reply);
        return true;
    }
    QStringList calls;
};

// A session bus of the test's own, on which the service is the only one that keeps secrets. It ends only
// after the test's process has: the secret library's link to it ends the process when the bus goes.
class Keychain : public testing::Test {
protected:
    void SetUp() override
    {
        const QString config = folder.path().qstring() + "/bus.conf";
        const QString socket = folder.path().qstring() + "/bus";
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QString("<busconfig><type>session</type><listen>unix:path=%1</listen>"
                           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                       .arg(socket)
                       .toUtf8());
        file.close();
        ASSERT_TRUE(QProcess::startDetached(
            "sh", {"-c",
                   "dbus-daemon --config-file=\"$1\" --nofork & bus=$!; "
                   "while kill -0 \"$2\" 2>/dev/null; do sleep 0.2; done; kill $bus",
                   "bus", config, QString::number(QCoreApplication::applicationPid())}));
        QDeadlineTimer deadline(10'000);
        while (!QFileInfo(socket).exists() && !deadline.hasExpired())
            QThread::msleep(10);
        qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).toUtf8());
        QDBusConnection connection = QDBusConnection::sessionBus();
        ASSERT_TRUE(connection.isConnected());
        ASSERT_TRUE(connection.registerVirtualObject("/", &secrets, QDBusConnection::SubPath));
        ASSERT_TRUE(connection.registerService("org.freedesktop.secrets"));
    }

    const TemporaryFolder folder;
    UnansweredSecrets secrets;
};

// The wait for the answer had no end, and the window took no input meanwhile.
TEST_F(Keychain, AServiceThatNeverAnswersIsGivenUpOnAndRefusesUntilItDoes)
{
    ASSERT_TRUE(Platform::Keychain::persists());
    const Platform::Keychain::LongestWait bound(std::chrono::seconds(1));
    // Told from a password that isn't kept, which the caller would ask the user for.
    bool refused = false;
    EXPECT_FALSE(Platform::Keychain::read("example.invalid", "reader", &refused));
    EXPECT_TRUE(refused);
    EXPECT_EQ(secrets.calls.count("Prompt"), 1);

    // The service takes one call at a time, so the next ones would wait for the first in turn.
    const qsizetype calls = secrets.calls.size();
    refused = false;
    EXPECT_FALSE(Platform::Keychain::read("example.invalid", "reader", &refused));
    EXPECT_TRUE(refused);
    EXPECT_FALSE(Platform::Keychain::write("example.invalid", "reader", "secret"));
    EXPECT_EQ(secrets.calls.size(), calls);
}

} // namespace
