#include "desktop/fulltext/rules/PubmedRules.h"

#include "desktop/fulltext/rules/ScrapingRules.h"

#include <map>

bool PubmedRules::ElinkReplyRule::Init(const CElement& linkType)
{
    *this = {};
    query = linkType.attribute(L"query");
    const std::map<std::wstring, std::set<std::wstring>*, std::less<>> elements = {
        {L"url", &urlNames}, {L"attribute", &attributeNames}, {L"idurlset", &idUrlSetNames},
        {L"id", &idNames},   {L"objurl", &objUrlNames},
    };
    const std::map<std::wstring, std::set<std::wstring>*, std::less<>> attributes = {
        {L"fulltext", &fullTextTexts}, {L"pdf", &pdfTexts}, {L"preference", &preferenceTexts}};
    for (const CElement& child : linkType.children()) {
        const bool isElement = child.name() == L"elink-element";
        if (!isElement && child.name() != L"elink-attribute")
            continue;
        const auto& table = isElement ? elements : attributes;
        const std::wstring& value = child.attribute(isElement ? L"name" : L"text");
        if (const auto set = table.find(child.attribute(L"type")); set != table.end() && !value.empty())
            set->second->insert(value);
    }
    return IsValid();
}

bool PubmedRules::ElinkReplyRule::IsValid() const
{
    return !query.empty() && !urlNames.empty() && !attributeNames.empty() && !idUrlSetNames.empty() &&
           !idNames.empty() && !objUrlNames.empty() &&
           (!fullTextTexts.empty() || !pdfTexts.empty() || !preferenceTexts.empty());
}

bool PubmedRules::Init(const CXMLTree& tree)
{
    *this = {};
    const CElementCollection batch = tree.select(L"fulltext-rules.pubmed.batch-query");
    if (batch.size() != 1 ||
        (batchSize = static_cast<int>(Rules::Number(batch.front().attribute(L"max-records")))) <= 0)
        return false;
    if (!elink.Init(tree, L"fulltext-rules.pubmed.elink.query-url"))
        return false;
    Rules::InitHostList(tree, L"fulltext-rules.pubmed.elink.pubmed-central-hosts", pubmedCentralHosts);
    Rules::InitHostList(tree, L"fulltext-rules.pubmed.elink.pmid-hosts", pmidHosts);
    for (const CElement& linkType :
         tree.first(L"fulltext-rules.pubmed.elink.elink-response").children(L"elink-linktype")) {
        if (ElinkReplyRule rule; rule.Init(linkType))
            elinkRules.push_back(std::move(rule));
    }
    if (elinkRules.empty() || !esearch.Init(tree, L"fulltext-rules.pubmed.esearch.query.query-url"))
        return false;

    const std::map<std::wstring, std::wstring*, std::less<>> termNames = {
        {L"boolean-and", &terms.booleanAnd},         {L"boolean-or", &terms.booleanOr},
        {L"paren-open", &terms.parenOpen},           {L"paren-close", &terms.parenClose},
        {L"fieldtag-pmid", &terms.pmidTag},          {L"fieldtag-firstauthor", &terms.firstAuthorTag},
        {L"fieldtag-year", &terms.yearTag},          {L"fieldtag-journal", &terms.journalTag},
        {L"fieldtag-volume", &terms.volumeTag},      {L"fieldtag-issue", &terms.issueTag},
        {L"fieldtag-startpage", &terms.startPageTag}};
    for (const CElement& child : tree.first(L"fulltext-rules.pubmed.esearch.query").children()) {
        if (const auto term = termNames.find(child.name()); term != termNames.end())
            *term->second = child.attribute(L"text");
    }
    if (std::ranges::any_of(termNames, [](const auto& term) { return term.second->empty(); }))
        return false;

    const CElement response = tree.first(L"fulltext-rules.pubmed.esearch.response");
    countQuery = response.child(L"query-count").attribute(L"query");
    pmidQuery = response.child(L"query-pmid").attribute(L"query");
    return !countQuery.empty() && !pmidQuery.empty();
}

std::wstring PubmedRules::EsearchQuery::MakePmidSubquery(const std::wstring& pmid,
                                                         const std::wstring& startPage,
                                                         const std::wstring& firstAuthor,
                                                         const std::wstring& year, const std::wstring& volume,
                                                         const std::wstring& issue,
                                                         const UrlQueryTemplate& query) const
{
    if (pmid.empty() || (startPage.empty() && firstAuthor.empty()))
        return {};
    std::wstring out = query.subqueryPrefix + pmid + pmidTag;
    const std::pair<const std::wstring*, const std::wstring*> parts[] = {{&firstAuthor, &firstAuthorTag},
                                                                         {&year, &yearTag},
                                                                         {&volume, &volumeTag},
                                                                         {&issue, &issueTag},
                                                                         {&startPage, &startPageTag}};
    for (const auto& [value, tag] : parts) {
        if (!value->empty())
            out += booleanAnd + *value + *tag;
    }
    return out + query.subquerySuffix;
}

void PubmedRules::EsearchQuery::AppendParamToQuery(std::wstring& query, const std::wstring& value,
                                                   const std::wstring& tag, bool withAnd) const
{
    if (withAnd)
        query += booleanAnd;
    query += parenOpen + value + tag + parenClose;
}

std::wstring
PubmedRules::EsearchQuery::MakePlainSubquery(const std::wstring& firstAuthor, const std::wstring& issn,
                                             const std::wstring& journal, const std::wstring& volume,
                                             const std::wstring& issue, const std::wstring& startPage,
                                             const std::wstring& year, const UrlQueryTemplate& query) const
{
    if (firstAuthor.empty() || (issn.empty() && journal.empty()) || volume.empty() || startPage.empty())
        return {};
    std::wstring out = query.subqueryPrefix + parenOpen;
    if (!issn.empty()) {
        AppendParamToQuery(out, issn, journalTag, false);
        if (!journal.empty()) {
            out += booleanOr;
            AppendParamToQuery(out, journal, journalTag, false);
        }
    } else {
        AppendParamToQuery(out, journal, journalTag, false);
    }
    out += parenClose;
    AppendParamToQuery(out, volume, volumeTag, true);
    if (!issue.empty())
        AppendParamToQuery(out, issue, issueTag, true);
    AppendParamToQuery(out, startPage, startPageTag, true);
    AppendParamToQuery(out, firstAuthor, firstAuthorTag, true);
    if (!year.empty())
        AppendParamToQuery(out, year, yearTag, true);
    return out + query.subquerySuffix;
}
