/*
 * Searches PubMed with one request and fetches the hits in blocks with further ones. The result of
 * a search stays on the server; the session keeps only the key and the environment that name it,
 * and sends them back with the range of each block. A search must therefore come before present,
 * and a new one replaces the pair.
 */
#include "engine/remote/protocols/EUtilitiesSession.h"

#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"
#include "foundation/xml/CXMLTree.h"

namespace Engine {

namespace {

constexpr int kMostOffered = 9999;
constexpr const char* kTool = "quillmark";

std::string without(std::string text, std::string_view unwanted)
{
    // Spaces rather than nothing, so that words on either side stay apart. In a phrase, a
    // quotation mark would end it early.
    std::ranges::replace_if(text, [&](char c) { return unwanted.find(c) != unwanted.npos; }, ' ');
    return text;
}

std::string writeTerm(const RemoteQuery::Term& term)
{
    const std::string use = term.attributes.use();
    const std::string tag = use.empty() ? "" : '[' + use + ']';
    // With the use TI, the value "x y" is written as "x y"[TI] when a phrase, else as (x y[TI]).
    if (term.attributes.isPhrase())
        return '"' + without(term.value, "\"") + '"' + tag;
    // Without a field, PubMed's own syntax may be typed.
    return '(' + (use.empty() ? term.value : without(term.value, "[]()")) + tag + ')';
}

} // namespace

std::string EUtilitiesSession::write(const RemoteQuery& query) const
{
    return query.writeInfix(writeTerm);
}

Session::Hits EUtilitiesSession::search(const std::string& query)
{
    // No identifiers are asked for, only the count and the names of the stored result. The query
    // begins with a quotation mark only when it is a single phrase, since joints and other terms
    // begin with a parenthesis; in a longer query a missing phrase does not discard the hits of
    // the rest.
    Search found = ReadSearch(get("esearch.fcgi", {{"db", settings().database},
                                                   {"term", query},
                                                   {"usehistory", "y"},
                                                   {"retmax", "0"},
                                                   {"tool", kTool}}),
                              query.starts_with('"'));
    m_queryKey = std::move(found.queryKey);
    m_environment = std::move(found.environment);
    return found.hits;
}

EUtilitiesSession::Search EUtilitiesSession::ReadSearch(const std::string& reply, bool isPhrase)
{
    const CXMLTree tree(reply);
    const CElement& result = tree.root();
    if (const CElement error = result.child(L"ERROR"))
        FailWithDiagnostic(error.content());
    // A count that is missing, negative or no number is a bad reply, not a search without hits.
    const auto count = Common::ParseInteger(result.child(L"Count").content());
    if (!count || *count < 0)
        FailAsBadReply();
    // When it lacks a phrase, such as a DOI, PubMed goes on to search for its words.
    if (isPhrase && result.descendant(L"QuotedPhraseNotFound"))
        return {};
    // Capped before the cast, which could not hold a larger count. With 25000 found, 9999 are
    // offered; with 40, all 40.
    const int found = static_cast<int>(std::min<std::int64_t>(*count, INT_MAX));
    return {{found, std::min(found, kMostOffered)},
            Common::ToUTF8(result.child(L"QueryKey").content()),
            Common::ToUTF8(result.child(L"WebEnv").content())};
}

Session::Records EUtilitiesSession::present(int first, int count)
{
    // The block is handed on as one text, however many records it holds.
    return {get("efetch.fcgi", {{"db", settings().database},
                                {"query_key", m_queryKey},
                                {"WebEnv", m_environment},
                                {"retstart", std::to_string(first)},
                                {"retmax", std::to_string(count)},
                                {"rettype", "medline"},
                                {"retmode", "text"},
                                {"tool", kTool}})};
}

} // namespace Engine
