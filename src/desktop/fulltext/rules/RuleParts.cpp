/*
 * Reads the parts of the rules document that its sections share (query templates, delays, host
 * lists, ordered texts and access rules for domains) and offers the small text and address helpers
 * built on them. DomainAccessRules::Init fills the host lists and the restricted domains first,
 * then derives the known keys from them, and last loads the proxy lists that MakeHostKey walks
 * when a host is compared. Lists with an "order" pass through a map, so they come out sorted
 * whatever their place in the document. A loader that returns false may leave its target partly
 * filled, so the values count only after true.
 */
#include "desktop/fulltext/rules/RuleParts.h"

#include <QByteArray>
#include <QStringDecoder>

#include <map>

namespace {

// One hour. Number's cutoff is computed from this as well, so a change here also changes which
// numbers can be read.
constexpr long kMaxDelayMs = 3'600'000;
constexpr double kMsPerSecond = 1000.0;

// A delay attribute in milliseconds, or nothing when it is missing, empty or out of range.
std::optional<double> Delay(const Orvane::CAttributes& attributes, std::wstring_view name)
{
    std::wstring text;
    if (!attributes.get(name, text) || text.empty())
        return std::nullopt;
    // "1500" comes out as 1.5 seconds and "3600000" as 3600; "3600001" and "-1" give nothing.
    const long value = Rules::Number(text);
    if (value < 0 || value > kMaxDelayMs)
        return std::nullopt;
    return value / kMsPerSecond;
}

} // namespace

namespace Rules {

std::string To1252(std::wstring_view text)
{
    // fromWCharArray reads wchar_t as UTF-16 or UCS-4 according to its size, so the same call
    // serves platforms with either.
    QStringEncoder encode("windows-1252");
    const QByteArray bytes =
        encode(QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size())));
    return bytes.toStdString();
}

std::wstring From1252(std::string_view bytes)
{
    QStringDecoder decode("windows-1252");
    return QString(decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())))).toStdWString();
}

// Goes once from left to right: blanks, at most one sign, then digits up to the first other
// character. " 12px" gives 12, "-3" gives -3 and "x3" gives 0, which the readers of "order" turn
// down because an order must be above 0.
long Number(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+'))
        negative = text[i++] == L'-';
    long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        if (value < kMaxDelayMs * 1000)
            value = value * 10 + (text[i] - L'0');
    }
    return negative ? -value : value;
}

} // namespace Rules

using namespace Rules;

// Starts from an empty template, so nothing of an earlier load survives a failure. Only the prefix
// is required; the other four attributes are taken as they are read.
bool UrlQueryTemplate::Init(const CXMLTree& tree, std::wstring_view path)
{
    *this = {};
    const CElementCollection found = tree.select(path);
    if (found.size() != 1)
        return false;
    const Orvane::CAttributes& a = found.front().attributes();
    prefix = a.value(L"prefix");
    suffix = a.value(L"suffix");
    subqueryPrefix = a.value(L"subquery-prefix");
    subquerySuffix = a.value(L"subquery-suffix");
    connector = a.value(L"subquery-connector");
    return IsValid();
}

// All three delays must be there and in range. They are read into locals and stored together, so a
// failure leaves three zeros and not a mixture.
bool QueryFrequency::Init(const Orvane::CAttributes& attributes)
{
    *this = {};
    const auto g = Delay(attributes, L"generic-query-delay");
    const auto s = Delay(attributes, L"same-task-query-delay");
    const auto o = Delay(attributes, L"query-delay-override");
    if (!g || !s || !o)
        return false;
    *this = {*g, *s, *o};
    return true;
}

// When no element stands at the path, the other overload isn't reached, and the delays keep the
// values they had.
bool QueryFrequency::Init(const CXMLTree& tree, std::wstring_view path)
{
    const CElement element = tree.first(path);
    return element && Init(element.attributes());
}

void DomainAccessRules::Clear()
{
    *this = {};
}

bool DomainAccessRules::Init(const CXMLTree& tree)
{
    // Needed for a second load: InitRestrictedDomainRules only appends to `restricted`.
    Clear();
    InitHostList(tree, L"fulltext-rules.domain-access.excluded-domains", excluded);
    InitHostList(tree, L"fulltext-rules.domain-access.unrestricted-domains", unrestricted);
    // The element that encloses the restricted domains carries the default delays itself; each
    // rule inside it carries its own.
    if (!defaultFrequency.Init(tree, L"fulltext-rules.domain-access.restricted-domains") ||
        !InitRestrictedDomainRules(tree))
        return false;
    // Has to follow the loading of all three domain lists, since the keys are copies of their
    // members.
    InitKnownDomainKeys();
    if (!InitOrderedStringList(tree, L"fulltext-rules.domain-access.proxy-tags.proxy-prefixes.proxy-prefix",
                               proxyPrefixes) ||
        !InitOrderedStringList(tree, L"fulltext-rules.domain-access.proxy-tags.proxy-tlds.proxy-tld",
                               proxyTlds))
        return false;
    for (std::wstring& tld : proxyTlds)
        tld = L"." + tld + L".";
    return true;
}

