#include "addin/online/QMWebServer.h"

#include "addin/document/embedded/CEmbeddedLibraryRecord.h"
#include "addin/link/InkwAEHandler.h"
#include "addin/messages/Failures.h"
#include "addin/messages/InkMessageBox.h"
#include "addin/online/CSoapServer.h"
#include "addin/online/QMWebRecordSet.h"
#include "addin/online/SearchResponse.h"
#include "addin/prefs/CRecentStringList.h"
#include "citation/QueryTerms.h"
#include "citation/UnformattedSpec.h"
#include "citation/xml/FormatXml.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/prefs/TypedPreferences.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/Utf8.h"
#include "web/SitePrefs.h"
#include "web/SoapException.h"
#include "web/online/OnlineLibrary.h"

#include <optional>

using namespace WT;
using Common::ToUTF8;
using Common::UTF8ToWide;
using Texts = std::vector<std::wstring>;

namespace {

constinit Common::CPrefString strDefaultOutputStyle{"Plugins\\WebServices\\Default Output Style"};

constexpr const wchar_t* kDefaultStyles[] = {
    L"Annotated",          L"APA 6th",  L"Author-Date",     L"Chicago 17th Footnote",
    L"MHRA (Author-Date)", L"Numbered", L"Show All Fields", L"Turabian 9th Footnote",
    L"Vancouver"};
constexpr int kMostStylesListed = 100;
constexpr int kFavoritesKept = 25;

constexpr const char* kFavoritesKey = "Quillmark Online Favorite Output Styles";

[[noreturn]] void TranslateSoapException(const CSoapException& failure)
{
    if (failure.GetErrorCode() == CSoapException::kCancelled)
        throw CUserException();
    throw std::runtime_error(ToUTF8(TranslateErrorMessage(failure)));
}

template <class Call>
auto Translated(Call call)
{
    try {
        return call();
    } catch (const CSoapException& failure) {
        TranslateSoapException(failure);
    }
}

void AppendTerm(std::wstring& query, const std::wstring& field)
{
    if (field.empty())
        return;
    if (!query.empty())
        query += L' ';
    if (field.find_first_of(L" ,\t\n") != std::wstring::npos)
        query += L'"' + field + L'"';
    else
        query += field;
}

// The last search of each kind, which outlives the servers: a dialog that opens again shows it again without
// asking the service, as long as the text, the server and the user are the same.
struct CCachedQuery {
    std::wstring query;
    CBasePtr<IRecordSet> set;
    std::string server, user;
};
CCachedQuery g_cachedQuery, g_cachedQuery_SharedGroups;

class CQMWebServer final : public CBaseObject<IServer> {
public:
    CBasePtr<IRecordSet> SearchLibrary(const SearchSpec& spec, IMDLSink* sink) override
    {
        return Search(spec, sink, false);
    }

    CBasePtr<IRecordSet> Search(const SearchSpec& spec, IMDLSink* sink, bool sharedGroups)
    {
        CCachedQuery& cached = sharedGroups ? g_cachedQuery_SharedGroups : g_cachedQuery;
        std::string server, user;
        if (spec.UseCachedResult) {
            CSoapServer::GetConnectionInfo(server, user);
            const bool matches =
                cached.set && cached.query == spec.Query && cached.server == server && cached.user == user;
            return matches ? cached.set : nullptr;
        }
        CBasePtr<IRecordSet> found =
            DoSearchLibrary(spec.Query, MakeQMWebQuery(spec.Query, true), sink, sharedGroups);
        if (found) {
            CSoapServer::GetConnectionInfo(server, user);
            cached = {spec.Query, found, server, user};
        }
        return found;
    }

