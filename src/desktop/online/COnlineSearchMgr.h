#pragma once

#include "services/IRemoteDatabase.h"

#include <QFile>
#include <QPointer>
#include <QTimer>

class CRemoteSearchController;

// Polls the retrievals of all libraries, and collects what their connections have to say for the status
// window and the log file.
class COnlineSearchMgr : public QObject {
    Q_OBJECT

public:
    enum class StatusType { Records, Connection };

    COnlineSearchMgr();

    // It is polled until it has nothing pending.
    void AddRemoteConnection(CRemoteSearchController& search);
    void Write(const Quillmark::IRemoteDatabase::Log& log);
    // Lines end in CR. Only the last records are kept.
    const std::wstring& GetStatus(StatusType type) const;

signals:
    void statusChanged();

private:
    void ServiceRemoteConnections();
    void writeLogFile(std::string_view text);

    std::vector<QPointer<CRemoteSearchController>> m_searches;
    QTimer m_timer;
    std::wstring m_records, m_status;
    QFile m_logFile;
};
