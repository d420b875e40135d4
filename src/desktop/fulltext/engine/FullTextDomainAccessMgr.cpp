/*
 * Decides who may fetch from a domain by means of one record per key in m_controlled, which names
 * the task and when it took and let go of the domain. ObtainAccess writes the record, RenewAccess
 * and ReleaseAccess change its times, and Refresh deletes it once a delay has run out. Until then
 * other tasks are refused, so Refresh has to be called regularly. An empty domain key means that
 * there is nothing to hold: taking, renewing and releasing then succeed without a record.
 */
#include "desktop/fulltext/engine/FullTextDomainAccessMgr.h"

#include "desktop/fulltext/scraper/LinkText.h"
#include "foundation/xml/CXmlWriter.h"

#include <chrono>

double CFullTextDomainAccessMgr::SystemClock()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void CFullTextDomainAccessMgr::Clear()
{
    m_controlled.clear();
    m_rules.Clear();
    m_blocked.clear();
}

bool CFullTextDomainAccessMgr::HostKeyMatchesDomain(const std::wstring& hostKey, const std::wstring& domain)
{
    const size_t at = hostKey.rfind(domain);
    // rfind finds an empty domain at the end of any host key, so that case needs its own test.
    if (at == std::wstring::npos || domain.empty())
        return false;
    return at == 0 || (hostKey[at - 1] == L'.' && at + domain.size() == hostKey.size());
}

std::wstring CFullTextDomainAccessMgr::MakeDomainKey(const std::wstring& hostKey) const
{
    for (const std::wstring& key : m_rules.knownKeys) {
        if (HostKeyMatchesDomain(hostKey, key))
            return key;
    }
    const size_t last = hostKey.rfind(L'.');
    if (last == std::wstring::npos || last == 0)
        return hostKey;
    const size_t before = hostKey.rfind(L'.', last - 1);
    return before == std::wstring::npos ? hostKey : hostKey.substr(before + 1);
}

bool CFullTextDomainAccessMgr::GetDomainAndHostKeys(const std::wstring& url, std::wstring& domainKey,
                                                    std::wstring& hostKey) const
{
    domainKey.clear();
    hostKey.clear();
    std::wstring host;
    if (!LinkText::GetHostFromUrl(url, host, false))
        return false;
    m_rules.MakeHostKey(host, hostKey);
    domainKey = MakeDomainKey(hostKey);
    return !domainKey.empty() && !hostKey.empty();
}

bool CFullTextDomainAccessMgr::IsUnrestrictedDomain(const std::wstring& hostKey) const
{
    return std::ranges::any_of(m_rules.unrestricted, [&](const std::wstring& domain) {
        return HostKeyMatchesDomain(hostKey, domain);
    });
}

void CFullTextDomainAccessMgr::GetDomainRules(const std::wstring& hostKey, const std::wstring& domainKey,
                                              std::wstring& ruleKey, QueryFrequency& frequency) const
{
    ruleKey = domainKey;
    frequency = m_rules.defaultFrequency;
    // The first rule in the list that matches wins, so the order of the restricted domains
    // matters. Without a match the domain key and the default frequency stand.
    for (const auto& rule : m_rules.restricted) {
        if (HostKeyMatchesDomain(hostKey, rule.domain)) {
            ruleKey = rule.domain;
            frequency = rule.frequency;
            return;
        }
    }
}

bool CFullTextDomainAccessMgr::CanObtainAccess(const std::wstring& url, long taskId, std::wstring& domainKey,
                                               std::wstring& hostKey, bool quiet)
{
    if (!GetDomainAndHostKeys(url, domainKey, hostKey))
        return true;
    if (IsUnrestrictedDomain(hostKey)) {
        domainKey.clear();
        return true;
    }
    const auto found = m_controlled.find(domainKey);
    if (found == m_controlled.end())
        return true;
    const ControlledAccessRec& record = found->second;
    // Only the task that let the domain go can get in while the record exists. With a sameTask
    // delay of 1, released at 100, it is refused at 100.5 and admitted at 101.5. A task that still
    // holds the domain is refused like the others.
    if (record.taskId == taskId && record.released != 0 &&
        now() - record.released > record.frequency.sameTask)
        return true;
    if (!quiet) {
        const double time = now();
        // Refusals are gathered by full address: the first sets both times, and later ones only
        // raise the count and move `last`.
        const auto [blocked, added] = m_blocked.try_emplace(url, BlockedAccessRec{domainKey, 1, time, time});
        if (!added) {
            ++blocked->second.times;
            blocked->second.last = time;
        }
    }
    domainKey.clear();
    return false;
}

