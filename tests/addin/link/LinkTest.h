#pragma once

#include "addin/link/InkwAEHandler.h"
#include "citation/IServer.h"
#include "platform/events/EventEndpoint.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"

using Citations = std::vector<WT::Citation>;
using Texts = std::vector<std::wstring>;

// A document that holds these citations.
class TestDocument final : public CBaseObject<WT::IMDLSink> {
public:
    explicit TestDocument(Citations citations = {}) : m_citations(std::move(citations)) {}

    std::wstring GetDocName() override { return L"paper.docx"; }
    int GetDocID() override { return 1; }
    Citations GetCitations() override;

    int readings = 0;
    std::function<void()> whileRead;

private:
    Citations m_citations;
};

// The add-in's link and the real application with its engine, in one process but over their sockets. The
// library "Test" is open, with Smith 2000, Jones 1999 and Smith 2000 again as records 1 to 3.
class LinkTest : public ApplicationTest {
protected:
    LinkTest();
    ~LinkTest() override;

    static RecordId add(ILibraryWindow& into, FieldTexts fields, RefType type = gDefaultRefType);
    WT::Citation cite(std::wstring_view text, WT::IMDLSink* document = nullptr);
    // Each group is one citation field.
    static WT::FormatSpec specOf(const std::vector<Citations>& groups, std::wstring style);
    WT::FormatResult format(const WT::FormatSpec& spec);
    static Texts textsOf(const WT::FormatResult& result);
    // For a test whose word processor is a program of its own.
    void closeWordProcessor() { m_wordProcessor.close(); }

    ILibraryWindow& library;
    RecordId smith, jones;
    CBasePtr<WT::IServer> server;
    std::vector<WT::FormatResult> results;
    Texts calls;                // The other callbacks, by name.
    std::wstring chosenRecords; // What the last Insert Selected Citations carried.
    bool commandIsRunning = false;

private:
    // Hands on what the application sends to the word processor.
    Platform::EventEndpoint m_wordProcessor;
};
