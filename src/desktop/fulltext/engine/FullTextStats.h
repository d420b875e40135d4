#pragma once

#include "desktop/fulltext/engine/FFTSessionSettings.h"

#include <ctime>
#include <string>

// The statistics of a run: the records' elements, then, when the run ends, the "fft-session-stats" document
// with the settings, the signatures' and the domains' figures.
class CFullTextStats {
public:
    virtual ~CFullTextStats() = default;

    // The release and its build, as "7.1.2 (build 7120)".
    static const char* Release();

    void OpenSession();
    bool IsSessionOpen() const { return m_sessionStart != 0; }
    void AppendRecordStats(const std::string& text);
    // Empty when no session is open.
    std::string CloseSession(const CFFTSessionSettings& settings, const std::string& signatures,
                             const std::string& families, const std::string& domains);

private:
    std::time_t m_sessionStart = 0;
    std::string m_records;
};
