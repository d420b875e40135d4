/*
 * Answers the calls that the add-in sends as events. InstallAutomationServer registers a handler
 * for each of three interfaces; the handler wraps the event in a Request, finds the AddinClient of
 * the connection that sent it and passes both to a function that switches on the call. Searches,
 * formatting and record sets are left to that AddinClient, which also lends its matcher to find
 * cited records, while the other server calls are done here with the user interface's callback,
 * the libraries and the preferences. A call that can't be carried out throws.
 */
#include "engine/automation/AutomationServer.h"

#include "engine/automation/AddinClient.h"
#include "engine/automation/CitationImport.h"
#include "engine/automation/DocumentFormatter.h"
#include "engine/automation/DocumentRecords.h"
#include "engine/core/Guard.h"
#include "engine/core/Registry.h"
#include "engine/core/UserInterface.h"
#include "engine/query/FieldNames.h"
#include "engine/store/Library.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/record/RecordIdText.h"
#include "foundation/strings/LocalString.h"
#include "foundation/xml/CXmlWriter.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "platform/settings/PreferenceDomain.h"
#include "services/IRefTypeService.h"
#include "services/LocalNumbering.h"

#include <ranges>

using namespace Automation;
using Common::ToUTF8;
using Common::UTF8ToWide;
using Platform::EventConnection;
using Platform::EventReply;

