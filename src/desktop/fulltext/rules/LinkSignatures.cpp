/*
 * Turns the signature elements of the rules into LinkSignature objects, which pick links out of
 * pages. LinkSignatures::Init loads them and sorts them by order. MatchesFilter tells whether a
 * signature is meant for a page; Apply then scrapes by the signature's kind and passes the links
 * through ApplyScrapedLinks to the collector, as PDFs or as further pages. The count that Apply
 * gives out is of links scraped, whatever the collector did with them. GenerateLogStats writes the
 * numbers kept in each signature's stats and sets them back to zero.
 */
#include "desktop/fulltext/rules/LinkSignatures.h"

#include "desktop/fulltext/rules/RuleParts.h"
#include "desktop/fulltext/scraper/FullTextScraper.h"
#include "desktop/fulltext/scraper/LinkText.h"
#include "foundation/xml/CXmlWriter.h"

#include <map>

using namespace Rules;

namespace {

// The type attribute of a scraping-rule, as the rules spell it. A type that isn't listed makes
// Load drop the signature.
const std::map<std::wstring, LinkSignature::Kind, std::less<>> kKinds = {
    {L"element-attribute", LinkSignature::kElementAttribute},
    {L"element-attribute-urlarg", LinkSignature::kElementAttributeUrlarg},
    {L"element-prefixed-attribute", LinkSignature::kElementPrefixedAttribute},
    {L"element-delimited-attribute", LinkSignature::kElementDelimitedAttribute},
    {L"single-delimited", LinkSignature::kSingleDelimited},
    {L"multiple-delimited", LinkSignature::kMultipleDelimited},
    {L"subelement-subattribute", LinkSignature::kSubelementSubattribute},
    {L"form", LinkSignature::kForm},
};

// A missing attribute reads as empty and means the same as "continue". Any unknown word becomes
// kOther rather than an error.
LinkSignature::SessionEnd SessionEndOf(const std::wstring& text)
{
    if (text.empty() || text == L"continue")
        return LinkSignature::kContinue;
    if (text == L"on-got-links")
        return LinkSignature::kOnGotLinks;
    if (text == L"on-got-retry")
        return LinkSignature::kOnGotRetry;
    return LinkSignature::kOther;
}

// Takes the direct children of one type and passes over the others, so that one element can hold
// tags of several types. Only the exact word "true" makes a tag an exclusion.
std::vector<LinkSignatureTag> LoadTags(const CElement& element, std::wstring_view type)
{
    std::vector<LinkSignatureTag> tags;
    for (const CElement& tag : element.children(L"scraping-rule-tag")) {
        if (tag.attribute(L"type") == type)
            tags.push_back({To1252(tag.attribute(L"text")), tag.attribute(L"exclude") == L"true"});
    }
    return tags;
}

// Calls itself for each container tag, whose own children are again attribute tags and containers.
// The result is a tree as deep as the nesting in the rules.
LinkRuleTags LoadRuleTags(const CElement& element)
{
    LinkRuleTags tags{LoadTags(element, L"attribute"), {}};
    for (const CElement& tag : element.children(L"scraping-rule-tag")) {
        if (tag.attribute(L"type") == L"container-tag")
            tags.containers.push_back(
                {To1252(tag.attribute(L"text")), LoadRuleTags(tag), tag.attribute(L"exclude") == L"true"});
    }
    return tags;
}

// Takes a copy, so that the caller's text keeps its case. Only text from the page is lowered, so a
// delimiter from the rules matches when it is written in lower case.
std::string Lowered(std::string text)
{
    ToLower(text);
    return text;
}

} // namespace

