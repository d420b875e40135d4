/*
 * Tests the commands that turn citations back into typed text, make a plain-text version of a
 * document and copy its references into a library. The tests write a document through the shared
 * fixture, run commands by macro name and look at the text, fields, alerts and undo steps left
 * behind. Answers to alerts, dialogs and file panels are set up before the step that asks for
 * them, as that step waits for an answer.
 */
#include "addin/commands/format/FormatCommands.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"
#include "support/FilePanelScript.h"
#include "support/addin/AddinTest.h"

#include <QComboBox>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::SizeIs;

using ConvertTest = AddinTest;

namespace {

std::vector<std::wstring> variableNames(const Word::DocumentPtr& document)
{
    std::vector<std::wstring> names;
    for (const Word::VariablePtr& variable : document->Variables()->Items())
        names.push_back(variable->Name());
    return names;
}

} // namespace

TEST_F(ConvertTest, UnformattingBringsBackWhatWasTyped)
{
    // The text has what a round trip could lose: words before the author, a part after the @ and
    // two references in one pair of braces.
    const std::wstring typed = L"As {see \\Smith, 2000 #1@45} and {Jones, 1999 #2;Brown, 2010 #3} say.";
    write(typed);
    formatWith(L"APA 6th", [](auto& layout) { layout.HyperlinksEnabled = true; });
    // With a citation selected, only that one is converted, so one of the two remains and the
    // bibliography stays. The caret alone, set further down, converts the whole document.
    model()->GetCitations().at(0)->GetRange()->Select();
    run("QMUnformatCitations");
    EXPECT_THAT(citations(), SizeIs(1));
    EXPECT_THAT(text(), HasSubstr(L"Zebra finch song"));

    document->ActiveWindow()->Selection()->SetRange(0, 0);
    run("QMUnformatCitations");
    EXPECT_EQ(TextWithCodes(document->Content()), typed + L"\r");
    EXPECT_EQ(word.undo(document), L"Convert to Unformatted Citations");
}

// Where the selection holds no citation, unformatting has nothing to do: live formatting goes on, and a saved
// document stays saved.
TEST_F(ConvertTest, UnformattingNothingLeavesLiveFormattingOnAndTheDocumentSaved)
{
    write(L"Birds {Smith, 2000 #1} sing. Plain words.");
    run("QMFormatBibliography");
    // Saving and reopening gives a document that counts as saved and has nothing to undo, so any
    // change that the command made would show in the checks below.
    document = word.saveAndReopen(document, library.folder() / "paper.docx");
    ASSERT_TRUE(DoQMGetLiveFormatting());
    RangeOf(document, L"Plain words")->Select();
    run("QMUnformatCitations");
    EXPECT_TRUE(DoQMGetLiveFormatting());
    EXPECT_TRUE(document->Saved());
    EXPECT_EQ(word.undo(document), L"");

    model()->GetCitations().at(0)->GetRange()->Select();
    run("QMUnformatCitations");
    EXPECT_FALSE(DoQMGetLiveFormatting());
    EXPECT_THAT(text(), HasSubstr(L"{Smith, 2000 #1}"));
    // With no citation left, the caret's unformatting still takes the bibliography away.
    EXPECT_THAT(text(), HasSubstr(L"Zebra finch song"));
    document->ActiveWindow()->Selection()->SetRange(0, 0);
    run("QMUnformatCitations");
    EXPECT_EQ(text(), L"Birds {Smith, 2000 #1} sing. Plain words.\r");
}

TEST_F(ConvertTest, PlainTextIsACopyOfWhatIsThereNow)
{
    write(L"Birds {Smith, 2000 #1}.");
    // Before the first formatting the braces are only typed text, so the command finds no citation
    // and says so.
    run("QMRemoveFieldCodes");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"no citations")));

    run("QMFormatBibliography");
    word.save(document, library.folder() / "paper.docx");
    // Changed after the save, so the file still says "Birds". The copy must match the open
    // document and not the file.
    RangeOf(document, L"Birds")->SetText(L"Finches");
    alerts.answer(L"OK");
    run("QMRemoveFieldCodes");
    EXPECT_THAT(alerts.takeTexts(), SizeIs(1));
    // The command leaves the copy in front, while the fixture's document is still the source, with
    // its citation intact.
    const Word::DocumentPtr copy = word.application()->ActiveDocument();
    EXPECT_EQ(copy->Fields()->Count(), 0);
    EXPECT_EQ(copy->Content()->Text(), text());
    EXPECT_THAT(citations(), SizeIs(1));
    // The libraries and record numbers that it cited stay with the document, not with the copy for others.
    EXPECT_THAT(variableNames(document), testing::Contains(L"QM.Libraries"));
    EXPECT_THAT(variableNames(copy), testing::IsEmpty());
}

