/*
 * Services the registered searches from one timer and gathers their logs into two texts and, if
 * the preference is set, a file. AddRemoteConnection starts the timer, each tick services the
 * searches and then drops those no longer running, and the timer stops once none is left. Write
 * takes in the logs and emits statusChanged for whoever shows them.
 */
#include "desktop/online/COnlineSearchMgr.h"

#include "desktop/online/CRemoteSearchController.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/CSystemPath.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/text/Utf8.h"
#include "platform/Folders.h"
#include "widgets/commands/CommandRouter.h"

#include <QDir>

namespace {

using Common::Preferences::strOnlineLogFile;

constexpr std::chrono::milliseconds kPollInterval{250};
constexpr std::size_t kLongestRecordsText = 30000;
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

void keepLastLines(std::wstring& text)
{
    if (text.size() <= kLongestRecordsText)
        return;
    // A text of 30,500 characters is cut at 500, then on to just past the next CR so that it
    // begins with a whole line. With no CR from there on, the cut stays at 500.
    const std::size_t start = text.size() - kLongestRecordsText;
    const std::size_t lineEnd = text.find(L'\r', start);
    text.erase(0, lineEnd == text.npos ? start : lineEnd + 1);
}

QString logFilePath()
{
    const QString path = QString::fromStdWString(strOnlineLogFile.value());
    // Only the tilde is dropped, so the slash after it still separates the home folder from the
    // rest.
    return path.startsWith("~/") ? QDir::homePath() + path.mid(1) : path;
}

} // namespace

COnlineSearchMgr::COnlineSearchMgr()
{
    m_timer.setInterval(kPollInterval);
    connect(&m_timer, &QTimer::timeout, this, &COnlineSearchMgr::ServiceRemoteConnections);
}

void COnlineSearchMgr::AddRemoteConnection(CRemoteSearchController& search)
{
    if (std::ranges::find(m_searches, &search, &QPointer<CRemoteSearchController>::data) == m_searches.end())
        m_searches.emplace_back(&search);
    if (!m_timer.isActive())
        m_timer.start();
}

void COnlineSearchMgr::ServiceRemoteConnections()
{
    // Long work that lets events through must find its library as it left it.
    if (CommandRouter::shared().isHeldBack())
        return;
    // Loops over a copy, because servicing a search can lead to AddRemoteConnection, and growing
    // m_searches would invalidate the iterators.
    for (const auto& search : std::vector(m_searches)) {
        if (search)
            RunReportingFailures([&] { search->ServiceConnection(); });
    }
    // A paused search is dropped too, and comes back through AddRemoteConnection when it is
    // resumed.
    std::erase_if(m_searches, [](const auto& search) { return !search || !search->IsRunning(); });
    if (m_searches.empty())
        m_timer.stop();
}

void COnlineSearchMgr::Write(const Quillmark::IRemoteDatabase::Log& log)
{
    if (log.status.empty() && log.records.empty())
        return;
    if (Common::Preferences::bUseLogFile)
        writeLogFile(log.status + log.records);
    m_status += Common::UTF8ToWide(log.status);
    m_records += Common::UTF8ToWide(log.records);
    keepLastLines(m_records);
    emit statusChanged();
}

const std::wstring& COnlineSearchMgr::GetStatus(StatusType type) const
{
    return type == StatusType::Records ? m_records : m_status;
}

void COnlineSearchMgr::writeLogFile(std::string_view text)
{
    // The path is compared at each write, so a changed preference takes effect with the next text.
    // An empty path leaves the file closed.
    if (const QString path = logFilePath(); path != m_logFile.fileName()) {
        m_logFile.close();
        m_logFile.setFileName(path);
        // What was searched for and found is the user's alone.
        if (!path.isEmpty() &&
            Platform::Folders::openLog(m_logFile, QIODevice::WriteOnly | QIODevice::Unbuffered))
            m_logFile.write(kByteOrderMark);
    }
    if (m_logFile.isOpen())
        m_logFile.write(text.data(), std::ssize(text));
}
