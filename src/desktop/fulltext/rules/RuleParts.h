#pragma once

#include "desktop/fulltext/rules/FullTextUrl.h"
#include "foundation/xml/CXMLTree.h"

#include <set>
#include <string>
#include <vector>

// The parts of the rules document that its sections share.

struct UrlQueryTemplate {
    std::wstring prefix, suffix, subqueryPrefix, subquerySuffix, connector;

    // Exactly one element at the path, with a prefix.
    bool Init(const CXMLTree& tree, std::wstring_view path);
    bool IsValid() const { return !prefix.empty(); }
};

// Seconds.
struct QueryFrequency {
    double generic = 0, sameTask = 0, overrideDelay = 0;

    bool Init(const Orvane::CAttributes& attributes);
    bool Init(const CXMLTree& tree, std::wstring_view path);
};

class DomainAccessRules {
public:
    struct AccessRule {
        std::wstring domain;
        QueryFrequency frequency;
    };

    bool Init(const CXMLTree& tree);
    void Clear();
    // The host without a proxy's prefix and suffix; true when one was taken off.
    bool MakeHostKey(std::wstring_view host, std::wstring& key) const;
    bool IsHostKeyMatch(std::wstring_view host, std::wstring_view key) const;

    std::set<std::wstring> excluded;     // Small letters.
    std::set<std::wstring> unrestricted; // Small letters.
    std::vector<AccessRule> restricted;
    QueryFrequency defaultFrequency;
    std::vector<std::wstring> knownKeys;
    std::vector<std::wstring> proxyPrefixes;
    std::vector<std::wstring> proxyTlds; // ".com." and so on.

private:
    bool InitRestrictedDomainRules(const CXMLTree& tree);
    void InitKnownDomainKeys();
};

// Small helpers of the rules and of those who read them.
namespace Rules {

// One host in small letters for each "host-filter" child of the first element at the path; never fails.
bool InitHostList(const CXMLTree& tree, std::wstring_view path, std::set<std::wstring>& set);
// The "text" of the elements at the path, by their "order": fails for an element without either, and for a
// repeated order.
bool InitOrderedStringList(const CXMLTree& tree, std::wstring_view path, std::vector<std::wstring>& out);
// Only A to Z.
void ToLower(std::wstring& text);
void ToLower(std::string& text);
std::wstring Lower(std::wstring text);
void StripTrailingSlash(std::wstring& text);
bool MatchesStringInSet(const std::wstring& text, const std::set<std::wstring>& set);
// Whether the text, in small letters, holds one of the members.
bool ContainsStringInSet(std::wstring text, const std::set<std::wstring>& set);
bool MakeQueryUrl(const std::wstring& prefix, const std::wstring& suffix, const std::wstring& value,
                  FullTextUrl& out);
// The prefix, the subqueries that aren't empty with the connector between them, and the suffix.
bool MakeQueryUrl(const UrlQueryTemplate& query, const std::vector<std::wstring>& subqueries,
                  FullTextUrl& out);
// The decimal number that begins a text, blanks and a sign allowed; 0 without digits.
long Number(const std::wstring& text);

// Rules texts meet page bytes as Windows-1252.
std::string To1252(std::wstring_view text);
std::wstring From1252(std::string_view bytes);

} // namespace Rules