TEST_F(ConvertTest, AnUnsavedDocumentIsConvertedInPlaceOnlyOnRequest)
{
    write(L"{Smith, 2000 #1}");
    run("QMFormatBibliography");
    // No answer is set for this first alert, and the document must stay as it was. Only the second
    // run, answered with "Don't Save", converts it in place.
    run("QMRemoveFieldCodes");
    EXPECT_THAT(citations(), SizeIs(1));
    alerts.answer(L"Don't Save");
    run("QMRemoveFieldCodes");
    EXPECT_EQ(document->Fields()->Count(), 0);
    EXPECT_THAT(alerts.takeTexts(), SizeIs(2));
}

TEST_F(ConvertTest, ExportedCitationsCiteTheNewLibrary)
{
    // Three citations of two records: Jones is cited twice but exported once, hence the 2 in the
    // alert and the two record ids.
    write(L"{Jones, 1999 #2} {Smith, 2000 #1} {Jones, 1999 #2}");
    run("QMFormatBibliography");
    const CPath exported = library.folder() / "Exported.qmkp";
    FilePanelScript panels;
    // The dialog must outlast two targets that fail. First no panel answer is set, which counts as
    // cancelling; then the library in use is picked and isn't replaced even though the alert is
    // answered with "Replace". The free path given last lets the export go on.
    dialogs.answer([&](Dialog dialog) {
        EXPECT_EQ(dialog.find<QComboBox>().currentText(), "Library");
        dialog.press("A new library");
        dialog.press("OK");
        EXPECT_TRUE(dialog.isOpen()) << "the file panel was cancelled";
        panels.answer(library.path());
        alerts.answer(L"Replace");
        dialog.press("OK");
        EXPECT_THAT(alerts.takeTexts(), testing::Contains(HasSubstr(L"“Library.qmk” was not replaced")));
        panels.answer(exported);
        dialog.press("OK");
    });
    run("QMExportEmbeddedLibrary");
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(L"2 references of the document were exported to the library “Exported”."));
    EXPECT_TRUE((exported / "Exported.qmk").exists());
    const auto& libraries = model()->settings().libraryKeyMap.Get();
    ASSERT_THAT(libraries, SizeIs(1));
    EXPECT_THAT(libraries.begin()->second.recordIds, SizeIs(2));
    // The last key of each citation's record must name the new library; the check leaves room for
    // earlier keys before it.
    for (const WT::CitationPtr& field : model()->GetCitations())
        EXPECT_EQ(WT::RecordKeysOf(field->GetData().at(0).RecordXML).back().dbId, libraries.begin()->first);
}

TEST_F(ConvertTest, TheDocumentsReferencesImportedIntoAnOpenLibraryAreCountedAndItIsNamed)
{
    // One record cited twice counts as one reference, which also brings out the singular in the
    // alert.
    write(L"{Smith, 2000 #1} {Smith, 2000 #1}");
    run("QMFormatBibliography");
    dialogs.answer([](Dialog dialog) { dialog.press("OK"); });
    run("QMImportEmbeddedLibrary");
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(L"1 reference of the document was imported into the library “Library”."));
}

TEST_F(ConvertTest, ANewLibraryIsOfferedANameThatIsFree)
{
    write(L"{Smith, 2000 #1}");
    run("QMFormatBibliography");
    FilePanelScript panels;
    dialogs.answer([&](Dialog dialog) {
        dialog.press("A new library");
        dialog.press("OK");
        const FilePanel first = panels.takePanels().at(0);
        EXPECT_EQ(first.name, L"My Quillmark Library");
        // A plain file and a package each take a name: the .qmk file takes the bare one and the
        // .qmkp folder the one with 2, so the next offer must be 3.
        ASSERT_TRUE(CFileUtils::write(first.folder / L"My Quillmark Library.qmk", ""));
        ASSERT_TRUE(CDir::create(first.folder / L"My Quillmark Library 2.qmkp", false));
        dialog.press("OK");
        EXPECT_EQ(panels.takePanels().at(0).name, L"My Quillmark Library 3");
        dialog.press("Cancel");
    });
    run("QMExportEmbeddedLibrary");
}
