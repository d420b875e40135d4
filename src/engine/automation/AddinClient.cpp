/*
 * Serves the calls of a word processor add-in and keeps what belongs to it between calls: record
 * sets under tokens, the embedded records of the scanned document and the cited records of
 * formatted ones. Searches and the resolving of citations answer directly, asking the add-in for
 * its document's records where needed. Format requests are queued and handled one by one: the
 * formatter works on a pool thread, comes back to the main thread for what it must ask, and goes
 * round again until it has a result.
 */
#include "engine/automation/AddinClient.h"

#include "citation/automation/WordProcessorWait.h"
#include "engine/automation/CitationSearch.h"
#include "engine/automation/DocumentFormatter.h"
#include "engine/automation/DocumentRecords.h"
#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/core/UserInterface.h"
#include "foundation/strings/LocalString.h"
#include "platform/events/EventConnection.h"
#include "web/SitePrefs.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QThreadPool>
#include <QTimer>

#include <thread>

using namespace Automation;
using Platform::EventConnection;

namespace Engine {
namespace {

constexpr std::chrono::seconds kKeyboardQueryTimeout{2};
// What the add-in reads of its document is quick while its program is free, but a long document can take a
// while.
constexpr std::chrono::seconds kDocumentQueryTimeout{60};

// A test that stops the application while a request of the add-in is taken and unanswered names a file in
// Settings.xml, which it makes to let formatting go on; without that setting nothing waits.
void HoldFormattingForTest()
{
    std::wstring until;
    if (!CSitePrefs::GetSetting(CSitePrefs::kHoldFormatUntil, until))
        return;
    while (!QFile::exists(QString::fromStdWString(until)))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

constexpr const char* kNotResponding = "The word processor is not responding. Error = %d";
constexpr const char* kStoppedWaiting = "Quillmark stopped waiting for the word processor.";
// Go to Word Processor, Insert Selected Citations, Format Bibliography, Import and Preferences.
constexpr int kCommandsInMenu[] = {3, 4, 2, 10, 12};

std::vector<AddinClient*>& clients()
{
    static auto* const all = new std::vector<AddinClient*>; // Links last until the process ends.
    return *all;
}

} // namespace

AddinClient& AddinClient::Of(EventConnection& link)
{
    // The client is a child object of its link, so a second call on the same link finds the same
    // client. The link, as the parent, deletes it.
    auto* known = link.findChild<AddinClient*>({}, Qt::FindDirectChildrenOnly);
    return known ? *known : *new AddinClient(link);
}

std::vector<std::shared_ptr<EventConnection>> AddinClient::Links()
{
    std::vector<std::shared_ptr<EventConnection>> links;
    for (const AddinClient* client : clients()) {
        if (client->m_link.isOpen())
            links.push_back(client->m_link.shared_from_this());
    }
    return links;
}

AddinClient::AddinClient(EventConnection& link) : QObject(&link), m_link(link)
{
    clients().push_back(this);
}

AddinClient::~AddinClient()
{
    // When the link is destroyed, this runs from its QObject base, after the link's own part has
    // gone, so m_link mustn't be used here.
    std::erase(clients(), this);
}

Reply AddinClient::searchLibrary(const WT::SearchSpec& spec, std::int64_t sink)
{
    // Runs on each way out, exceptions included, so the add-in's sink is released whatever the
    // search does.
    const QScopeGuard releaseSink([&] { release(sink); });
    const bool wantsFigures = spec.Target == WT::SearchTarget::Figures;
    const std::vector<CitedRecord> embedded = readEmbeddedRecords(wantsFigures ? kNoSink : sink);
    auto found = SearchForCitations(spec, LibrariesInUse(), embedded, m_matcher);
    // Tokens start at 1 and aren't reused. The search comes first, so one that throws uses up no
    // token. callRecordSet finds the set by this token until the add-in releases it.
    m_recordSets[++m_lastToken] = std::move(found);
    return Reply::Result(true).withParameter(2, m_lastToken);
}

Reply AddinClient::resolveUnformatted(std::wstring_view text, WT::Citation citation, std::int64_t sink,
                                      bool first)
{
    const QScopeGuard releaseSink([&] { release(sink); });
    if (first) {
        forgetDocument();
        m_resolvedRecords = {};
    }
    CitationMatcher::Match match = m_matcher.match(text, LibrariesInUse(), WT::UnformattedSpec());
    if (!match.isCitation)
        return Reply::Result(false).withParameter(2, citation);

    citation = std::move(match.citation);
    const bool isNote = !citation.Note.empty();
    std::optional<CitedRecord> record;
    // A single library match is taken; with none, the document's own records are tried, unless the
    // citation has a note. Two or more matches leave record empty, so the answer is false without
    // a note, but the add-in still gets the parsed citation.
    if (match.records.size() == 1)
        record = m_resolvedRecords.inLibrary(match.records.front());
    else if (match.records.empty() && !isNote)
        record = findEmbedded(citation, sink);
    if (record)
        record->identify(citation);
    return Reply::Result(record || isNote).withParameter(2, citation);
}

void AddinClient::formatBibliography(WT::FormatSpec spec)
{
    m_formatRequests.push_back(std::move(spec));
    // The flag stays true until the queue runs empty. Of three requests in a row, the first starts
    // formatNext, and the answers to the first and second start the others.
    if (!std::exchange(m_isFormatting, true))
        QTimer::singleShot(0, this, &AddinClient::formatNext);
}

// One request at a time, so that the results go out in the order of the requests.
void AddinClient::formatNext()
{
    if (m_formatRequests.empty()) {
        m_isFormatting = false;
        return;
    }
    WT::FormatSpec spec = std::move(m_formatRequests.front());
    m_formatRequests.pop_front();
    // Copied before spec is moved away, since a failure must still be answered under these ids;
    // that answer also starts the next request.
    const FormatIds ids{spec.DocID, spec.RequestID};
    try {
        CitedRecordCache& cited = formattedDocument(spec.DocID);
        // Read once, as the scan before the format resolved them.
        cited.adopt(std::move(m_resolvedRecords));
        formatAside(ids, std::make_shared<DocumentFormatter>(std::move(spec), m_matcher, cited));
    } catch (...) {
        answerFormatFailure(ids);
    }
}

// On a thread of the pool, so that the window, and the add-in's other calls, are answered meanwhile. The
// formatter holds what it needs, and is released on the main thread; the result goes out from there.
void AddinClient::formatAside(FormatIds ids, std::shared_ptr<DocumentFormatter> formatter)
{
    QThreadPool::globalInstance()->start([client = QPointer(this), ids,
                                          formatter = std::move(formatter)]() mutable {
        std::optional<Platform::Event> answer;
        std::exception_ptr failure;
        try {
            HoldFormattingForTest();
            if (const std::optional<WT::FormatResult> result = formatter->formatAside())
                answer = MakeEvent(kFormatResult, *result, ids.document, ids.request, std::wstring());
        } catch (...) {
            // An exception mustn't leave the pool's thread, so it is carried over to the main
            // thread.
            failure = std::current_exception();
        }
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        // Queued on the application and not on the client, which may be deleted meanwhile; the
        // queued function tests for that first.
        QMetaObject::invokeMethod(
            application,
            [client, ids, formatter = std::move(formatter), answer = std::move(answer), failure]() mutable {
                if (!client)
                    return;
                try {
                    // Thrown again here so that the handler below is active when
                    // answerFormatFailure needs the exception.
                    if (failure)
                        std::rethrow_exception(failure);
                    if (answer)
                        return client->answerFormat(std::move(*answer));
                    // Without an answer the formatter has something to ask. That is settled here,
                    // and the same formatter goes back to the pool for another pass; the request
                    // isn't finished, so formatNext isn't called.
                    formatter->answerAsked();
                    client->formatAside(ids, std::move(formatter));
                } catch (...) {
                    client->answerFormatFailure(ids);
                }
            },
            Qt::QueuedConnection);
    });
}

void AddinClient::answerFormat(Platform::Event result)
{
    m_link.post(std::move(result));
    formatNext();
}

void AddinClient::answerFormatFailure(FormatIds ids)
{
    std::wstring failure;
    try {
        // Picks up the exception of the caller's handler. The text of a runtime_error goes to the
        // add-in as it is, and other exceptions become the message of their status.
        throw;
    } catch (const std::runtime_error& error) {
        failure = Common::UTF8ToWide(error.what());
    } catch (...) {
        failure = OVServices::StatusMessage(StatusOfCurrentException());
    }
    answerFormat(MakeEvent(kFormatResult, WT::FormatResult(), ids.document, ids.request, failure));
}

CitedRecordCache& AddinClient::formattedDocument(int id)
{
    // The records of a paper take some megabytes, and the add-in doesn't say when one closes.
    constexpr std::size_t kDocumentsKept = 4;
    // Only an unknown id pushes another out, and the lowest id goes, not the one unused for
    // longest: with 3, 5, 8 and 9 kept, a request for 12 drops 3.
    if (!m_formattedDocuments.contains(id) && m_formattedDocuments.size() >= kDocumentsKept)
        m_formattedDocuments.erase(m_formattedDocuments.begin());
    return m_formattedDocuments[id];
}

Reply AddinClient::callRecordSet(const Request& request)
{
    using Call = RecordSetCall;
    const auto found = m_recordSets.find(request.object());
    Require(found != m_recordSets.end(), Status::NotFound);
    WT::IRecordSet& set = *found->second;
    const auto number = [&](int position) { return request.parameter<int>(position); };
    const auto record = [&] { return request.parameter<WT::RecordID>(1); };

    // Outputs come after the inputs: GetRow takes one number and answers in parameter 2, GetRange
    // takes two and answers in 3. Release returns at once, as set mustn't be used after its entry
    // is erased.
    switch (request.call<Call>()) {
    case Call::Release: m_recordSets.erase(found); return {};
    case Call::GetRow: return Reply().withParameter(2, set.GetRow(number(1)));
    case Call::GetRange: return Reply().withParameter(3, set.GetRange(number(1), number(2)));
    case Call::Find: return Reply::Result(set.Find(number(1), number(2), request.text(3)));
    case Call::Sort: set.Sort(number(1), request.parameter<bool>(2)); return {};
    case Call::GetCount: return Reply::Result(set.GetCount());
    case Call::GetDatabase: return Reply::Result(set.GetDatabase(record()));
    case Call::GetCitation: return Reply().withParameter(2, set.GetCitation(record()));
    case Call::GetPreview: return Reply().withParameter(2, set.GetPreview(record()));
    case Call::GetFigure: return Reply().withParameter(2, set.GetFigure(record()));
    }
    Fail(Status::Failed);
}

void AddinClient::fetchKeyboardBindings()
{
    WT::HotKeys hotKeys;
    for (std::size_t index = 0; index < hotKeys.size(); ++index) {
        Platform::EventReply reply = m_link.call(
            MakeCall(0, ClientSinkCall::GetKeyboardBinding, kCommandsInMenu[index]), kKeyboardQueryTimeout);
        // One missing answer ends the query and leaves the menus as they were, so a partly filled
        // set isn't shown.
        if (!reply.ok())
            return;
        const auto binding = Reply(std::move(reply.value)).result<std::uint32_t>();
        // The low byte is the character and the upper half the modifiers: 0x00020043 gives 0x43
        // and 2.
        hotKeys[index].character = binding & 0xFF;
        hotKeys[index].modifiers = binding >> 16;
    }
    ShowKeyboardBindings(hotKeys);
}

std::optional<CitedRecord> AddinClient::findEmbedded(const WT::Citation& citation, std::int64_t sink)
{
    // An empty answer is kept too, so a scan reads the document once; if the reading throws,
    // nothing is stored and the next citation asks again.
    if (!m_scannedDocument)
        m_scannedDocument = readEmbeddedRecords(sink);
    const CitedRecord* found = nullptr;
    for (const CitedRecord& record : *m_scannedDocument) {
        // exchange returns the earlier fit: null at the first record that fits, so the loop goes
        // on, and non-null at the second, where the citation is ambiguous and gets no record.
        if (record.fits(citation) && std::exchange(found, &record))
            return std::nullopt;
    }
    return found ? std::optional(*found) : std::nullopt;
}

std::vector<CitedRecord> AddinClient::readEmbeddedRecords(std::int64_t sink)
{
    if (sink == kNoSink)
        return {};
    Platform::EventReply reply = ask(MakeCall(sink, DocumentSinkCall::GetCitations, kOut));
    // A refused or null answer counts as a document without records, unlike a timeout or a cancel,
    // for which ask throws.
    if (!reply.ok() || reply.value.isNull())
        return {};
    const auto citations = Reply(std::move(reply.value)).parameter<std::vector<WT::Citation>>(1);
    return m_embeddedRecords.of(citations, LibrariesInUse());
}

Platform::EventReply AddinClient::ask(Platform::Event event)
{
    WordProcessorWait waiting(CreateUndoableProgress);
    Platform::EventReply reply = m_link.call(std::move(event), kDocumentQueryTimeout, waiting.check());
    switch (reply.error) {
    case Platform::EventError::Cancelled: throw std::runtime_error(Common::LocalString(kStoppedWaiting));
    case Platform::EventError::TimedOut:
    case Platform::EventError::Disconnected:
        throw std::runtime_error(Common::ToUTF8(wLocalString(kNotResponding, static_cast<int>(reply.error))));
    // Other errors are returned, so the caller must still test ok().
    default: return reply;
    }
}

void AddinClient::release(std::int64_t sink)
{
    if (sink != kNoSink)
        m_link.post(MakeCall(sink, DocumentSinkCall::Release));
}

void ShowKeyboardBindings(const WT::HotKeys& hotKeys)
{
    std::array<Quillmark::KeyboardBinding, std::size(kCommandsInMenu)> bindings;
    for (std::size_t index = 0; index < bindings.size(); ++index)
        bindings[index] = {hotKeys[index].character, hotKeys[index].modifiers};
    if (const auto application = UserInterface::instance().callback())
        application->UpdateInkwKeyboardBindings(bindings);
}

} // namespace Engine
