#include "desktop/fulltext/rules/OpenURLRules.h"

#include "desktop/fulltext/rules/RuleParts.h"
#include "desktop/fulltext/scraper/FullTextScraper.h"
#include "desktop/fulltext/scraper/LinkText.h"
#include "desktop/fulltext/scraper/XPathDocument.h"

#include <map>
#include <optional>

using namespace Rules;

namespace {

// The only child of that name.
CElement UniqueChild(const CElement& element, std::wstring_view name)
{
    const CElementCollection found = element.children(name);
    return found.size() == 1 ? found.front() : CElement();
}

std::optional<FFTOpenURLRules::AdjustmentItem> LoadItem(const CElement& element)
{
    FFTOpenURLRules::AdjustmentItem item;
    item.seekToEnd = element.attribute(L"seek-mode") == L"seek-to-end";
    item.search = element.attribute(L"search-string");
    item.remove = element.attribute(L"delete-search-string") == L"true";
    item.before = element.attribute(L"insert-before-string");
    item.after = element.attribute(L"insert-after-string");
    const bool valid =
        item.seekToEnd ? item.search.empty() && !item.remove && item.before.empty() && !item.after.empty()
                       : !item.search.empty() && (item.remove || !item.before.empty() || !item.after.empty());
    return valid ? std::optional(item) : std::nullopt;
}

std::optional<FFTOpenURLRules::QueryHandler> LoadQueryHandler(const CElement& element)
{
    FFTOpenURLRules::QueryHandler handler;
    std::map<long, FFTOpenURLRules::AdjustmentItem> items;
    for (const CElement& child : element.children(L"query-adjustment-item")) {
        const long order = Number(child.attribute(L"order"));
        const auto item = LoadItem(child);
        if (order <= 0 || !item)
            continue;
        if (!items.emplace(order, *item).second)
            return std::nullopt;
    }
    for (auto& [order, item] : items)
        handler.items.push_back(item);
    const CElement filter = UniqueChild(element, L"filter");
    handler.filter = filter ? FFTSigFilter::Load(filter) : nullptr;
    if (handler.items.empty() || !handler.filter)
        return std::nullopt;
    return handler;
}

std::optional<FFTOpenURLRules::ResponseHandler> LoadResponseHandler(const CElement& element)
{
    FFTOpenURLRules::ResponseHandler handler;
    handler.pdfPriority = element.attribute(L"priority") == L"pdf";
    handler.testQuery = element.attribute(L"test-query");
    handler.testResult = element.attribute(L"test-result");
    handler.linksQuery = element.attribute(L"links-query");
    const CElement filter = UniqueChild(element, L"filter");
    handler.filter = filter ? FFTSigFilter::Load(filter) : nullptr;
    if (handler.testQuery.empty() || handler.testResult.empty() || handler.linksQuery.empty() ||
        !handler.filter)
        return std::nullopt;
    return handler;
}

// The handlers of one kind, by their order; empty when one fails or an order repeats.
template <class Handler, class Load>
std::vector<Handler> LoadHandlers(const CElement& resolver, std::wstring_view container,
                                  std::wstring_view item, const Load& load)
{
    std::map<long, Handler> handlers;
    for (const CElement& element : UniqueChild(resolver, container).children(item)) {
        const long order = Number(element.attribute(L"order"));
        auto handler = order > 0 ? load(element) : std::nullopt;
        if (!handler || !handlers.emplace(order, std::move(*handler)).second)
            return {};
    }
    std::vector<Handler> sorted;
    for (auto& [order, handler] : handlers)
        sorted.push_back(std::move(handler));
    return sorted;
}

std::optional<FFTOpenURLRules::Resolver> LoadResolver(const CElement& element, long& order)
{
    FFTOpenURLRules::Resolver resolver;
    order = Number(element.attribute(L"order"));
    const std::wstring& id = element.attribute(L"id");
    resolver.id = static_cast<int>(id.empty() ? order : Number(id));
    resolver.name = element.attribute(L"name");
    if (order <= 0 || resolver.id <= 0 || element.attribute(L"type") != L"xml" || resolver.name.empty())
        return std::nullopt;
    resolver.queries = LoadHandlers<FFTOpenURLRules::QueryHandler>(element, L"query-adjustments",
                                                                   L"query-adjustment", LoadQueryHandler);
    resolver.responses = LoadHandlers<FFTOpenURLRules::ResponseHandler>(element, L"responses", L"response",
                                                                        LoadResponseHandler);
    if (resolver.queries.empty() || resolver.responses.empty())
        return std::nullopt;
    return resolver;
}

// Reads a query as the decoded query counts its characters: an escape of one of the kept characters is one.
class PercentEncodedStream {
public:
    PercentEncodedStream(const std::wstring& input, const std::wstring& kept) : m_input(input), m_kept(kept)
    {
    }

