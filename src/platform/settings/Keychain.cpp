#include "platform/settings/Keychain.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QThread>
#include <qt6keychain/keychain.h>

#include <map>
#include <mutex>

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

QKeychain::Error run(QKeychain::Job& job, const QString& item)
{
    QEventLoop loop;
    job.setAutoDelete(false);
    job.setKey(item);
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // Quitting the program ends the loop too, with the job unfinished.
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] { finished = true; });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished ? job.error() : QKeychain::OtherError;
}

// No secret removes the item.
bool store(const QString& item, const std::optional<QString>& secret)
{
    QKeychain::Error error = QKeychain::NoBackendAvailable;
    if (hasSecretService()) {
        onMainThread([&] {
            if (secret) {
                QKeychain::WritePasswordJob job(kService);
                job.setTextData(*secret);
                error = run(job, item);
            } else {
                QKeychain::DeletePasswordJob job(kService);
                error = run(job, item);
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

std::optional<QString> read(const QString& server, const QString& account)
{
    const QString item = itemName(server, account);
    std::optional<QString> secret = known.find(item);
    if (secret || !hasSecretService())
        return secret;
    onMainThread([&] {
        QKeychain::ReadPasswordJob job(kService);
        if (run(job, item) == QKeychain::NoError)
            known.keep(item, job.textData());
    });
    return known.find(item);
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
