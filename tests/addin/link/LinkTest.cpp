/*
 * Builds both ends of the link in one process and gives the tests short ways to use it. What the
 * application sends arrives at m_wordProcessor, is handed to the shared endpoint and ends in the
 * callbacks registered here, which record it in calls, results or chosenRecords. Calls in the
 * other direction go through server. The constructor adds the three records in a fixed order,
 * since tests refer to them by number.
 */
#include "addin/link/LinkTest.h"

#include "addin/link/WTServer.h"
#include "gateway/RecordExchange.h"
#include "platform/events/ProgramEvents.h"

#include <QTest>

using Platform::AddinEvent;
using Platform::EventEndpoint;

Citations TestDocument::GetCitations()
{
    ++readings;
    // The caller is still waiting for its answer here, which lets a test send a command or close
    // the link in mid-call.
    if (whileRead)
        whileRead();
    return m_citations;
}

// Members are initialised in the order of their declaration, so the application and its library
// are up before the server object is made.
LinkTest::LinkTest() : library(launchWithLibrary()), server(CreateServer_QM())
{
    smith = add(library, {{Field::Author, L"Smith, Ann\rLi, Bo"},
                          {Field::Year, L"2000"},
                          {Field::Title, L"Zebra finch song"}});
    jones = add(library,
                {{Field::Author, L"Jönes, Carl"}, {Field::Year, L"1999"}, {Field::Title, L"Song and dance"}},
                RefType::Book);
    add(library, {{Field::Author, L"Smith, Dan"}, {Field::Year, L"2000"}, {Field::Title, L"Mice"}});

    EXPECT_TRUE(EventEndpoint::shared().listen(Platform::kDesktopProgram));
    EXPECT_TRUE(m_wordProcessor.listen(Platform::kWordProcessorProgram));
    // An event that is not in this list gets no handler here and so does not reach the add-in.
    for (const AddinEvent event : {AddinEvent::Ping, AddinEvent::InsertCitations, AddinEvent::ShowPreferences,
                                   AddinEvent::LibraryChanged, AddinEvent::ShuttingDown})
        m_wordProcessor.setHandler(Platform::kAddinEventClass, Platform::FourCC(event),
                                   std::bind_front(&EventEndpoint::dispatch, &EventEndpoint::shared()));

    const auto note = [this](const wchar_t* name) { return [this, name] { calls.push_back(name); }; };
    // These callbacks hold this, so they must not outlive the fixture. A changed record adds its
    // texts as separate entries: one notice gives "Jönes" and "1999".
    InkwAEHandler::sharedInstance().registerHandlers({
        .activateWord = note(L"activate"),
        .isCommandRunning = [this] { return commandIsRunning; },
        .insertSelectedCitations =
            [this](const std::wstring& chosen) {
                calls.push_back(L"insert");
                chosenRecords = chosen;
            },
        .showBibliographySettings = note(L"settings"),
        .showPreferences = note(L"preferences"),
        .importEmbeddedLibrary = note(L"import"),
        .notifyChangedRecord = [this](const auto&... texts) { calls.insert(calls.end(), {texts...}); },
        .notifyChangedStyles = note(L"styles"),
        .queueFormatResult = [this](WT::FormatResult result) { results.push_back(std::move(result)); },
    });
}

LinkTest::~LinkTest()
{
    // The endpoint closes first, then events already queued run while the callbacks can still take
    // them, and only then are the callbacks removed.
    EventEndpoint::shared().close();
    QCoreApplication::processEvents();
    InkwAEHandler::sharedInstance().unregisterHandlers();
}

RecordId LinkTest::add(ILibraryWindow& into, FieldTexts fields, RefType type)
{
    // The empty id makes this a new record; given an existing id, the same call replaces that
    // record.
    return StoreXML(*into.getDatabase(), {}, MakeRecord(fields, type), false);
}

WT::Citation LinkTest::cite(std::wstring_view text, WT::IMDLSink* document)
{
    WT::Citation citation;
    // The final true begins a new series of lookups, for which the document is read afresh. A
    // failed lookup marks the test as failed but still returns the citation.
    EXPECT_TRUE(server->ResolveUnformatted(text, citation, document, true)) << std::wstring(text);
    return citation;
}

WT::FormatSpec LinkTest::specOf(const std::vector<Citations>& groups, std::wstring style)
{
    WT::FormatSpec spec{.Style = std::move(style)};
    // The third value tells whether a citation continues the field before it: groups {a, b} and
    // {c} give false, true, false. It compares addresses, so the loop must go by reference. An
    // empty group adds nothing.
    for (const Citations& group : groups) {
        for (const WT::Citation& citation : group)
            spec.Citations.push_back(
                {citation, WT::FootnoteInfo::NotInNote, &citation != &group.front(), 1, 1});
    }
    return spec;
}

WT::FormatResult LinkTest::format(const WT::FormatSpec& spec)
{
    // Cleared so that the wait below ends with this request's result; no earlier request may still
    // be open. If nothing arrives in time, at(0) throws.
    results.clear();
    server->FormatBibliography(spec);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !results.empty(); }));
    return results.at(0);
}

Texts LinkTest::textsOf(const WT::FormatResult& result)
{
    Texts texts;
    for (const WT::FormattedCitationResult& citation : result.citations)
        texts.push_back(citation.FormattedText.text());
    return texts;
}
