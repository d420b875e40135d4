// Reads and writes the user's preference domains for an add-in whose build keeps none in its host's
// process. The add-in starts it, and ends it when it goes; it also ends with the process that started it.

#include "platform/TerminationSignal.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/ProgramEvents.h"
#include "platform/settings/PreferenceDomain.h"
#include "platform/settings/PropertyList.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <csignal>
#include <sys/prctl.h>

using namespace std::chrono_literals;

using namespace Platform;

namespace {

// Only a domain of the user's configuration folder: a name, not a path.
PreferenceDomain& domainOf(const Event& event)
{
    // Anchored at the very end: "$" would also match before a final line break.
    static const QRegularExpression kName(
        QRegularExpression::anchoredPattern("[A-Za-z0-9_-][A-Za-z0-9._-]*"));
    const QString name = QString::fromStdString(event.parameters[kDirectParameter].valueOr(std::string()));
    if (!kName.match(name).hasMatch())
        throw std::invalid_argument("That is not the name of a preference domain.");
    return PreferenceDomain::named(name);
}

EventReply readDomain(const Event& event, EventConnection&)
{
    PreferenceDomain& domain = domainOf(event);
    domain.synchronize();
    EventValue reply;
    reply.set(kResult, EventValue::Bytes{PropertyList::Write(domain.values()).toStdString()});
    return {reply};
}

EventReply writeDomain(const Event& event, EventConnection&)
{
    PreferenceDomain& domain = domainOf(event);
    const auto* bytes = event.parameters[kChangedValues].get<EventValue::Bytes>();
    QVariantMap changes =
        bytes ? PropertyList::Read(QByteArray::fromStdString(bytes->data)).toMap() : QVariantMap();
    if (const auto* removed = event.parameters[kRemovedKeys].get<EventValue::List>()) {
        for (const EventValue& key : *removed)
            changes.insert(QString::fromStdString(key.valueOr(std::string())), QVariant());
    }
    EventValue reply;
    reply.set(kResult, domain.setValues(changes));
    return {reply};
}

} // namespace

int main(int argc, char** argv)
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const QCoreApplication application(argc, argv);
    EventEndpoint& endpoint = EventEndpoint::shared();
    // Another relay of this user serves already.
    if (!endpoint.listen(kPreferencesRelayProgram))
        return EXIT_FAILURE;
    endpoint.setHandler(kPreferencesEventClass, kReadPreferences, readDomain);
    endpoint.setHandler(kPreferencesEventClass, kWritePreferences, writeDomain);
    const TerminationSignal termination([] { QCoreApplication::quit(); }, 5s);
    return QCoreApplication::exec();
}
