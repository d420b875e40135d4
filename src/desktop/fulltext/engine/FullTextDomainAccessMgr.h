#pragma once

#include "desktop/fulltext/rules/RuleParts.h"

#include <functional>
#include <map>
#include <string>

// Keeps find full text polite: one record at a time may fetch from a domain, and after it lets go the domain
// stays closed for the delay that the rules give it. Attempts that had to wait are counted for the
// statistics.
class CFullTextDomainAccessMgr {
public:
    // Seconds, with a fraction; tests give a clock of their own.
    using Clock = std::function<double()>;
    static double SystemClock();

    explicit CFullTextDomainAccessMgr(Clock clock = SystemClock) : m_clock(std::move(clock)) {}

    void Clear();
    void SetRules(const DomainAccessRules& rules) { m_rules = rules; }

    // Whether the task may fetch the address now. `quiet` leaves no count of a refusal.
    bool CanObtainAccess(const std::wstring& url, long taskId, std::wstring& domainKey, std::wstring& hostKey,
                         bool quiet);
    // Takes the domain for the task; `domainKey` is what to renew and release it with.
    bool ObtainAccess(const std::wstring& url, long taskId, std::wstring& domainKey, bool quiet);
    bool RenewAccess(const std::wstring& domainKey, long taskId);
    bool ReleaseAccess(std::wstring& domainKey, long taskId);
    // Opens the domains whose delay has passed.
    void Refresh();
    // Seconds until the task may fetch the address, as the domain's delays go; 0 when it may now.
    double OpensIn(const std::wstring& url, long taskId) const;
    // The "blocked-link" elements since the last call.
    void GenerateLogStats(std::string& out);

    double now() const { return m_clock(); }

private:
    struct ControlledAccessRec {
        long taskId;
        QueryFrequency frequency;
        double granted;
        double released = 0;
    };
    struct BlockedAccessRec {
        std::wstring domainKey;
        long times = 1;
        double first, last;
    };

    bool GetDomainAndHostKeys(const std::wstring& url, std::wstring& domainKey, std::wstring& hostKey) const;
    std::wstring MakeDomainKey(const std::wstring& hostKey) const;
    static bool HostKeyMatchesDomain(const std::wstring& hostKey, const std::wstring& domain);
    bool IsUnrestrictedDomain(const std::wstring& hostKey) const;
    void GetDomainRules(const std::wstring& hostKey, const std::wstring& domainKey, std::wstring& ruleKey,
                        QueryFrequency& frequency) const;
    bool FindAccess(const std::wstring& domainKey, long taskId) const;

    Clock m_clock;
    std::map<std::wstring, ControlledAccessRec> m_controlled;
    DomainAccessRules m_rules;
    std::map<std::wstring, BlockedAccessRec> m_blocked;
};
