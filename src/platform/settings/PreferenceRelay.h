#pragma once

#include "platform/events/Event.h"
#include "platform/settings/PreferenceDomain.h"

#include <functional>
#include <memory>

class QProcess;

namespace Platform {

class EventConnection;

// Keeps the preference domains in the relay program (qmprefsrelay), which it starts when none answers,
// again after one has gone or stopped answering, and ends when it goes itself. Main thread only.
class PreferenceRelay : public PreferenceStorage {
public:
    // Told true once a call has waited a second, and false when it ends, so that the user sees the wait.
    using ShowWaiting = std::function<void(bool waiting)>;

    explicit PreferenceRelay(QString program, ShowWaiting showWaiting = {});
    ~PreferenceRelay() override;

    std::optional<QByteArray> read(const QString& domain) override;
    bool write(const QString& domain, const QVariantMap& changes) override;
    // The relay's process, when one answers.
    qint64 relayProcess();

private:
    EventReply call(const Event& event);
    std::shared_ptr<EventConnection> connect();
    std::shared_ptr<EventConnection> launch();
    void endStalled(EventConnection& connection);

    QString m_program;
    ShowWaiting m_showWaiting;
    std::unique_ptr<QProcess> m_process;
    qint64 m_ended = 0; // A stalled relay that another program started, ended here.
};

} // namespace Platform
