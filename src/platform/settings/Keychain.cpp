#include "platform/settings/Keychain.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace Platform::Keychain {
namespace {

constexpr char kService[] = "Quillmark";
constexpr const char* kSecretServices[] = {"org.freedesktop.secrets", "org.kde.kwalletd5"};

// What has been read or written in this process, by item name.
class KnownSecrets {
public:
    std::optional<QString> find(const QString& item)
    {
        const std::scoped_lock lock(m_mutex);
        return m_secrets[item];
    }

    void keep(const QString& item, std::optional<QString> secret)
    {
        const std::scoped_lock lock(m_mutex);
        m_secrets[item] = std::move(secret);
    }

private:
    std::mutex m_mutex;
    std::map<QString, std::optional<QString>> m_secrets;
} known;

QString itemName(const QString& server, const QString& account)
{
    return account + '@' + server;
}

bool hasSecretService()
{
    if (!QCoreApplication::instance())
        return false;
    static const bool found = [] {
        const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        const QStringList names =
            bus ? bus->registeredServiceNames().value() + bus->activatableServiceNames().value()
                : QStringList();
        return std::ranges::any_of(kSecretServices, [&](const char* name) { return names.contains(name); });
    }();
    return found;
}

// QtKeychain queues all jobs on one object, so they all run on one thread.
template <class Action>
void onMainThread(const Action& action)
{
    QCoreApplication* application = QCoreApplication::instance();
    const bool there = QThread::currentThread() == application->thread();
    QMetaObject::invokeMethod(application, action,
                              there ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
}

// Longer than a user takes to unlock the store when it asks. A store that hasn't answered by then, or whose
// question nobody has answered, counts as refusing.
constexpr std::chrono::milliseconds kLongestWait = std::chrono::minutes(2);
std::optional<std::chrono::milliseconds> g_longestWait; // Set by a LongestWait.

// The jobs given up on that haven't answered since. The store takes one job at a time, so that those after
// would only wait for them in turn: they are refused at once until it answers.
int g_unanswered = 0;

// The job deletes itself once it has answered, which may be after the wait has ended. `answered` reads
// the answer while the job is there.
QKeychain::Error run(QKeychain::Job* job, const QString& item, const std::function<void()>& answered = {})
{
    if (g_unanswered > 0) {
        delete job;
        return QKeychain::OtherError;
    }
    QEventLoop loop;
    job->setKey(item);
    // Connected before the job starts, and waited for only while it hasn't answered, so that an answer
    // that comes at once isn't lost. A job that answers after the wait finds the loop gone.
    std::optional<QKeychain::Error> error;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        error = job->error();
        if (answered)
            answered();
        loop.quit();
    });
    bool timedOut = false;
    QTimer::singleShot(g_longestWait.value_or(kLongestWait), &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    job->start();
    // Quitting the program ends the loop too, with the job unfinished.
    if (!error)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!error && timedOut) {
        ++g_unanswered;
        QObject::connect(job, &QKeychain::Job::finished, [] { --g_unanswered; });
    }
    return error.value_or(QKeychain::OtherError);
}

// No secret removes the item.
bool store(const QString& item, const std::optional<QString>& secret)
{
    QKeychain::Error error = QKeychain::NoBackendAvailable;
    if (hasSecretService()) {
        onMainThread([&] {
            if (secret) {
                auto* job = new QKeychain::WritePasswordJob(kService);
                job->setTextData(*secret);
                error = run(job, item);
            } else {
                error = run(new QKeychain::DeletePasswordJob(kService), item);
            }
        });
    }
    const bool accepted = error == QKeychain::NoError || error == QKeychain::NoBackendAvailable ||
                          (!secret && error == QKeychain::EntryNotFound);
    if (accepted || secret)
        known.keep(item, secret); // A refused password still serves until the program ends.
    return accepted;
}

} // namespace

std::optional<QString> read(const QString& server, const QString& account, bool* refused)
{
    const QString item = itemName(server, account);
    std::optional<QString> secret = known.find(item);
    if (refused)
        *refused = false;
    if (secret || !hasSecretService())
        return secret;
    onMainThread([&] {
        auto* job = new QKeychain::ReadPasswordJob(kService);
        QString password;
        const QKeychain::Error error = run(job, item, [&] { password = job->textData(); });
        if (error == QKeychain::NoError)
            known.keep(item, password);
        else if (refused)
            *refused = error != QKeychain::EntryNotFound;
    });
    return known.find(item);
}

LongestWait::LongestWait(std::chrono::milliseconds longest) : m_before(std::exchange(g_longestWait, longest))
{
}

LongestWait::~LongestWait()
{
    g_longestWait = m_before;
}

bool persists()
{
    return hasSecretService();
}

bool write(const QString& server, const QString& account, const QString& password)
{
    return store(itemName(server, account), password);
}

bool remove(const QString& server, const QString& account)
{
    return store(itemName(server, account), std::nullopt);
}

} // namespace Platform::Keychain
