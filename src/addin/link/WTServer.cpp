/*
 * Carries out the citation server's methods as calls to the desktop application. Most methods take
 * a driver from connect(), which starts the application if need be, send one call and read the
 * result or the numbered kOut parameters from the reply. Searching and resolving also lend the
 * caller's sink to the application while they wait. Formatting returns once its request has been
 * taken, without the result. The style list and the current style are read from the preferences
 * instead, so they work without the application.
 */
#include "addin/link/WTServer.h"

#include "addin/link/DesktopApplication.h"
#include "addin/link/InkwAEHandler.h"
#include "addin/link/WTRecordSet.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/text/TextCase.h"

using namespace WT;
using Automation::kOut;
using Call = Automation::ServerCall;
using Texts = std::vector<std::wstring>;

namespace {

constinit Common::CPrefStringList favoriteStyles{"favoriteStyles"};
constinit Common::CPrefString strDefaultStyleName{"DefaultStyleName"};

// The first one also stands in for the current style when none is set.
constexpr const wchar_t* kDefaultStyles[] = {
    L"Annotated",          L"APA 6th",  L"Author-Date",     L"Chicago 17th Footnote",
    L"MHRA (Author-Date)", L"Numbered", L"Show All Fields", L"Turabian 9th Footnote",
    L"Vancouver"};

// The ending is looked for in a lower-case copy and cut from the name itself: "Vancouver.QMS"
// loses 4 characters and gives "Vancouver".
std::wstring withoutStyleExtension(std::wstring name)
{
    constexpr std::wstring_view kExtension = L".qms";
    if (Orvane::ToLower(name).ends_with(kExtension))
        name.resize(name.size() - kExtension.size());
    return name;
}

CAEDispatchDriver connect()
{
    return CAEDispatchDriver(EnsureServerIsRunning());
}

// The application keeps what it found until it is told that it isn't wanted: a search that it answered
// after we had given up would be kept until the link ends.
Platform::EventConnection::LateAnswer
releaseLateRecordSet(const std::shared_ptr<Platform::EventConnection>& link)
{
    // The link is held weakly, so a callback that waits for an answer doesn't keep it alive. Once
    // it is gone there is nothing to release.
    return [link = std::weak_ptr(link)](const Platform::EventReply& late) {
        const auto held = link.lock();
        if (!held || !late.ok())
            return;
        try {
            const Automation::Reply reply(late.value);
            // A false result means that no record set was made, so there is no id to read.
            if (reply.result<bool>())
                CAEDispatchDriver(held, reply.parameter<std::int64_t>(2))
                    .notify(Automation::RecordSetCall::Release);
        } catch (const CArchiveException&) {
            // An answer of another form holds nothing.
        }
    };
}

class WTServer final : public CBaseObject<IServer> {
public:
    CBasePtr<IRecordSet> SearchLibrary(const SearchSpec& spec, IMDLSink* sink) override
    {
        // One driver for the whole search: the sink is lent to this link alone, and the record set
        // is reached over the same link that made it.
        const CAEDispatchDriver driver = connect();
        // Must live until the reply is there, as the application may call the sink while the
        // search waits.
        const DocumentSinks::Loan loan(InkwAEHandler::sharedInstance().documentSinks(), sink, *driver.link());
        const auto reply =
            driver.InvokeHelper(Automation::MakeCall(0, Call::SearchLibrary, spec, kOut, loan.id()),
                                releaseLateRecordSet(driver.link()));
        if (!reply.result<bool>())
            return nullptr;
        return Orvane::CreateInstance<WTRecordSet>(
            CAEDispatchDriver(driver.link(), reply.parameter<std::int64_t>(2)));
    }

    bool ResolveUnformatted(std::wstring_view text, Citation& citation, IMDLSink* sink, bool first) override
    {
        const CAEDispatchDriver driver = connect();
        const DocumentSinks::Loan loan(InkwAEHandler::sharedInstance().documentSinks(), sink, *driver.link());
        const auto reply = driver.invoke(Call::ResolveUnformatted, text, citation, loan.id(), first);
        // The answer is read in full before `citation` is touched, so a failed call leaves it as
        // it was. Shared groups and display text are kept from the caller's; the rest is replaced,
        // even when the result is false.
        Citation answered = reply.parameter<Citation>(2);
        answered.SharedGroups = citation.SharedGroups;
        answered.DisplayText = citation.DisplayText;
        citation = std::move(answered);
        return reply.result<bool>();
    }

    void FormatBibliography(const FormatSpec& spec) override
    {
        const CAEDispatchDriver driver = connect();
        Platform::Event event = Automation::MakeCall(0, Call::FormatBibliography, spec);
        event.parameters.set(Automation::kRequestID, Automation::Marshal(spec.RequestID));

        InkwAEHandler& handler = InkwAEHandler::sharedInstance();
        const InkwAEHandler::FormatRequest request{spec.DocID, spec.RequestID};
        handler.expectFormatResult(request);
        try {
            driver.InvokeHelper(std::move(event));
            handler.awaitFormatResult(request, CAEDispatchDriver::FormatResultTimeout());
        } catch (...) {
            // Otherwise the entry, whose deadline is still Forever, would stay, and
            // isAwaitingFormatResult would go on saying true.
            handler.forgetFormatRequest(request);
            throw;
        }
    }

