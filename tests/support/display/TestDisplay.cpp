#include "support/display/TestDisplay.h"

#include <QRandomGenerator>

#include <stdexcept>

TestDisplay::TestDisplay()
{
    // Far above the numbers that people give their displays by hand.
    const int first = 2000 + static_cast<int>(QRandomGenerator::global()->bounded(40000));
    for (int number = first; number < first + 50; ++number) {
        // Once it answers, the server writes the number to the descriptor. Without -noreset it starts
        // afresh whenever its last program goes, and refuses the next one meanwhile.
        m_server.start("Xvfb", {":" + QString::number(number), "-displayfd", "1", "-nolisten", "tcp",
                                "-noreset", "-screen", "0", "320x200x24"});
        while (m_server.state() != QProcess::NotRunning && !m_server.canReadLine())
            m_server.waitForReadyRead(10'000);
        if (m_server.canReadLine()) {
            m_name = ":" + m_server.readLine().trimmed().toStdString();
            return;
        }
        m_server.waitForFinished();
    }
    throw std::runtime_error("No X server came up: " + m_server.readAllStandardError().toStdString());
}

TestDisplay::~TestDisplay()
{
    m_server.terminate();
    m_server.waitForFinished();
}