    CBasePtr<IRecordSet> DoSearchLibrary(const std::wstring& query, const std::string& onlineQuery,
                                         IMDLSink* sink, bool sharedGroups)
    {
        const std::string reply = Translated([&] {
            return sharedGroups ? server().SearchSharedGroups(onlineQuery)
                                : server().SearchLibrary(onlineQuery);
        });
        // A reply that holds no records that can be read is the service's failure, not a search that the
        // user gave up, nor one that found nothing.
        SearchResponse response;
        if (!LoadXML(reply, response))
            throw std::runtime_error(ToUTF8(LoadString(25097)));
        const auto set = ::CreateInstance<CQMWebRecordSet>();
        for (std::string& record : response)
            set->records().AppendRecord(std::move(record), QMWebDatabaseID::Online);
        if (sink) {
            const std::vector<QueryWord> terms = QueryTerms(query);
            bool added = false;
            for (const Citation& citation : sink->GetCitations()) {
                if (citation.SharedGroups != sharedGroups)
                    continue;
                const CEmbeddedLibraryRecord embedded(citation.RecordXML);
                if (!embedded.Matches(terms))
                    continue;
                set->records().AppendRecord(ToUTF8(citation.RecordXML), QMWebDatabaseID::Embedded);
                added = true;
            }
            if (added)
                set->records().EliminateDuplicates();
        }
        return set;
    }

    bool ResolveUnformatted(std::wstring_view text, Citation& citation, IMDLSink* sink, bool) override
    {
        if (!ParseUnformatted(text, citation))
            return false;
        if (!citation.Note.empty())
            return true;
        std::wstring query;
        for (const std::wstring* field : {&citation.Author, &citation.Year, &citation.IDText})
            AppendTerm(query, *field);
        const CBasePtr<IRecordSet> found =
            DoSearchLibrary(query, MakeQMWebQuery(query, false), sink, citation.SharedGroups);
        if (!found || found->GetCount() != 1)
            return false;
        const Citation hit = found->GetCitation(found->GetRow(0).Id);
        citation.Author = hit.Author;
        citation.Year = hit.Year;
        citation.RecNum = hit.RecNum;
        citation.RecordXML = hit.RecordXML;
        // As the desktop application resolves them: what the record lacks isn't left out.
        citation.ExcludeAuth = citation.ExcludeAuth && !hit.Author.empty();
        citation.ExcludeYear = citation.ExcludeYear && !hit.Year.empty();
        if (citation.IDText.empty())
            citation.IDText = hit.IDText;
        return true;
    }

    void FormatBibliography(const FormatSpec& spec) override
    {
        strDefaultOutputStyle = spec.Style;
        const std::string reply = Translated([&] { return server().FormatBibliography(StoreXML(spec)); });
        FormatResult result;
        if (!LoadXML(reply, result))
            throw std::runtime_error(ToUTF8(LoadString(25097)));
        result.citations = alignedCitations(spec, std::move(result.citations));
        result.DocID = spec.DocID;
        result.RequestID = spec.RequestID;
        InkwAEHandler::sharedInstance().deliverFormatResult(std::move(result));
    }

    void EditRefs(const std::vector<Citation>& citations) override
    {
        Translated([&] {
            for (const Citation& citation : citations)
                server().EditReference(
                    ToUTF8(QMWebRecord(ToUTF8(citation.RecordXML), QMWebDatabaseID::Online).recordNumber));
        });
    }

    std::vector<Citation> GetSelectedRefs(std::wstring_view) override { return {}; }

    void Help(int topic) override
    {
        Translated([&] { server().DisplayHelpTopic(topic); });
    }

    // The service's styles, or its favourites where it has too many to list. This serves the ribbon and the
    // toolbar too, which must not ask the user to sign in: where the service can't be asked without, or
    // fails, the favourites stand in. Without an account there are none, as the service lists none for a
    // session that no one signed in to: not the names that stand in for favourites not yet received.
    Texts GetStyleList() override
    {
        if (!hasAccount())
            return {};
        const SignInUnasked unasked;
        std::vector<std::string> names;
        try {
            names = styles();
        } catch (...) {
            return QMWebGetClientFavoriteStyles();
        }
        if (names.empty() || std::ssize(names) > kMostStylesListed)
            return QMWebGetClientFavoriteStyles();
        Texts list;
        for (const std::string& name : names)
            list.push_back(UTF8ToWide(name));
        return list;
    }