    void EditRefs(const std::vector<Citation>& citations) override
    {
        connect().invoke(Call::EditRefs, citations);
    }

    std::vector<Citation> GetSelectedRefs(std::wstring_view chosen) override
    {
        // An empty `chosen` is left out, not sent as an empty text. The list is parameter 1 in
        // both forms, since kOut comes first.
        return (chosen.empty() ? connect().invoke(Call::GetSelectedRefs, kOut)
                               : connect().invoke(Call::GetSelectedRefs, kOut, chosen))
            .parameter<std::vector<Citation>>(1);
    }

    void Help(int topic) override { connect().invoke(Call::Help, topic); }

    // These two serve the ribbon, which must not start the desktop application. The list is the favourites:
    // the user's own styles, as the style editor saves them, are chosen in the browser, which adds them.
    Texts GetStyleList() override
    {
        favoriteStyles.Synch();
        Texts names = favoriteStyles.value();
        for (std::wstring& name : names)
            name = withoutStyleExtension(std::move(name));
        // With no favourites the list would be empty, so the nine built-in names are given
        // instead.
        return names.empty() ? Texts(std::begin(kDefaultStyles), std::end(kDefaultStyles)) : names;
    }

    bool KeepsOwnDefaultStyle() override { return false; }

    std::wstring GetCurrentStyle() override
    {
        strDefaultStyleName.Synch();
        const std::wstring name = strDefaultStyleName;
        return name.empty() ? kDefaultStyles[0] : withoutStyleExtension(name);
    }

    bool ValidateStyle(std::wstring_view name) override
    {
        return connect().invoke(Call::ValidateStyle, name).result<bool>();
    }

    FullStyleList GetFullStyleList() override
    {
        const auto reply = connect().invoke(Call::GetFullStyleList, kOut, kOut, kOut);
        FullStyleList list{reply.parameter<std::wstring>(1), reply.parameter<Texts>(2),
                           reply.parameter<Texts>(3)};
        // Makes the two lists equally long, so that one index serves both: with 5 names and 3
        // categories, two empty categories are added.
        list.categories.resize(list.names.size());
        return list;
    }

    void AddStyleToFavorites(std::wstring_view name) override
    {
        connect().invoke(Call::AddStyleToFavorites, name);
    }

    std::optional<FigureLayoutSpec> GetFigureLayout(std::wstring_view style) override
    {
        const auto reply = connect().invoke(Call::GetFigureLayout, style, kOut);
        // The layout is read only when the result is true; otherwise the reply need not hold one.
        return reply.result<bool>() ? std::optional(reply.parameter<FigureLayoutSpec>(2)) : std::nullopt;
    }

    bool ValidateDelimiterPrefs(std::wstring_view open, std::wstring_view close) override
    {
        return connect().invoke(Call::ValidateDelimiterPrefs, open, close).result<bool>();
    }

    void SetDelimiterPrefs(std::wstring_view open, std::wstring_view close) override
    {
        // The application is told first: if that throws, our own preferences stay as they were.
        connect().invoke(Call::SetDelimiterPrefs, open, close);
        // What we now read from the application needs no copy of our own, which would hide later changes.
        Common::Preferences::strOpenExpr.Synch();
        Common::Preferences::strOpenExpr = open;
        Common::Preferences::strCloseExpr = close;
    }

    Texts GetLibList() override { return connect().invoke(Call::GetLibList, kOut).parameter<Texts>(1); }

    std::optional<ImportResult> ImportCitations(ImportMode mode, std::wstring_view libraryPath,
                                                const std::vector<Citation>& citations) override
    {
        const auto reply = connect().invoke(Call::ImportCitations, mode, libraryPath, citations, kOut);
        // Mode, path and citations are parameters 1 to 3, which makes the import result number 4.
        return reply.result<bool>() ? std::optional(reply.parameter<ImportResult>(4)) : std::nullopt;
    }

    void OpenLibrary(std::wstring_view path) override { connect().invoke(Call::OpenLibrary, path); }

    std::wstring GetDefaultLibraryFolder() override
    {
        return connect().invoke(Call::GetDefaultLibraryFolder).result<std::wstring>();
    }

    // An application that can't be started shows as CUserException here, not as false.
    bool CanService() override { return connect().invoke(Call::CanService).result<bool>(); }

    std::wstring GetRefTypes() override
    {
        return connect().invoke(Call::GetRefTypes, kOut).parameter<std::wstring>(1);
    }

    std::vector<CStyledString> GetRecordPreview(std::wstring_view recordXml) override
    {
        return connect()
            .invoke(Call::GetRecordPreview, recordXml, kOut)
            .parameter<std::vector<CStyledString>>(2);
    }

    void FindUpdates(const std::vector<Citation>& citations) override
    {
        connect().invoke(Call::FindUpdates, citations);
    }

    // The driver is dropped at once; what counts is that the application runs, or that
    // CUserException is thrown.
    void Connect() override { connect(); }

    // Goes through connect(), so an application that isn't running is started first.
    void ActivateApp() override { connect().post({Platform::kCoreEventClass, Platform::kOpenDocuments, {}}); }
};

} // namespace

CBasePtr<IServer> CreateServer_QM()
{
    return CreateInstance<WTServer>();
}
