#pragma once

#include "addin/document/IDocument.h"
#include "support/AlertScript.h"
#include "support/addin/DialogScript.h"
#include "support/addin/RunningDesktop.h"
#include "support/engine/TestLibrary.h"
#include "support/writer/WordFixture.h"
#include "writer/host/AddInHost.h"

#include <gmock/gmock.h>

// The real add-in, loaded by the word processor in this process, and the desktop application in another.
// Its library holds Smith 2000, Jones 1999 and Brown 2010 as records 1 to 3; the last has a long abstract.
// A test fails if an alert has shown that it did not take. Link support_addin.
class AddinTest : public testing::Test {
protected:
    // The build of the add-in that a word processor of that major version loads.
    explicit AddinTest(int hostVersion = 16);
    ~AddinTest() override;

    // The active document from now on; the text is as for WordFixture::add.
    void write(std::wstring_view text);
    // These return when the document is formatted.
    void run(const std::string& command);
    // Runs the command, pressing Cancel on the add-in's meter as soon as it shows the prompt: false when it
    // never did. What the command waits for must take long enough for the meter to show.
    bool runAndCancel(const std::string& command, const QString& prompt);
    void formatWith(const std::wstring& style, const std::function<void(WT::LayoutSpec&)>& change = {});
    void settle();

    WT::DocumentPtr model() const { return WT::IDocument::GetDocument(document); }
    std::wstring text() const { return document->Content()->Text(); }
    // What the citation fields show, story by story.
    std::vector<std::wstring> citations() const;
    // The fields of the main text that have that tag.
    std::vector<Word::FieldPtr> fieldsTagged(std::wstring_view tag) const;
    // Throws when the ribbon has none of that id.
    const Writer::RibbonControl& control(const QString& id);

    AlertScript alerts;
    DialogScript dialogs;
    TestLibrary library;
    std::optional<RunningDesktop> desktop;
    WordFixture word;
    Writer::AddInHost host;
    Word::DocumentPtr document;
};

// Fills and closes the library that AddinTest describes.
void PrepareCitedLibrary(TestLibrary& library);
