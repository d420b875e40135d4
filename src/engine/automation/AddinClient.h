#pragma once

#include "citation/IServer.h"
#include "citation/automation/Dispatch.h"
#include "engine/automation/CitedRecord.h"
#include "engine/automation/DocumentRecords.h"

#include <QObject>

#include <deque>

namespace Platform {
class EventConnection;
}

namespace Engine {

class DocumentFormatter;

// One add-in that has called, and what is kept for it. It goes with its link, and so do the record sets that
// it never released.
class AddinClient : public QObject {
    Q_OBJECT

public:
    // The caller keeps the link alive while it uses the client.
    static AddinClient& Of(Platform::EventConnection& link);
    // The links to those that have called.
    static std::vector<std::shared_ptr<Platform::EventConnection>> Links();
    ~AddinClient() override;

    Automation::Reply searchLibrary(const WT::SearchSpec& spec, std::int64_t sink);
    Automation::Reply resolveUnformatted(std::wstring_view text, WT::Citation citation, std::int64_t sink,
                                         bool first);
    // Returns at once; the results follow as events, in the order of the requests.
    void formatBibliography(WT::FormatSpec spec);

    Automation::Reply callRecordSet(const Automation::Request& request);
    void forgetDocument()
    {
        m_scannedDocument.reset();
        m_embeddedRecords.forget();
    }
    void fetchKeyboardBindings();

    CitationMatcher& matcher() { return m_matcher; }

private:
    explicit AddinClient(Platform::EventConnection& link);

    struct FormatIds {
        int document = 0;
        int request = 0;
    };
    void formatNext();
    void formatAside(FormatIds ids, std::shared_ptr<DocumentFormatter> formatter);
    void answerFormat(Platform::Event result);
    // In a handler: the failure that it caught.
    void answerFormatFailure(FormatIds ids);

    std::optional<CitedRecord> findEmbedded(const WT::Citation& citation, std::int64_t sink);
    std::vector<CitedRecord> readEmbeddedRecords(std::int64_t sink);
    // Waits for the add-in's answer as a progress with a Cancel, which shows once the wait has taken long.
    // Throws, with a text for the add-in, when the answer doesn't come in time, the user cancels or the
    // add-in has gone; an answer that comes later is dropped.
    Platform::EventReply ask(Platform::Event event);
    void release(std::int64_t sink);
    CitedRecordCache& formattedDocument(int id);

    Platform::EventConnection& m_link;
    CitationMatcher m_matcher;
    std::map<std::int64_t, CBasePtr<WT::IRecordSet>> m_recordSets;
    std::int64_t m_lastToken = 0;
    EmbeddedRecords m_embeddedRecords;
    std::optional<std::vector<CitedRecord>> m_scannedDocument; // Its embedded records, read once for a scan.
    std::map<int, CitedRecordCache> m_formattedDocuments;      // By the add-in's document id.
    CitedRecordCache m_resolvedRecords; // Those of the scan's citations, for the format that follows it.
    std::deque<WT::FormatSpec> m_formatRequests; // Waiting for the one being formatted.
    bool m_isFormatting = false;
};

// Shows the add-in's shortcuts in the application's menus.
void ShowKeyboardBindings(const WT::HotKeys& hotKeys);

} // namespace Engine
