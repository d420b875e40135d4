#include "desktop/services/ServicesFeature.h"

#include "desktop/manuscript/QMRTFDocScanController.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/features/IStyleProvider.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/shell/windows/ApplicationState.h"
#include "foundation/failure/FailureReporter.h"
#include "foundation/failure/StatusError.h"
#include "foundation/record/RecordIdText.h"
#include "foundation/search/SearchSpec.h"
#include "foundation/search/SortSpec.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "gateway/RecordListOutput.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/ServiceEvents.h"
#include "services/IRecordListExtension.h"
#include "sharedkit/QMHelpContext.h"

#include <QFileInfo>
#include <QString>

#include <sstream>

using namespace Platform;
using namespace Services;

namespace {

using RecordList = CBasePtr<OVServices::IRecordList>;

constexpr Request kRequests[] = {kStatus, kFind, kRowFields, kRowCitation, kRowReference, kSelectionCitation,
                                 kSort,   kScan, kHelp};

constexpr std::string_view kAllFieldsStyle = "Show All Fields";

EventReply replyWith(std::initializer_list<std::pair<Keyword, EventValue>> values)
{
    EventReply reply;
    for (const auto& [keyword, value] : values)
        reply.value.set(keyword, value);
    return reply;
}

std::string citationOf(const OVServices::IRecordList& records)
{
    std::string text;
    ThrowOnError(GetRecordListExtension()->GetTemporaryCitations(records, text));
    return text;
}

EventReply status()
{
    // A dialog is up, or work that serves the windows' events as it goes, as a compression or an online
    // search, holds the commands back.
    if (IsApplicationBusy())
        return replyWith(
            {{kCanServe, false},
             {kMessage,
              Common::LocalString(
                  "Quillmark is waiting for user information.  Please switch to the Quillmark program.")}});
    if (QMDocumentController::shared().libraryDocuments().empty())
        return replyWith({{kCanServe, false}, {kMessage, Common::LocalString("No Open Libraries.")}});
    return replyWith({{kCanServe, true}});
}

// Of the records in every open library that hold the text in any field. A selection often ends with the
// line break or the space after it, and one across lines breaks where its text wrapped: those are spaces.
RecordList search(const std::string& text)
{
    SearchTerm term;
    term.value = QString::fromStdString(text).simplified().toStdWString();
    const std::string query = SearchSpec{.terms = {term}}.make_xml_query();
    RecordList all;
    for (const ILibraryWindow* library : QMDocumentController::shared().libraryDocuments()) {
        RecordList hits;
        ThrowOnError(library->getDatabase()->Search(query, nullptr, nullptr, hits));
        all = all ? all->Union(*hits) : hits;
    }
    return all;
}

EventReply selectionCitation()
{
    const ILibraryWindow* library = QMDocumentController::shared().frontDocument();
    const RecordList selected = library ? library->GetSelectedRecordList() : RecordList();
    if (!selected || selected->GetCount() == 0)
        return {};
    return replyWith({{kCitation, citationOf(*selected)}});
}

// In a window of its own, and the sender is told when it has closed, so that it can delete the file.
EventReply scan(const Platform::Event& event, EventConnection& sender)
{
    const std::string* path = event.parameters[kPath].get<std::string>();
    if (!path || !QFileInfo(QString::fromStdString(*path)).isFile())
        return EventReply::failure(Common::LocalString("The manuscript could not be read."));
    auto* window = new QMRTFDocScanController;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The file is the sender's copy, in a folder of its own that goes with the window, under the name of
    // the user's manuscript.
    const std::string* paper = event.parameters[kPaper].get<std::string>();
    if (!window->processCopyOf(CPath(*path), paper ? CPath(*paper) : CPath())) {
        delete window;
        return EventReply::failure(Common::LocalString("The manuscript could not be scanned."));
    }
    QObject::connect(window, &QMRTFDocScanController::scanNextRequested, window, [window] {
        if (const auto chosen = QMRTFDocScanController::choosePaper())
            window->processDocumentFile(*chosen);
    });
    QObject::connect(window, &QObject::destroyed, [peer = sender.weak_from_this(), path = *path] {
        if (const auto connection = peer.lock()) {
            EventValue parameters;
            parameters.set(kPath, path);
            connection->post({kEventClass, kScanComplete, std::move(parameters)});
        }
    });
    BringToFront(window);
    return {};
}

} // namespace

// The hits of the last find that had any, until the next one.
class ServiceSession {
public:
    EventReply find(const Platform::Event& event)
    {
        const std::string* text = event.parameters[kText].get<std::string>();
        if (!text || QString::fromStdString(*text).trimmed().isEmpty() ||
            QMDocumentController::shared().libraryDocuments().empty())
            return {};
        const RecordList hits = search(*text);
        if (!hits || hits->GetCount() == 0)
            return {};
        m_hits = hits;
        return replyWith({{kCitation, std::int64_t{hits->GetCount()}}});
    }