bool CFullTextDomainAccessMgr::ObtainAccess(const std::wstring& url, long taskId, std::wstring& domainKey,
                                            bool quiet)
{
    std::wstring hostKey;
    if (!CanObtainAccess(url, taskId, domainKey, hostKey, quiet))
        return false;
    if (!domainKey.empty()) {
        std::wstring ruleKey;
        QueryFrequency frequency;
        GetDomainRules(hostKey, domainKey, ruleKey, frequency);
        // emplace leaves an existing entry as it is, so the task's earlier record must go first,
        // or its old release time would stay in force.
        m_controlled.erase(ruleKey);
        m_controlled.emplace(ruleKey, ControlledAccessRec{taskId, frequency, now()});
    }
    return true;
}

bool CFullTextDomainAccessMgr::FindAccess(const std::wstring& domainKey, long taskId) const
{
    const auto found = m_controlled.find(domainKey);
    return found != m_controlled.end() && found->second.taskId == taskId;
}

bool CFullTextDomainAccessMgr::RenewAccess(const std::wstring& domainKey, long taskId)
{
    // False tells a task that it has lost the domain, because Refresh opened it or another task
    // has it now.
    if (!FindAccess(domainKey, taskId))
        return domainKey.empty();
    m_controlled.at(domainKey).granted = now();
    return true;
}

bool CFullTextDomainAccessMgr::ReleaseAccess(std::wstring& domainKey, long taskId)
{
    bool result = domainKey.empty();
    if (FindAccess(domainKey, taskId)) {
        ControlledAccessRec& record = m_controlled.at(domainKey);
        // The record stays, as the delay after a release is counted from it. The caller's key is
        // emptied below, so releasing twice through the same variable does no harm.
        record.granted = record.released = now();
        result = true;
    }
    domainKey.clear();
    return result;
}

void CFullTextDomainAccessMgr::Refresh()
{
    const double time = now();
    // With generic 5 and overrideDelay 60, a domain released at 100 opens after 105. One that was
    // never released opens 60 seconds after it was taken or last renewed, so a stuck task can't
    // block it for good.
    std::erase_if(m_controlled, [&](const auto& entry) {
        const ControlledAccessRec& r = entry.second;
        return (r.released != 0 && time - r.released > r.frequency.generic) ||
               (r.granted != 0 && time - r.granted > r.frequency.overrideDelay);
    });
}

double CFullTextDomainAccessMgr::OpensIn(const std::wstring& url, long taskId) const
{
    std::wstring domainKey, hostKey;
    if (!GetDomainAndHostKeys(url, domainKey, hostKey) || IsUnrestrictedDomain(hostKey))
        return 0;
    const auto found = m_controlled.find(domainKey);
    if (found == m_controlled.end())
        return 0;
    // A domain opens to everyone once it is let go for long enough, or held for too long; to the task that
    // let it go, sooner.
    const ControlledAccessRec& r = found->second;
    // With overrideDelay 60, generic 5 and sameTask 1, a release at 100 gives 160, then 105, and
    // 101 for the task itself. At 100.5 that task is told 0.5 and the others 4.5.
    double opens = r.granted + r.frequency.overrideDelay;
    if (r.released != 0) {
        opens = std::min(opens, r.released + r.frequency.generic);
        if (r.taskId == taskId)
            opens = std::min(opens, r.released + r.frequency.sameTask);
    }
    // A delay may be over before Refresh has removed the record; the difference is then negative
    // and counts as 0.
    return std::max(0.0, opens - now());
}

void CFullTextDomainAccessMgr::GenerateLogStats(std::string& out)
{
    for (const auto& [url, record] : m_blocked) {
        CXmlWriter xml;
        xml.OpenElement("blocked-link");
        xml.AddAttribute("times-blocked", record.times);
        // Whole seconds between the first and the last refusal, cut off: 100.2 to 107.9 gives 7,
        // and a single refusal gives 0.
        xml.AddAttribute("total-ticks", static_cast<long>(record.last - record.first));
        xml.AddAttribute("domain", record.domainKey);
        xml.CloseElement(url);
        out += xml.GetOutput();
    }
    m_blocked.clear();
}
