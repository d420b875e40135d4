/*
 * Caches both the connection to the word processor and the answer to whether it has the add-in, so
 * that commands can ask often at little cost. IsINKWRunning takes the connection from
 * WordProcessorWatch, marks it as having the add-in and queues ping, which later corrects the mark
 * and makes the commands ask again. SendAE2Addin goes past the watch and connects for itself.
 */
#include "desktop/shell/addin/AddinEvents.h"

#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "widgets/commands/CommandRouter.h"

#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QPointer>

using namespace Platform;

namespace {

constexpr std::chrono::milliseconds kPingTimeout{333};

constexpr const char* kHasAddinProperty = "hasAddin";

void ping(EventConnection& link)
{
    // The timer passes a bare reference, so this holds the connection until the call and the lines
    // after it are done.
    const auto keptAlive = link.shared_from_this();
    const EventReply reply = link.call({kAddinEventClass, FourCC(AddinEvent::Ping), {}}, kPingTimeout);
    // A timeout means that the program is there but busy, so it goes on counting as having the
    // add-in. Another reply without a result counts as a no.
    const bool busy = reply.error == EventError::TimedOut;
    link.setProperty(kHasAddinProperty, busy || !reply.value[kResult].isNull());
    CommandRouter::shared().invalidate();
}

// Commands ask for their state after every keystroke, so the word processor is looked for only when it may
// have come since it was last missed: when a socket comes or goes in the programs' folder, or the user comes
// back to the application. Its going closes the link.
class WordProcessorWatch : public QObject {
public:
    static WordProcessorWatch& shared()
    {
        static QPointer<WordProcessorWatch> watch;
        if (!watch)
            watch = new WordProcessorWatch;
        return *watch;
    }

    std::shared_ptr<EventConnection> link()
    {
        if (auto held = m_link.lock(); held && held->isOpen())
            return held;
        if (!m_mayHaveCome)
            return nullptr;
        // Cleared before the search, so that a failed one isn't repeated until mayHaveChanged sets
        // it again.
        m_mayHaveCome = false;
        auto found = WordProcessorLink();
        if (found)
            connect(found.get(), &EventConnection::closed, this, &WordProcessorWatch::mayHaveChanged);
        m_link = found;
        return found;
    }

private:
    WordProcessorWatch() : QObject(QCoreApplication::instance())
    {
        if (const QString folder = Folders::runtime(); !folder.isEmpty())
            m_folder.addPath(folder);
        connect(&m_folder, &QFileSystemWatcher::directoryChanged, this, &WordProcessorWatch::mayHaveChanged);
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                mayHaveChanged();
        });
    }

    void mayHaveChanged()
    {
        m_mayHaveCome = true;
        CommandRouter::shared().invalidate();
    }

    QFileSystemWatcher m_folder;
    std::weak_ptr<EventConnection> m_link;
    bool m_mayHaveCome = true;
};

} // namespace

std::shared_ptr<EventConnection> WordProcessorLink()
{
    return EventEndpoint::shared().connectTo(kWordProcessorProgram);
}

bool IsINKWRunning()
{
    const auto link = WordProcessorWatch::shared().link();
    if (!link)
        return false;
    if (!link->property(kHasAddinProperty).isValid()) {
        // Set before the ping is queued, so that later calls find it valid and queue no second
        // one. With the connection as the timer's context, nothing runs if it is destroyed first.
        link->setProperty(kHasAddinProperty, true);
        QTimer::singleShot(0, link.get(), [link = link.get()] { ping(*link); });
    }
    return link->property(kHasAddinProperty).toBool();
}

void SendAE2Addin(AddinEvent event)
{
    if (const auto link = WordProcessorLink())
        link->post({kAddinEventClass, static_cast<FourCC>(event), {}});
}