    EventReply rowFields(const Platform::Event& event) const
    {
        const std::optional<int> row = rowOf(event);
        if (!row)
            return {};
        const RecordId id = m_hits->GetRecordID(*row);
        QMRecord record;
        LoadXML(id, record);
        CBasePtr<OVServices::IDatabase> database;
        ThrowOnError(m_hits->GetDatabase(id, database));
        const auto text = [&](Field field) { return Common::ToUTF8(record.GetField(field).text()); };
        return replyWith(
            {{kAuthor, Common::ToUTF8(FirstAuthor(record.GetField(Field::Author).text()))},
             {kYear, text(Field::Year)},
             {kTitle, text(Field::Title)},
             {kLibrary, QFileInfo(QString::fromStdString(database->GetPath())).fileName().toStdString()},
             {kRecordId, RecordIdToText(id)}});
    }

    EventReply rowCitation(const Platform::Event& event) const
    {
        const std::optional<int> row = rowOf(event);
        if (!row)
            return {};
        return replyWith({{kCitation, citationOf(*m_hits->CopyRange(*row, 1))}});
    }

    // In the style that shows every field, or else in the user's.
    EventReply rowReference(const Platform::Event& event) const
    {
        const std::optional<int> row = rowOf(event);
        if (!row)
            return {};
        auto* styles = Providers::application().find<IStyleProvider>();
        const bool allFields = styles && styles->ValidateStyle(kAllFieldsStyle);
        std::ostringstream html;
        const auto mark = FailureReporter::shared().mark();
        try {
            if (SaveRecordList(*m_hits->CopyRange(*row, 1), PrintStream::OutputFormat::Html, html,
                               {allFields ? Common::UTF8ToWide(kAllFieldsStyle) : std::wstring()}))
                return replyWith({{kCitation, std::move(html).str()}});
        } catch (const std::exception&) {
        }
        // In the reference's place in the asker's window, in words of its own rather than the engine's;
        // what the formatter reported goes with it.
        FailureReporter::shared().clearErrorsSince(mark);
        return EventReply::failure(Common::LocalString("Error: Unable to format citation"));
    }

    // On one field, so that the rows come in the order that the window shows.
    EventReply sort(const Platform::Event& event)
    {
        const std::int64_t* selector = event.parameters[kSortField].get<std::int64_t>();
        const bool* descending = event.parameters[kDescending].get<bool>();
        if (!selector || !descending)
            return {};
        if (!m_hits)
            return replyWith({{kSorted, false}});
        SortSpec order;
        order.AppendField(*selector == 1   ? Field::Year
                          : *selector == 2 ? Field::Title
                                           : Field::Author,
                          !*descending);
        order.setLocale(L"en_US");
        RecordList sorted;
        if (GetRecordListExtension()->Sort(*m_hits, order.GetXML(), nullptr, sorted) != Status::Ok || !sorted)
            return replyWith({{kSorted, false}});
        m_hits = sorted;
        return replyWith({{kSorted, true}});
    }

private:
    std::optional<int> rowOf(const Platform::Event& event) const
    {
        const std::int64_t* row = event.parameters[kRow].get<std::int64_t>();
        if (!row || !m_hits || *row < 0 || *row >= m_hits->GetCount())
            return std::nullopt;
        return static_cast<int>(*row);
    }

    RecordList m_hits;
};

ServicesFeature::~ServicesFeature()
{
    for (const Request id : kRequests)
        EventEndpoint::shared().removeHandler(kEventClass, id);
}

void ServicesFeature::didFinishLaunching()
{
    auto session = std::make_shared<ServiceSession>();
    // What fails, as a hit whose library has closed since the find, is told to the asker, who shows it
    // beside the hits, and not to the user in this program's windows.
    const auto handle = [&](Request id, auto answer) {
        EventEndpoint::shared().setHandler(kEventClass, id,
                                           [session, answer](const Platform::Event& event, EventConnection&) {
                                               const auto mark = FailureReporter::shared().mark();
                                               try {
                                                   return answer(*session, event);
                                               } catch (const std::exception& failure) {
                                                   FailureReporter::shared().clearErrorsSince(mark);
                                                   return EventReply::failure(failure.what());
                                               }
                                           });
    };
    handle(kStatus, [](ServiceSession&, const Platform::Event&) { return status(); });
    handle(kFind, [](ServiceSession& session, const Platform::Event& event) { return session.find(event); });
    handle(kRowFields,
           [](ServiceSession& session, const Platform::Event& event) { return session.rowFields(event); });
    handle(kRowCitation,
           [](ServiceSession& session, const Platform::Event& event) { return session.rowCitation(event); });
    handle(kRowReference,
           [](ServiceSession& session, const Platform::Event& event) { return session.rowReference(event); });
    handle(kSort, [](ServiceSession& session, const Platform::Event& event) { return session.sort(event); });
    handle(kSelectionCitation, [](ServiceSession&, const Platform::Event&) { return selectionCitation(); });
    EventEndpoint::shared().setHandler(kEventClass, kScan, scan);
    EventEndpoint::shared().setHandler(
        kEventClass, kHelp, [](const Platform::Event& event, EventConnection&) {
            QMHelpContext::shared().showTopic(
                QString::fromStdString(event.parameters[kHelpTopic].valueOr(std::string())));
            return EventReply();
        });
}