    // The one that the last bibliography was formatted in while the service offers it, else its first. Where
    // the service can't be asked without signing in, or fails, that one stands, or else the first of the
    // favourites, which every list of its styles brings up to date, in the service's order.
    std::wstring GetCurrentStyle() override
    {
        if (!hasAccount())
            return {};
        const std::wstring stored = strDefaultOutputStyle;
        const SignInUnasked unasked;
        try {
            const std::vector<std::string> names = styles();
            if (std::ranges::find(names, ToUTF8(stored)) != names.end())
                return stored;
            return names.empty() ? std::wstring() : UTF8ToWide(names.front());
        } catch (...) {
            if (!stored.empty())
                return stored;
            const Texts favorites = QMWebGetClientFavoriteStyles();
            const auto first = std::ranges::min_element(favorites, {}, Orvane::FoldCase);
            return first == favorites.end() ? std::wstring() : *first;
        }
    }

    bool KeepsOwnDefaultStyle() override { return true; }

    bool ValidateStyle(std::wstring_view name) override
    {
        const std::vector<std::string> names = styles();
        return std::ranges::find(names, ToUTF8(name)) != names.end();
    }

    FullStyleList GetFullStyleList() override
    {
        FullStyleList list{.source = L"Quillmark"};
        for (const std::string& name : styles()) {
            list.names.push_back(UTF8ToWide(name));
            list.categories.emplace_back();
        }
        return list;
    }

    void AddStyleToFavorites(std::wstring_view name) override
    {
        QMWebAddToClientFavoriteStyles(std::wstring(name));
    }
    std::optional<FigureLayoutSpec> GetFigureLayout(std::wstring_view) override { return std::nullopt; }

    bool ValidateDelimiterPrefs(std::wstring_view open, std::wstring_view close) override
    {
        return Common::Preferences::IsValidCitSymbol(open) && Common::Preferences::IsValidCitSymbol(close) &&
               open != close;
    }

    void SetDelimiterPrefs(std::wstring_view open, std::wstring_view close) override
    {
        Common::Preferences::strOpenExpr = open;
        Common::Preferences::strCloseExpr = close;
    }

    Texts GetLibList() override { return {L"Quillmark online"}; }

    std::optional<ImportResult> ImportCitations(ImportMode, std::wstring_view,
                                                const std::vector<Citation>& citations) override
    {
        std::string records = "<xml><records>";
        for (const Citation& citation : citations)
            records += ToUTF8(citation.RecordXML);
        records += "</records></xml>";
        // How many the service took doesn't tell a failure: it takes none of those that it holds already,
        // as the references cited from it are.
        Translated([&] { return server().ImportEmbeddedLibrary(records); });
        return ImportResult();
    }

    void OpenLibrary(std::wstring_view) override {}
    std::wstring GetDefaultLibraryFolder() override { return {}; }
    bool CanService() override { return true; }
    std::wstring GetRefTypes() override { return {}; }

    std::vector<CStyledString> GetRecordPreview(std::wstring_view recordXml) override
    {
        return RecordPreviewOf(ToUTF8(recordXml));
    }

    void FindUpdates(const std::vector<Citation>&) override {}
    void Connect() override {}
    void ActivateApp() override
    {
        Translated([&] { server().DisplayHomePage(); });
    }

private:
    // One for each citation of the document, as the desktop's results have: the service answers the cited
    // ones, and the document keeps what says which record each cites. A reply that doesn't fit would leave
    // the citations without their texts.
    static std::vector<FormattedCitationResult>
    alignedCitations(const FormatSpec& spec, std::vector<FormattedCitationResult> answered)
    {
        std::vector<FormattedCitationResult> aligned;
        std::size_t next = 0;
        for (const FormattedCitation& cited : spec.Citations) {
            FormattedCitationResult& entry = aligned.emplace_back();
            if (cited.Note.empty()) {
                if (next == answered.size())
                    throw std::runtime_error(ToUTF8(LoadString(25097)));
                entry = std::move(answered[next++]);
                entry.RecordXML = FilterXMLFormatting(entry.RecordXML);
            }
            const auto keep = [](std::wstring& answer, const std::wstring& sent) {
                if (answer.empty())
                    answer = sent;
            };
            keep(entry.Author, cited.Author);
            keep(entry.Year, cited.Year);
            keep(entry.RecNum, cited.RecNum);
            keep(entry.IDText, cited.IDText);
        }
        if (next != answered.size())
            throw std::runtime_error(ToUTF8(LoadString(25097)));
        return aligned;
    }

