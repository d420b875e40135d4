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
    std::ranges::replace_if(text, [&](char c) { return unwanted.find(c) != unwanted.npos; }, ' ');
    return text;
}

std::string writeTerm(const RemoteQuery::Term& term)
{
    const std::string use = term.attributes.use();
    const std::string tag = use.empty() ? "" : '[' + use + ']';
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
    const CXMLTree reply(get("esearch.fcgi", {{"db", settings().database},
                                              {"term", query},
                                              {"usehistory", "y"},
                                              {"retmax", "0"},
                                              {"tool", kTool}}));
    const CElement& result = reply.root();
    if (const CElement error = result.child(L"ERROR"))
        FailWithDiagnostic(error.content());
    const auto count = Common::ParseInteger(result.child(L"Count").content());
    if (!count || *count < 0)
        FailAsBadReply();
    // When it lacks a phrase, such as a DOI, PubMed goes on to search for its words.
    if (query.starts_with('"') && result.descendant(L"QuotedPhraseNotFound"))
        return {};
    m_queryKey = Common::ToUTF8(result.child(L"QueryKey").content());
    m_environment = Common::ToUTF8(result.child(L"WebEnv").content());
    const int found = static_cast<int>(std::min<std::int64_t>(*count, INT_MAX));
    return {found, std::min(found, kMostOffered)};
}

Session::Records EUtilitiesSession::present(int first, int count)
{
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