    bool Copy(size_t count)
    {
        for (; count > 0; --count) {
            const size_t length = next();
            if (length == 0)
                return false;
            m_output += m_input.substr(m_at, length);
            m_at += length;
        }
        return true;
    }
    bool Skip(size_t count)
    {
        for (; count > 0; --count) {
            const size_t length = next();
            if (length == 0)
                return false;
            m_at += length;
        }
        return true;
    }
    void Insert(std::wstring text)
    {
        LinkText::PercentEncodeSpecificChars(text, m_kept.c_str(), 0);
        m_output += text;
    }
    std::wstring Finish() { return m_output + m_input.substr(m_at); }

private:
    size_t next() const
    {
        if (m_at >= m_input.size())
            return 0;
        if (m_input[m_at] == L'%' && m_at + 2 < m_input.size()) {
            std::wstring escape = m_input.substr(m_at, 3);
            LinkText::PercentDecodeSpecificChars(escape, m_kept.c_str());
            if (escape.size() == 1)
                return 3;
        }
        return 1;
    }

    const std::wstring& m_input;
    const std::wstring& m_kept;
    std::wstring m_output;
    size_t m_at = 0;
};

} // namespace

FFTOpenURLRules::QueryUrl::QueryUrl(std::wstring link, const ServiceParams& params)
    : m_link(std::move(link)), m_params(&params)
{
    const std::wstring lower = Lower(m_link);
    const size_t start = lower.find(params.queryStartTag);
    if (start != std::wstring::npos) {
        const size_t begin = start + params.queryStartTag.size();
        const size_t end = lower.find(params.queryEndTag, begin);
        if (end != std::wstring::npos && end > begin) {
            m_start = begin;
            m_end = end;
            ResetQuery(m_link.substr(begin, end - begin));
        }
    }
}

void FFTOpenURLRules::QueryUrl::ResetQuery(std::wstring query)
{
    m_query = std::move(query);
    m_decoded = m_query;
    LinkText::PercentDecodeSpecificChars(m_decoded, m_params->percentEncodedChars.c_str());
    m_lowerDecoded = Lower(m_decoded);
}

bool FFTOpenURLRules::QueryUrl::Adjust(size_t start, size_t end, bool remove, const std::wstring& before,
                                       const std::wstring& after)
{
    // A link without a query has none to adjust: it would be told adjusted and stay as it was.
    if (m_end == 0 || end < start || end > m_decoded.size())
        return false;
    PercentEncodedStream stream(m_query, m_params->percentEncodedChars);
    if (!stream.Copy(start))
        return false;
    stream.Insert(before);
    if (!(remove ? stream.Skip(end - start) : stream.Copy(end - start)))
        return false;
    stream.Insert(after);
    ResetQuery(stream.Finish());
    return true;
}

std::wstring FFTOpenURLRules::QueryUrl::GetUrl() const
{
    if (m_end == 0)
        return m_link;
    return m_link.substr(0, m_start) + m_query + m_link.substr(m_end);
}

bool FFTOpenURLRules::AdjustmentItem::Adjust(QueryUrl& url) const
{
    if (seekToEnd)
        return url.Adjust(url.decoded().size(), url.decoded().size(), false, {}, after);
    const size_t at = url.lowerDecoded().find(search);
    if (at == std::wstring::npos)
        return false;
    return url.Adjust(at, at + search.size(), remove, before, after);
}