// Builds one signature, or gives null when the element lacks something that its kind needs, so
// that Apply can rely on a filter and a known kind. The order is written only on success.
std::unique_ptr<LinkSignature> LinkSignature::Load(const CElement& element, long& order)
{
    auto signature = std::make_unique<LinkSignature>();
    const long own = Number(element.attribute(L"order"));
    const std::wstring& id = element.attribute(L"id");
    // Without an id of its own, a signature goes by its order.
    signature->m_id = static_cast<int>(id.empty() ? own : Number(id));
    signature->m_name = element.attribute(L"name");
    Properties& p = signature->m_properties;
    const std::wstring& type = element.attribute(L"type");
    if (own <= 0 || (type != L"pdf" && type != L"html"))
        return nullptr;
    p.contentType = type == L"pdf" ? kPdf : kHtml;
    p.abstractRole = element.attribute(L"role") == L"abstract";
    p.linkableAbstract = element.attribute(L"linkable-abstract") == L"true";
    p.autoRetry = element.attribute(L"auto-retry-url") == L"true";
    p.sessionEnd = SessionEndOf(element.attribute(L"session-end-type"));
    // On unless the rules say "false", unlike the flags above, which are off unless they say
    // "true".
    p.useScrapedLinks = element.attribute(L"use-scraped-links") != L"false";

    bool haveKind = false;
    for (const CElement& child : element.children()) {
        // The first filter that loads is kept; one that fails to load leaves the place to the
        // next.
        if (child.name() == L"filter" && !signature->m_filter)
            signature->m_filter = FFTSigFilter::Load(child);
        if (child.name() != L"scraping-rule")
            continue;
        const auto kind = kKinds.find(child.attribute(L"type"));
        haveKind = kind != kKinds.end();
        if (haveKind)
            signature->m_kind = kind->second;
        const auto text = [&](std::wstring_view name) { return To1252(child.attribute(name)); };
        signature->m_element = text(L"element");
        signature->m_attribute = text(L"attribute");
        signature->m_prefixDelimiter = text(L"attribute-prefix-delimiter");
        signature->m_suffixDelimiter = text(L"attribute-suffix-delimiter");
        signature->m_urlArg = text(L"url-arg");
        signature->m_subElement = text(L"sub-element");
        signature->m_subAttribute = text(L"sub-attribute");
        signature->m_startTag = text(L"startTag");
        signature->m_endTag = text(L"endTag");
        // Set only when given, as an absent offset must leave the value that the member has, not
        // overwrite it.
        if (!child.attribute(L"startOffset").empty())
            signature->m_startOffset = static_cast<int>(Number(child.attribute(L"startOffset")));
        if (!child.attribute(L"endOffset").empty())
            signature->m_endOffset = static_cast<int>(Number(child.attribute(L"endOffset")));
        p.permitMultipleLinks = child.attribute(L"permit-multiple-links") == L"true";
        signature->m_tags = LoadRuleTags(child);
        signature->m_subTags = LoadTags(child, L"sub-attribute");
    }
    if (!signature->m_filter || !haveKind)
        return nullptr;
    const LinkSignature& s = *signature;
    const bool hasTags = !s.m_tags.tags.empty();
    bool complete = true;
    // What each kind can't do without, beyond a filter: most need attribute tags to find their
    // element, and a delimited attribute at least one of its two delimiters. The
    // multiple-delimited kind needs no tags, since Apply passes it none.
    switch (s.m_kind) {
    case kElementAttributeUrlarg: complete = hasTags && !s.m_urlArg.empty(); break;
    case kElementDelimitedAttribute:
        complete = hasTags && (!s.m_prefixDelimiter.empty() || !s.m_suffixDelimiter.empty());
        break;
    case kMultipleDelimited: break;
    case kSubelementSubattribute: complete = hasTags && !s.m_subTags.empty(); break;
    default: complete = hasTags;
    }
    if (!complete)
        return nullptr;
    signature->m_stats = {signature->m_id, signature->m_name};
    order = own;
    return signature;
}

bool LinkSignature::MatchesFilter(const std::wstring& url, const PageText& page,
                                  const DomainAccessRules& rules) const
{
    // A signature without a filter matches nothing, rather than every page.
    return m_filter && m_filter->IsMatch(url, page, rules, true);
}