namespace Engine {
namespace {

using Citations = std::vector<WT::Citation>;
using Texts = std::vector<std::wstring>;

CBasePtr<Quillmark::IUIServicesCallback> application()
{
    // Asked for anew at each use and not kept. Without a callback the call fails here with
    // CannotInitialize, so that callers can use the result unchecked; canService, which has to
    // answer false in that case, goes to UserInterface itself.
    auto callback = UserInterface::instance().callback();
    Require(static_cast<bool>(callback), Status::CannotInitialize);
    return callback;
}

// Of those that an open library has, each once.
std::vector<RecordId> libraryRecordsOf(const Citations& citations, CitationMatcher& matcher)
{
    DocumentRecords records(LibrariesInUse(), matcher);
    for (const WT::Citation& citation : citations) {
        // Citations with a note are passed over, so a list of nothing but notes ends in the error
        // below.
        if (citation.Note.empty())
            records.add(citation);
    }
    std::vector<RecordId> ids;
    for (const CitedRecord& record : records.all()) {
        // The id is null for a record known only from the copy in the document.
        if (record.id())
            ids.push_back(record.id());
    }
    // Callers thus always get at least one id. Both evaluate this list before they activate the
    // application, so on failure no window comes forward.
    if (ids.empty())
        throw std::runtime_error(
            Common::LocalString("The cited references are in none of the open libraries."));
    return ids;
}

void editReferences(const std::vector<RecordId>& ids)
{
    application()->ActivateApp();
    for (const RecordId& id : ids)
        application()->OpenRecord(id);
}

// Selected in their libraries' windows, where the user can have updates looked for.
void showReferences(const std::vector<RecordId>& ids)
{
    const auto databases = Service<OVServices::IDatabaseService>(OVServices::CoreServiceID::Database);
    // DisplayRecordList takes the path of one library, hence the grouping. Records 1 and 3 of
    // library A and 7 of library B, in whatever order they are cited, make two calls: one with 1
    // and 3, one with 7. Within a library the order of the citations stays.
    std::map<std::string, std::vector<RecordId>> idsByLibrary;
    for (const RecordId& id : ids)
        idsByLibrary[Library::Holding(id).path().utf8()].push_back(id);
    application()->ActivateApp();
    for (const auto& [path, ofLibrary] : idsByLibrary)
        application()->DisplayRecordList(path, databases->CreateRecordList(ofLibrary),
                                         databases->CreateRecordList(ofLibrary));
}

Citations selectedReferences()
{
    Citations citations;
    // Without a selection list the answer is an empty list and not a failure.
    if (const auto selected = application()->GetSelectedRecords()) {
        for (const RecordId& id : selected->GetRecordIDs())
            citations.push_back(CitedRecord::InLibrary(id).citation());
    }
    return citations;
}

// One record to a line, as the application's Insert Selected Citations carries them to the add-in. Those that
// have gone since, as their library was closed, are left out.
Citations chosenReferences(const std::wstring& chosen)
{
    Citations citations;
    const std::string lines = ToUTF8(chosen);
    // An empty text has no lines and gives an empty list.
    for (const auto line : std::views::split(lines, '\n')) {
        const std::optional<RecordId> id = RecordIdFromText(std::string_view(line.begin(), line.end()));
        // Checked before InLibrary, which throws for a record that has gone and would make the
        // whole call fail for one stale line. A record in the Trash still counts as there, since
        // only Nowhere is refused.
        if (const Library* library = id ? Library::Find(id->database) : nullptr;
            library && library->placeOf(*id) != Place::Nowhere)
            citations.push_back(CitedRecord::InLibrary(*id).citation());
    }
    return citations;
}

Texts favoriteStyles()
{
    Texts names;
    for (const std::string& name : application()->GetStyleFavoritesList())
        names.push_back(UTF8ToWide(name));
    return names;
}

Reply fullStyleList()
{
    std::string folder;
    std::vector<Quillmark::StyleListEntry> styles;
    Require(application()->GetStyleList(folder, styles), Status::Failed);
    // Filled side by side: the category at an index belongs to the name at the same index, so
    // neither list may skip an entry.
    Texts names, categories;
    for (const Quillmark::StyleListEntry& style : styles) {
        names.push_back(UTF8ToWide(style.name));
        categories.push_back(UTF8ToWide(style.category));
    }
    return Reply().withParameter(1, UTF8ToWide(folder)).withParameter(2, names).withParameter(3, categories);
}

bool areValidDelimiters(std::wstring_view open, std::wstring_view close)
{
    using Common::Preferences::IsValidCitSymbol;
    // Equal symbols are refused even when each is valid by itself, since the end of a citation
    // could not be told from its start.
    return IsValidCitSymbol(open) && IsValidCitSymbol(close) && open != close;
}

void setDelimiters(std::wstring_view open, std::wstring_view close)
{
    Common::Preferences::strOpenExpr = open;
    Common::Preferences::strCloseExpr = close;
}

Texts libraryPaths()
{
    Texts paths;
    for (const auto& library : LibrariesInUse())
        paths.push_back(library->path().wide());
    return paths;
}

CBasePtr<Library> libraryToImportInto(WT::ImportMode mode, const CPath& path)
{
    // The mode decides twice: which libraries are searched for the path, and whether a library
    // that isn't among them is created or opened.
    const bool isNew = mode == WT::ImportMode::NewLibrary;
    for (const auto& library : isNew ? Libraries() : LibrariesInUse()) {
        // Canonical forms are compared, so that another spelling of the same path finds the
        // library that is already there.
        if (library->path().canonical() == path.canonical())
            return library;
    }
    const auto database =
        isNew ? application()->CreateLibrary(path.utf8()) : application()->OpenLibrary(path.utf8());
    // Null when the library could not be created or opened, which importCitations answers with
    // false.
    return database ? &Library::Of(*database) : nullptr;
}

Reply importCitations(const Request& request)
{
    const auto citations = request.parameter<Citations>(3);
    const auto library = libraryToImportInto(request.parameter<WT::ImportMode>(1), request.text(2));
    if (!library)
        return Reply::Result(false);
    // True says that there was a library to import into, even if no citation brought a record.
    // What became of each citation is in parameter 4, after the three that came in.
    return Reply::Result(true).withParameter(4, ImportCitedRecords(citations, *library));
}

std::wstring defaultLibraryFolder()
{
    const CPath last = PreferenceDomain::application().string("LastSaveDir");
    // The folder saved to last may have been deleted or never set; the documents folder stands in
    // then.
    return last.is_directory() ? last.wide() : Platform::Folders::documents().toStdWString();
}

bool canService()
{
    // The callback is tested before it is used, as there may be none yet. After that a single busy
    // library is enough for a false, and Library::All() is asked, not just the libraries in use.
    const auto callback = UserInterface::instance().callback();
    return callback && callback->CanService() &&
           std::ranges::none_of(Library::All(), [](const auto& library) { return library->isBusy(); });
}

// Under local numbers.
std::wstring referenceTypeTable()
{
    CXmlWriter xml;
    xml.OpenElement("RefTypes");
    const auto types = Service<Quillmark::IRefTypeService>(OVServices::ServiceID::ReferenceTypes);
    for (const Quillmark::ReferenceType& type : types->GetReferenceTypes()) {
        xml.OpenElement("RefType");
        // The add-in gets mapped numbers here and for the fields below, while the name is looked
        // up with the global one.
        xml.AddAttribute("id", MapRefType::GlobaltoQM(type.id));
        xml.AddAttribute("name", TypeName(type.id));
        for (const auto& [field, label] : type.fields) {
            xml.OpenElement("Field");
            xml.AddAttribute("id", MapField::GlobaltoQM(field));
            xml.CloseElement(label);
        }
        xml.CloseElement();
    }
    xml.CloseElement();
    return UTF8ToWide(xml.GetOutput());
}

Reply figureLayout(const std::wstring& style)
{
    const auto layout = FigureLayoutOf(style);
    // Parameter 2 is present only with a true result, so the receiver has to look at the result
    // first.
    return layout ? Reply::Result(true).withParameter(2, *layout) : Reply::Result(false);
}

std::vector<CStyledString> recordPreview(std::wstring xml)
{
    // A preview begins with the reference type even if the record has no fields, so without this
    // test an empty text would not give an empty list.
    return xml.empty() ? std::vector<CStyledString>() : CitedRecord::Embedded(std::move(xml)).preview();
}

Reply callServer(const Request& request, AddinClient& client)
{
    using Call = ServerCall;
    // These three are functions so that a parameter is read only in the cases that use it; the
    // same number holds a different type from call to call.
    const auto utf8 = [&] { return ToUTF8(request.text(1)); };
    const auto sink = [&] { return request.parameter<std::int64_t>(3); };
    const auto cited = [&] { return libraryRecordsOf(request.parameter<Citations>(1), client.matcher()); };

    switch (request.call<Call>()) {
    case Call::SearchLibrary: return client.searchLibrary(request.parameter<WT::SearchSpec>(1), sink());
    case Call::ResolveUnformatted:
        return client.resolveUnformatted(request.text(1), request.parameter<WT::Citation>(2), sink(),
                                         request.parameter<bool>(4));
    case Call::FormatBibliography: {
        auto spec = request.parameter<WT::FormatSpec>(1);
        // Replaces whatever ID the specification came with by that of this request, and has to
        // happen before the specification is moved away.
        spec.RequestID = request.requestId();
        client.formatBibliography(std::move(spec));
        return {};
    }
    case Call::EditRefs: editReferences(cited()); return {};
    case Call::GetSelectedRefs:
        // Parameter 2 is optional: where it is present, even if empty, its lines are used and the
        // selection in the application is ignored.
        return Reply().withParameter(1, request.has(2) ? chosenReferences(request.text(2))
                                                       : selectedReferences());
    case Call::Help:
        application()->ActivateApp();
        application()->Help(request.parameter<int>(1));
        return {};
    case Call::GetStyleList: return Reply().withParameter(1, favoriteStyles());
    case Call::GetCurrentStyle: return Reply::Result(UTF8ToWide(application()->GetCurrentStyle()));
    case Call::ValidateStyle: return Reply::Result(application()->ValidateStyle(utf8()));
    case Call::ValidateDelimiterPrefs:
        return Reply::Result(areValidDelimiters(request.text(1), request.text(2)));
    case Call::SetDelimiterPrefs: setDelimiters(request.text(1), request.text(2)); return {};
    case Call::GetFullStyleList: return fullStyleList();
    case Call::AddStyleToFavorites: application()->AddStyleToFavorites(utf8()); return {};
    case Call::GetLibList: return Reply().withParameter(1, libraryPaths());
    case Call::ImportCitations: return importCitations(request);
    case Call::OpenLibrary: application()->OpenLibrary(utf8()); return {};
    case Call::GetDefaultLibraryFolder: return Reply::Result(defaultLibraryFolder());
    case Call::CanService: return Reply::Result(canService());
    case Call::GetRefTypes: return Reply().withParameter(1, referenceTypeTable());
    case Call::GetFigureLayout: return figureLayout(request.text(1));
    // The list goes back as parameter 2, since 1 is the XML that came in.
    case Call::GetRecordPreview: return Reply().withParameter(2, recordPreview(request.text(1)));
    case Call::FindUpdates: showReferences(cited()); return {};
    }
    // Each case above returns, so only a call number without a case gets here. The switch has no
    // default, which lets the compiler warn when a new ServerCall is not handled.
    Fail(Status::Failed);
}

Reply callRecordSet(const Request& request, AddinClient& client)
{
    return client.callRecordSet(request);
}

Reply callServerSink(const Request& request, AddinClient& client)
{
    // Unlike in callServer, a number without a case is no failure: it gets the same empty reply as
    // the others. The first two calls make the client fetch the keyboard bindings, whereas
    // OnChangeSandboxedPrefs brings them along.
    switch (request.call<ServerSinkCall>()) {
    case ServerSinkCall::OnChangePrefs:
    case ServerSinkCall::OnApplicationChanged: client.fetchKeyboardBindings(); break;
    case ServerSinkCall::OnDocumentClosed: client.forgetDocument(); break;
    case ServerSinkCall::OnChangeSandboxedPrefs:
        ShowKeyboardBindings(request.parameter<WT::HotKeys>(1));
        break;
    }
    return {};
}

} // namespace

void InstallAutomationServer(Platform::EventEndpoint& endpoint)
{
    using Answer = Reply (*)(const Request&, AddinClient&);
    // The three functions share one signature, so a further interface needs only its function and
    // a row here.
    constexpr std::pair<FourCC, Answer> kInterfaces[] = {{kInterfaceOf<ServerCall>, callServer},
                                                         {kInterfaceOf<RecordSetCall>, callRecordSet},
                                                         {kInterfaceOf<ServerSinkCall>, callServerSink}};
    // The endpoint sends the text of what is thrown back as the call's failure.
    for (const auto& [id, answer] : kInterfaces) {
        // The handler outlives this loop, so it holds the function pointer by value.
        endpoint.setHandler(Platform::kAddinEventClass, id,
                            [answer](const Event& event, EventConnection& sender) -> EventReply {
                                // The client is looked up for each event, as one handler serves
                                // all connections. The Request is a temporary that ends with this
                                // statement, so an answer must not keep a reference to it.
                                return answer(Request(event), AddinClient::Of(sender));
                            });
    }
}

} // namespace Engine
