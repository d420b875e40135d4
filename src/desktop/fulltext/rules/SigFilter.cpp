/*
 * Builds filters from rule elements and tests pages against them. Load makes an address filter, a
 * text filter or a compound, and calls itself for the parts of a compound. Tests enter through
 * IsMatch at every level, which turns the answer of DoIsMatch over for an excluding filter, so the
 * DoIsMatch bodies leave exclusion aside. Text filters draw on the page's allowance for searching
 * and find nothing once it is refused.
 */
#include "desktop/fulltext/rules/SigFilter.h"

#include "desktop/fulltext/rules/RuleParts.h"
#include "desktop/fulltext/scraper/FullTextScraper.h"
#include "desktop/fulltext/scraper/PageText.h"

#include <map>

std::unique_ptr<FFTSigFilter> FFTSigFilter::Load(const CElement& element)
{
    const std::wstring& type = element.attribute(L"type");
    const std::wstring& text = element.attribute(L"text");
    const bool exclude = element.attribute(L"exclude") == L"true";
    if (type == L"url")
        return std::make_unique<FFTUrlFilter>(text, FFTUrlFilter::TypeOf(element.attribute(L"where")),
                                              exclude);
    // The pattern is turned into bytes once, at loading, because the page is searched as bytes.
    if (type == L"content")
        return std::make_unique<FFTContentFilter>(Rules::To1252(text),
                                                  element.attribute(L"case-sensitive") == L"true", exclude);
    if (type != L"compound-or" && type != L"compound-and")
        return nullptr;
    auto compound = std::make_unique<FFTCompoundFilter>(type == L"compound-and", exclude);
    for (const CElement& sub : element.children(L"sub-filter")) {
        auto filter = Load(sub);
        // One part that doesn't load voids the whole compound; dropping it would change what the
        // rest means.
        if (!filter)
            return nullptr;
        compound->Append(std::move(filter));
    }
    // A compound without parts is refused: all_of over nothing is true, so an "and" would match
    // every page.
    return compound->empty() ? nullptr : std::move(compound);
}

FFTUrlFilter::Type FFTUrlFilter::TypeOf(std::wstring_view where)
{
    static const std::map<std::wstring, Type, std::less<>> types = {
        {L"exactHost", kExactHost},       {L"partialHost", kPartialHost},
        {L"partialPath", kPartialPath},   {L"exactPathStart", kExactPathStart},
        {L"exactPathEnd", kExactPathEnd}, {L"anywhere", kAnywhere}};
    const auto found = types.find(where);
    // An unknown word still gives a filter, of the type that finds nothing.
    return found == types.end() ? kNever : found->second;
}

bool FFTUrlFilter::DoIsMatch(const std::wstring& url, const PageText&, const DomainAccessRules& rules,
                             bool emptyMatches) const
{
    if (m_type == kNever)
        return false;
    if (m_pattern.empty())
        return emptyMatches;
    // Each narrower test below looks at a continuous piece of the address, and a host key is a
    // piece of the host, so a pattern missing from the whole can't pass any of them.
    if (url.find(m_pattern) == url.npos)
        return false;
    if (m_type == kAnywhere)
        return true;
    std::wstring host, path;
    if (!CFullTextScraper::SplitURL(url, host, path))
        return false;
    const std::wstring slashPath = L"/" + path;
    switch (m_type) {
    // The second test lets a host reached through a proxy count as the host itself.
    case kExactHost: return host == m_pattern || rules.IsHostKeyMatch(host, m_pattern);
    case kPartialHost: return (L"://" + host + L"/").find(m_pattern) != std::wstring::npos;
    case kPartialPath: return slashPath.find(m_pattern) != std::wstring::npos;
    case kExactPathStart: return slashPath.starts_with(m_pattern);
    case kExactPathEnd: return slashPath.ends_with(m_pattern);
    default: return false;
    }
}

bool FFTContentFilter::DoIsMatch(const std::wstring&, const PageText& page, const DomainAccessRules&,
                                 bool) const
{
    const std::string& searched = m_caseSensitive ? page.raw() : page.text();
    // The cost is asked for before the search; a refusal counts as text not found.
    return page.spend(searched.size()) && searched.find(m_pattern) != std::string::npos;
}

// The parts are held by unique_ptr and can't be copied, so each is cloned, which copies nested
// compounds to their full depth.
FFTCompoundFilter::FFTCompoundFilter(const FFTCompoundFilter& other)
    : FFTSigFilter(other.m_exclude), m_all(other.m_all)
{
    for (const auto& filter : other.m_filters) {
        if (filter)
            m_filters.push_back(filter->MakeClone());
    }
}

bool FFTCompoundFilter::DoIsMatch(const std::wstring& url, const PageText& page,
                                  const DomainAccessRules& rules, bool emptyMatches) const
{
    // Calls IsMatch and not DoIsMatch, so that each part's own exclusion counts. The evaluation
    // stops at the part that decides, and those after it spend nothing.
    const auto matches = [&](const auto& filter) { return filter->IsMatch(url, page, rules, emptyMatches); };
    return m_all ? std::ranges::all_of(m_filters, matches) : std::ranges::any_of(m_filters, matches);
}