// True means that the rule found what it looks for, even if the collector then took none of it. On
// false the count is 0, because only ApplyScrapedLinks raises it and no step after that fails.
bool LinkSignature::Apply(ILinkCollector& collector, const PageText& page, const FullTextUrl& pageUrl,
                          int& count) const
{
    count = 0;
    const std::wstring& base = pageUrl.m_strUrl;
    FullTextUrlList links;
    std::wstring value;
    switch (m_kind) {
    case kElementAttribute:
        if (!CFullTextScraper::FindTagAttribLinks(page, pageUrl, m_element, m_attribute, m_tags.tags,
                                                  m_tags.containers, links, m_properties.permitMultipleLinks,
                                                  true))
            return false;
        ApplyScrapedLinks(collector, links, count);
        return true;
    // The link wanted is an argument of the link found, and may be relative, so it is taken out
    // first and then resolved against the page. Each step runs only if the one before succeeded.
    case kElementAttributeUrlarg: {
        std::wstring argument;
        return CFullTextScraper::FindUniqueTagAttrib(page, pageUrl, m_element, m_attribute, m_tags.tags,
                                                     m_tags.containers, value, true) &&
               ExtractUrlArg(value, argument) && CFullTextScraper::ResolveRelativeUrl(argument, base, page) &&
               ApplyScrapedLink(collector, pageUrl, argument, count);
    }
    case kElementPrefixedAttribute: {
        if (!CFullTextScraper::FindUniqueTagAttrib(page, pageUrl, m_element, m_attribute, m_tags.tags,
                                                   m_tags.containers, value, false))
            return false;
        // With the delimiter "open=", the value "Go?OPEN=a.pdf" matches at 3, and erasing 3 + 5
        // characters leaves "a.pdf". The search is on lowered 1252 text but the cut on the
        // original, which relies on one byte for each character. An empty delimiter matches at 0
        // and leaves the value whole.
        const size_t at = Lowered(To1252(value)).find(m_prefixDelimiter);
        if (at == std::string::npos)
            return false;
        value.erase(0, at + m_prefixDelimiter.size());
        return CFullTextScraper::ResolveScrapedUrl(value, base, page) &&
               ApplyScrapedLink(collector, pageUrl, value, count);
    }
    // Cuts at the first prefix and the last suffix. For "open('a.pdf')" with "open('" and "')",
    // leading is 6 and trailing is 13 - 11 = 2, which leaves the 5 characters "a.pdf". A delimiter
    // that the rules leave empty cuts nothing; one that they give must be there.
    case kElementDelimitedAttribute: {
        if (!CFullTextScraper::FindUniqueTagAttrib(page, pageUrl, m_element, m_attribute, m_tags.tags,
                                                   m_tags.containers, value, false))
            return false;
        const std::string lower = Lowered(To1252(value));
        size_t leading = 0, trailing = 0;
        if (!m_prefixDelimiter.empty()) {
            const size_t at = lower.find(m_prefixDelimiter);
            if (at == std::string::npos)
                return false;
            leading = at + m_prefixDelimiter.size();
        }
        if (!m_suffixDelimiter.empty()) {
            const size_t at = lower.rfind(m_suffixDelimiter);
            if (at == std::string::npos)
                return false;
            trailing = value.size() - at;
        }
        // Delimiters that meet or overlap leave no link, and the unsigned subtraction below would
        // wrap round if they overlapped.
        if (leading + trailing >= value.size())
            return false;
        value = value.substr(leading, value.size() - leading - trailing);
        return CFullTextScraper::ResolveScrapedUrl(value, base, page) &&
               ApplyScrapedLink(collector, pageUrl, value, count);
    }
    case kSingleDelimited:
        if (!CFullTextScraper::FindUniqueDelimitedString(page, base, m_tags.tags, m_startTag, m_startOffset,
                                                         m_endTag, m_endOffset, value))
            return false;
        ApplyScrapedLink(collector, pageUrl, value, count);
        return true;
    case kMultipleDelimited:
        if (!CFullTextScraper::GetAllUrlsBetweenTags(page, pageUrl, m_startTag, m_endTag, m_element,
                                                     m_attribute, links))
            return false;
        ApplyScrapedLinks(collector, links, count);
        return true;
    // Works in two steps: the value of a sub-element found first becomes one more tag that the
    // element with the link has to match. If the sub-element gives "Fig1", the tag added is
    // "fig1".
    case kSubelementSubattribute: {
        if (!CFullTextScraper::FindUniqueTagAttrib(page, pageUrl, m_subElement, m_subAttribute, m_subTags, {},
                                                   value, false))
            return false;
        // A copy, since the added tag holds for this page alone and the signature is used again
        // for others.
        std::vector<LinkSignatureTag> tags = m_tags.tags;
        tags.push_back({Lowered(To1252(value)), false});
        if (!CFullTextScraper::FindUniqueTagAttrib(page, pageUrl, m_element, m_attribute, tags,
                                                   m_tags.containers, value, true))
            return false;
        ApplyScrapedLink(collector, pageUrl, value, count);
        return true;
    }
    case kForm:
        // Two links are enough to know that there is more than one, and one PDF is all that is taken; more
        // than a record's search downloads are never asked for.
        if (!CFullTextScraper::GetUrlsForForms(page, pageUrl, m_element, m_attribute, m_tags.tags, links,
                                               !m_properties.permitMultipleLinks  ? 2
                                               : m_properties.contentType == kPdf ? 1
                                                                                  : kMostDownloads) ||
            (!m_properties.permitMultipleLinks && links.size() != 1))
            return false;
        if (m_properties.contentType == kPdf && links.size() > 1) {
            // Copied out of the list, because Clear destroys the entries.
            FullTextUrl first;
            links.Get(0, first);
            links.Clear();
            links.Insert(first, false);
        }
        ApplyScrapedLinks(collector, links, count);
        return true;
    }
    return false;
}

