#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>

// Brings what the libraries' upkeep wrote into the desktop's index, as the system's search takes up the files
// that change: runs qmindex over a data folder, one run at a time, and once more for a folder that changed
// during its run. qmindex reads only the files that changed since it last looked.
class IndexRuns : public QObject {
public:
    IndexRuns();

    void request(const QString& dataFolder);

private:
    void startNext();

    QProcess m_process;
    QStringList m_due;
};
