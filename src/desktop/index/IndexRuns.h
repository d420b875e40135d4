#pragma once

#include <QObject>
#include <QStringList>

#include <sys/types.h>

#include <mutex>
#include <thread>

// Brings what the libraries' upkeep wrote into the desktop's index, as the system's search takes up the files
// that change: runs qmindex over a data folder, one run at a time, and once more for a folder that changed
// during its run. qmindex reads only the files that changed since it last looked.
class IndexRuns : public QObject {
public:
    IndexRuns() = default;
    // A run still going is ended.
    ~IndexRuns() override;

    void request(const QString& dataFolder);

private:
    void startNext();
    void ended();

    QStringList m_due;
    bool m_running = false;
    std::mutex m_mutex;
    pid_t m_process = 0;    // While the run's process goes on; by m_mutex.
    bool m_ending = false;  // Once no run may start; by m_mutex.
    std::jthread m_waiting; // Starts the run and waits for it to end.
};
