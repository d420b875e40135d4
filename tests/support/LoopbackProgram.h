#pragma once

#include "support/TemporaryFolder.h"

#include <QProcess>
#include <QStringList>

#include <string>
#include <vector>

// A server of build/tools on 127.0.0.1, its data in a folder of its own. Each of them takes --port (0 for a
// free one), --data and --account, prints a line that ends in its port once it listens, and logs what it was
// asked in requests.log of its folder. It ends with the object, or with the process that started it.
class LoopbackProgram {
public:
    explicit LoopbackProgram(QString tool) : m_tool(std::move(tool)) {}
    ~LoopbackProgram() { stop(); }

    // With the account and any further arguments; throws when the program doesn't come up.
    void start(const QString& account, const QStringList& arguments = {}, int port = 0);
    void stop();

    int port() const { return m_port; }
    qint64 processId() const { return m_process.processId(); }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    const TemporaryFolder& folder() const { return m_folder; }
    // Asks it for a page, such as one that sets what its next answers do, and waits for the answer.
    void get(const std::string& path) const;
    // The lines of its log since the last call.
    std::vector<std::string> takeRequests() const;

private:
    QString m_tool;
    TemporaryFolder m_folder;
    QProcess m_process;
    int m_port = 0;
};