bool DomainAccessRules::InitRestrictedDomainRules(const CXMLTree& tree)
{
    // Keyed by order, so rules written as 5, 1, 3 are kept as 1, 3, 5.
    std::map<long, AccessRule> rules;
    for (const CElement& element :
         tree.select(L"fulltext-rules.domain-access.restricted-domains.domain-access-rule")) {
        const long order = Number(element.attribute(L"order"));
        AccessRule rule{element.attribute(L"domain"), {}};
        // One bad rule fails the whole load: an order below 1, no domain, a delay that doesn't
        // read, or an order already taken, for which emplace reports false.
        if (order <= 0 || rule.domain.empty() || !rule.frequency.Init(element.attributes()) ||
            !rules.emplace(order, rule).second)
            return false;
    }
    for (auto& [order, rule] : rules)
        restricted.push_back(rule);
    return true;
}

// The keys stand in a fixed sequence: restricted domains by their order, then the unrestricted,
// then the excluded without a trailing slash.
void DomainAccessRules::InitKnownDomainKeys()
{
    knownKeys.clear();
    for (const AccessRule& rule : restricted)
        knownKeys.push_back(rule.domain);
    knownKeys.insert(knownKeys.end(), unrestricted.begin(), unrestricted.end());
    // Taken by value, because the slash is removed from the copy while the member of `excluded`
    // keeps it.
    for (std::wstring domain : excluded) {
        StripTrailingSlash(domain);
        knownKeys.push_back(domain);
    }
}

bool DomainAccessRules::MakeHostKey(std::wstring_view host, std::wstring& key) const
{
    // Set before anything is tested, so the key is usable also when the result is false; it is
    // then the host unchanged.
    key = host;
    bool removed = false;
    // At most one prefix is taken off, the first in list order that fits, so a longer prefix must
    // come before a shorter one that begins it.
    for (const std::wstring& prefix : proxyPrefixes) {
        if (key.starts_with(prefix)) {
            key.erase(0, prefix.size());
            removed = true;
            break;
        }
    }
    for (const std::wstring& tld : proxyTlds) {
        const size_t at = key.rfind(tld);
        if (at != std::wstring::npos && at > 0) {
            key.erase(at + tld.size() - 1);
            return true;
        }
    }
    return removed;
}

bool DomainAccessRules::IsHostKeyMatch(std::wstring_view host, std::wstring_view key) const
{
    std::wstring made;
    // The result is of no interest here, as `made` is filled either way. The comparison is exact,
    // so host and key must agree in their capitals.
    MakeHostKey(host, made);
    return !made.empty() && made == key;
}

namespace Rules {

bool InitHostList(const CXMLTree& tree, std::wstring_view path, std::set<std::wstring>& set)
{
    set.clear();
    // Filters without a text are passed over, and hosts that differ only in capitals become one
    // member.
    for (const CElement& filter : tree.first(path).children(L"host-filter")) {
        if (std::wstring text = filter.attribute(L"text"); !text.empty())
            set.insert(Lower(text));
    }
    return true;
}

// `out` is filled only after every element has passed, so it is empty after a failure. No elements
// at all is a success with an empty list.
bool InitOrderedStringList(const CXMLTree& tree, std::wstring_view path, std::vector<std::wstring>& out)
{
    out.clear();
    std::map<long, std::wstring> ordered;
    for (const CElement& element : tree.select(path)) {
        const long order = Number(element.attribute(L"order"));
        const std::wstring& text = element.attribute(L"text");
        if (order <= 0 || text.empty() || !ordered.emplace(order, text).second)
            return false;
    }
    for (auto& [order, text] : ordered)
        out.push_back(text);
    return true;
}

void ToLower(std::wstring& text)
{
    // One character replaces one character, so positions found in the lowered text hold in the
    // original too.
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
}

void ToLower(std::string& text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
}

std::wstring Lower(std::wstring text)
{
    ToLower(text);
    return text;
}

// Takes off one slash at most: "a.org//" becomes "a.org/".
void StripTrailingSlash(std::wstring& text)
{
    if (text.ends_with(L'/'))
        text.pop_back();
}

bool MatchesStringInSet(const std::wstring& text, const std::set<std::wstring>& set)
{
    return set.contains(text);
}

// Only the text is lowered, so the members must already be in small letters. An empty set matches
// nothing.
bool ContainsStringInSet(std::wstring text, const std::set<std::wstring>& set)
{
    ToLower(text);
    return std::ranges::any_of(set,
                               [&](const std::wstring& member) { return text.find(member) != text.npos; });
}

bool MakeQueryUrl(const std::wstring& prefix, const std::wstring& suffix, const std::wstring& value,
                  FullTextUrl& out)
{
    // Cleared before the test, so a failure doesn't leave an earlier address in `out`.
    out.Clear();
    if (value.empty())
        return false;
    out.m_strUrl = out.m_strSourceUrl = prefix + value + suffix;
    return true;
}

// With prefix "p?", connector "&", suffix "#" and the subqueries "a", "", "b", the address is
// "p?a&b#". The template's own subquery prefix and suffix aren't added here.
bool MakeQueryUrl(const UrlQueryTemplate& query, const std::vector<std::wstring>& subqueries,
                  FullTextUrl& out)
{
    out.Clear();
    if (subqueries.empty())
        return false;
    std::wstring url = query.prefix;
    bool first = true;
    for (const std::wstring& subquery : subqueries) {
        if (subquery.empty())
            continue;
        if (!first)
            url += query.connector;
        url += subquery;
        // Lowered only after a subquery was written, so empty ones at the front don't bring in a
        // connector.
        first = false;
    }
    url += query.suffix;
    if (url.empty())
        return false;
    out.m_strUrl = out.m_strSourceUrl = url;
    return true;
}

} // namespace Rules
