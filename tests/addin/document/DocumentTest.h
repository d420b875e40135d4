/*
 * Starts a word processor for each test, publishes it through gWordApp and fixes the default
 * output style, then undoes the first of these when the test ends. The helpers work through
 * document, and the engine through model, so write(), or a test's own assignment to both, has to
 * come first.
 */
#pragma once

#include "addin/document/Fields.h"
#include "addin/document/IDocument.h"
#include "addin/document/WordApp.h"
#include "addin/prefs/QMPrefs.h"
#include "support/writer/WordFixture.h"

#include <gmock/gmock.h>

// The document engine on the real word processor, with no server.
class DocumentTest : public testing::Test {
protected:
    DocumentTest()
    {
        gWordApp = word.application();
        QMPrefs::strDefaultOutputStyle = std::wstring_view(L"Numbered");
    }
    ~DocumentTest() override
    {
        // Runs while the application still exists: word is destroyed after this body, and gWordApp
        // is cleared below.
        WT::IDocument::OnAppQuit();
        gWordApp = nullptr;
    }

    void write(std::wstring_view text)
    {
        document = word.add(text);
        model = WT::IDocument::GetDocument(document);
    }
    std::wstring text() const { return document->Content()->Text(); }
    std::wstring textWithCodes() const { return TextWithCodes(document->Content()); }
    void putCaretAfter(std::wstring_view text) { EndOf(RangeOf(document, text))->Select(); }
    void putPlaceholder(std::wstring_view text, const std::wstring& prompt)
    {
        document->Fields()->Add(RangeOf(document, text), Word::FieldType::MacroButton, L"NoMacro " + prompt);
    }

    WordFixture word;
    Word::DocumentPtr document;
    WT::DocumentPtr model;
};