bool FFTOpenURLRules::Init(const CXMLTree& tree)
{
    m_resolvers.clear();
    const CElementCollection format = tree.select(L"fulltext-rules.openurl.getopenurl-result-format");
    if (format.size() != 1)
        return false;
    const Orvane::CAttributes& a = format.front().attributes();
    m_params = {a.value(L"percent-encoded-chars"), a.value(L"query-start-tag"), a.value(L"query-end-tag")};
    if (m_params.percentEncodedChars.empty() || m_params.queryStartTag.empty() ||
        m_params.queryEndTag.empty())
        return false;
    std::map<long, Resolver> resolvers;
    for (const CElement& element : tree.first(L"fulltext-rules.openurl.resolvers").children(L"resolver")) {
        long order = 0;
        auto resolver = LoadResolver(element, order);
        if (!resolver || !resolvers.emplace(order, std::move(*resolver)).second)
            return false;
    }
    for (auto& [order, resolver] : resolvers)
        m_resolvers.push_back(std::move(resolver));
    InitHostList(tree, L"fulltext-rules.openurl.excluded-resolvers", m_excluded);
    return !m_resolvers.empty();
}

bool FFTOpenURLRules::AdjustQueryArgs(std::wstring& link, const DomainAccessRules& rules) const
{
    if (link.empty() || m_resolvers.empty())
        return false;
    QueryUrl url(link, m_params);
    bool adjusted = false;
    const PageText none;
    for (const Resolver& resolver : m_resolvers) {
        for (const QueryHandler& handler : resolver.queries) {
            if (!handler.filter->IsMatch(url.decoded(), none, rules, true) &&
                !handler.filter->IsMatch(url.lowerDecoded(), none, rules, true))
                continue;
            QueryUrl copy = url;
            if (std::ranges::all_of(handler.items,
                                    [&](const AdjustmentItem& item) { return item.Adjust(copy); })) {
                url = copy;
                adjusted = true;
                break;
            }
        }
    }
    link = url.GetUrl();
    return adjusted;
}

bool FFTOpenURLRules::GetCandidateLinks(IOpenURLCollector& collector, const std::wstring& pageUrl,
                                        const PageText& page, const DomainAccessRules& rules) const
{
    if (page.empty())
        return false;
    const auto claims = [&](const ResponseHandler& handler) {
        return handler.filter->IsMatch(pageUrl, page, rules, true);
    };
    if (std::ranges::none_of(m_resolvers, [&](const Resolver& resolver) {
            return std::ranges::any_of(resolver.responses, claims);
        }))
        return false;
    const XPathDocument document(page.raw());
    if (!document)
        return false;
    bool any = false;
    for (const Resolver& resolver : m_resolvers) {
        for (const ResponseHandler& handler : resolver.responses) {
            if (!claims(handler))
                continue;
            std::wstring kind;
            if (!document.text(handler.testQuery, kind))
                continue;
            CFullTextScraper::TrimWhiteSpace(kind);
            if (kind != handler.testResult)
                continue;
            any = true;
            std::wstring links;
            if (!document.text(handler.linksQuery, links))
                continue;
            links += L'\n';
            for (size_t from = 0, end; (end = links.find(L'\n', from)) != std::wstring::npos;
                 from = end + 1) {
                std::wstring link = links.substr(from, end - from);
                CFullTextScraper::TrimWhiteSpace(link);
                LinkText::AdjustLinkPercentEncoding(link);
                if (link.empty())
                    continue;
                const FullTextUrl candidate(link, pageUrl, false, false);
                handler.pdfPriority ? collector.AddCandidatePdfLink(candidate)
                                    : collector.AddCandidateLink(candidate);
            }
        }
    }
    return any;
}

bool FFTOpenURLRules::IsExcludedResolver(const std::wstring& address) const
{
    std::wstring host, path;
    return CFullTextScraper::SplitURL(address, host, path) && m_excluded.contains(host);
}