// Gives the collector's own answer, or false when nothing was handed to it.
bool LinkSignature::ApplyScrapedLinks(ILinkCollector& collector, const FullTextUrlList& links,
                                      int& count) const
{
    // Set before the check, so that a signature whose links aren't used still counts them.
    count = static_cast<int>(links.size());
    if (links.empty() || !m_properties.useScrapedLinks)
        return false;
    FullTextUrlList adjusted;
    // Each link is a copy, as the adjustment changes it and the caller's list is const.
    for (FullTextUrl link : links.links()) {
        LinkText::AdjustLinkPercentEncoding(link);
        adjusted.Insert(link, false);
    }
    return m_properties.contentType == kPdf ? collector.AddCandidatePdfLinks(adjusted, false)
                                            : collector.AddCandidateLinks(adjusted, true);
}

// The link takes over the source and flags of the page it was found on. Always true, so it can end
// a chain of conditions in Apply; whether the collector took the link isn't told.
bool LinkSignature::ApplyScrapedLink(ILinkCollector& collector, const FullTextUrl& pageUrl,
                                     const std::wstring& link, int& count) const
{
    FullTextUrlList one;
    one.Insert(FullTextUrl(link, pageUrl), false);
    ApplyScrapedLinks(collector, one, count);
    return true;
}

// Having no retry to make counts as success and leaves the count alone. A retry link is added to
// the count that the caller brings, which isn't reset here.
bool LinkSignature::AutoRetryUrl(ILinkCollector& collector, int& count) const
{
    if (!m_properties.autoRetry)
        return true;
    if (!collector.AddRetryLink())
        return false;
    ++count;
    return true;
}

// For the argument "f", the link "get?id=7&f=a.pdf&x=1" has no "?f=" but "&f=" at 8, so the value
// starts at 11 and ends before the next "&": "a.pdf". The value is given as it stands in the link,
// with no percent decoding.
bool LinkSignature::ExtractUrlArg(const std::wstring& link, std::wstring& value) const
{
    value.clear();
    const std::wstring name = From1252(m_urlArg);
    const std::wstring query = L"?" + name + L"=", more = L"&" + name + L"=";
    size_t at = link.find(query);
    size_t length = query.size();
    if (at == std::wstring::npos) {
        at = link.find(more);
        length = more.size();
    }
    // An argument that appears twice is ambiguous and refused, as is a link that begins with it.
    // The search starts one past the match, so that the match doesn't count as its own repeat.
    if (at == std::wstring::npos || at == 0 || link.find(query, at + 1) != std::wstring::npos ||
        link.find(more, at + 1) != std::wstring::npos)
        return false;
    const size_t start = at + length;
    // Without a further "&", find gives npos, and the length is still large enough for substr to
    // take all the rest.
    value = link.substr(start, link.find(L'&', start) - start);
    return !value.empty();
}