    // A user that the settings name, or that signed in.
    static bool hasAccount()
    {
        std::string address, user;
        CSoapServer::GetConnectionInfo(address, user);
        return !user.empty() || !CSitePrefs().user().empty();
    }

    CSoapServer& server()
    {
        if (!m_server)
            m_server.emplace();
        return *m_server;
    }

    std::vector<std::string> styles()
    {
        const std::vector<std::string> names = Translated([&] { return server().GetOutputStyles(); });
        if (!names.empty() && std::ssize(names) <= kMostStylesListed) {
            Texts list;
            for (const std::string& name : names)
                list.push_back(UTF8ToWide(name));
            QMWebSetClientFavoriteStyles(list);
        }
        return names;
    }

    std::optional<CSoapServer> m_server;
};

} // namespace

CBasePtr<IServer> CreateServer_QMWeb()
{
    return ::CreateInstance<CQMWebServer>();
}

CBasePtr<IRecordSet> SearchOnlineSharedGroups(const SearchSpec& spec, IMDLSink* sink)
{
    return ::CreateInstance<CQMWebServer>()->Search(spec, sink, true);
}

std::string MakeQMWebQuery(std::wstring_view query, bool wildcards)
{
    std::string online;
    for (const QueryWord& term : QueryTerms(query)) {
        const std::wstring text = term.isPhrase ? L'"' + term.text + L'"' : term.text;
        if (text.empty() || text.starts_with(L'#'))
            continue;
        if (!online.empty())
            online += ' ';
        online += '+' + ToUTF8(text);
        if (wildcards && !term.isPhrase)
            online += '*';
    }
    return online;
}

std::wstring TranslateErrorMessage(const CSoapException& failure)
{
    switch (failure.GetErrorCode()) {
    case CInkwSoapProxy::kSignInCancelled: return LoadString(25095);
    case 1:
    case CSoapException::kTcpError:
    case CSoapException::kHttpError: return LoadString(25096);
    case 10002:
    case 13:
    case 39: return LoadString(25097);
    case CSoapException::kEndOfInput: return LoadString(25098);
    case CSoapException::kFault:
        // A fault that says nothing is told by its number, as another failure is.
        if (const std::string text = ShownFaultText(failure.GetDescription()); !text.empty())
            return UTF8ToWide(text);
        [[fallthrough]];
    default: {
        const std::wstring code = std::to_wstring(failure.GetErrorCode());
        std::wstring message = LoadString(25099, code, code);
        // What happened, in words where the number has some, between the number and the advice.
        if (const std::string words = SoapStatusText(failure.GetErrorCode(), failure.GetDescription());
            !words.empty())
            if (const size_t advice = message.find(L"\r\r"); advice != std::wstring::npos)
                message.insert(advice + 2, UTF8ToWide(words) + L"\r\r");
        return message;
    }
    }
}

std::vector<std::wstring> QMWebGetClientFavoriteStyles()
{
    std::vector<std::wstring> names;
    CRecentStringList favorites(kFavoritesKey, kFavoritesKept);
    favorites.ReadList();
    for (const std::wstring& name : favorites.entries()) {
        if (!name.empty())
            names.push_back(name);
    }
    if (names.empty())
        names.assign(std::begin(kDefaultStyles), std::end(kDefaultStyles));
    return names;
}

void QMWebSetClientFavoriteStyles(const std::vector<std::wstring>& names)
{
    CRecentStringList favorites(kFavoritesKey, kFavoritesKept);
    favorites.ReadList();
    for (const std::wstring& name : names)
        favorites.Add(name);
    favorites.WriteList();
}

void QMWebAddToClientFavoriteStyles(const std::wstring& name)
{
    CRecentStringList favorites(kFavoritesKey, kFavoritesKept);
    favorites.ReadList();
    favorites.Add(name);
    favorites.WriteList();
}