bool LinkSignatures::Init(const CXMLTree& tree)
{
    m_signatures.clear();
    // The map sorts by order, whatever the sequence in the document. Of two signatures with the
    // same order, the first read stays and the other is dropped.
    std::map<long, std::unique_ptr<LinkSignature>> ordered;
    for (const CElement& element : tree.first(L"fulltext-rules.signatures").children(L"signature")) {
        long order = 0;
        // A signature that can't be loaded is left out and the others still count; Init fails only
        // when none is left.
        if (auto signature = LinkSignature::Load(element, order))
            ordered.emplace(order, std::move(signature));
    }
    for (auto& [order, signature] : ordered)
        m_signatures.push_back(std::move(signature));
    return !m_signatures.empty();
}

void LinkSignatures::GenerateLogStats(std::string& signatures, std::string& families) const
{
    struct Family {
        int baseId = 0;
        std::wstring baseName;
        int filterMatches = 0, pagesWithLinks = 0, links = 0, count = 0;
    };
    std::map<int, Family> byFamily;
    CXmlWriter own;
    for (const auto& signature : m_signatures) {
        LinkSignature::LinkStats& stats = signature->stats();
        own.OpenElement("signature-stats");
        own.AddAttribute("links", stats.links);
        own.AddAttribute("pages-with-links", stats.pagesWithLinks);
        own.AddAttribute("filter-matches", stats.filterMatches);
        own.AddAttribute("sig-name", stats.name);
        own.AddAttribute("sig-id", stats.id);
        own.CloseElement();
        // Integer division groups the ids by tens: 120 to 129 all give 120. try_emplace keeps the
        // entry that is there, so the base id and name are those of the family's first signature
        // in order.
        Family& family = byFamily.try_emplace(stats.id / 10 * 10, Family{stats.id, stats.name}).first->second;
        ++family.count;
        family.filterMatches += stats.filterMatches;
        family.pagesWithLinks += stats.pagesWithLinks;
        family.links += stats.links;
        // Reset once it is added up, so that the next report covers only what happened since this
        // one.
        stats.filterMatches = stats.pagesWithLinks = stats.links = 0;
    }
    signatures += own.GetOutput();

    CXmlWriter all, gotLinks, noLinks, noMatches;
    for (const auto& [id, family] : byFamily) {
        // A family goes by its sums: no filter match at all, matches with links, or matches
        // without. One signature with links is enough to put its whole family among those that got
        // links.
        CXmlWriter& list = family.filterMatches == 0 ? noMatches : family.links != 0 ? gotLinks : noLinks;
        // Each family is written twice, to the full list and to the one for its result.
        for (CXmlWriter* writer : {&all, &list}) {
            writer->OpenElement("signature-family-stats");
            writer->AddAttribute("sig-count", family.count);
            writer->AddAttribute("links", family.links);
            writer->AddAttribute("filter-matches", family.filterMatches);
            writer->AddAttribute("base-sig-id", family.baseId);
            writer->AddAttribute("base-sig-name", family.baseName);
            writer->CloseElement();
        }
    }
    CXmlWriter out;
    out.OpenElement("signature-family-stats-all");
    out.AddXML(all.GetOutput());
    out.OpenElement("signature-family-stats-by-results");
    out.OpenElement("signature-family-stats-gotlinks");
    out.AddXML(gotLinks.GetOutput());
    out.OpenElement("signature-family-stats-gotnolinks");
    out.AddXML(noLinks.GetOutput());
    out.OpenElement("signature-family-stats-matchednofilters");
    out.AddXML(noMatches.GetOutput());
    out.CloseElement();
    families += out.GetOutput();
}
