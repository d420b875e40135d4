/*
 * Runs the library window with its PDF pane and checks what becomes of notes made on a PDF: when
 * they reach the file, whether the user is asked first, and when the note tools are off. The
 * fixture writes a library to disk, closes it, launches the application on it and then acts
 * through commands, mouse and keys. An answer to a prompt is queued in alerts before the step that
 * raises the prompt, and the texts are taken afterwards. layer().notes() gives the notes in
 * memory, while notesInFile and textsInFile read the file afresh, so comparing the two tells
 * whether a save took place. Both readers need select() to have recorded the path in shown.
 */
#include "desktop/pdf/PdfDocumentCache.h"
#include "desktop/pdf/annotations/NoteLayer.h"
#include "desktop/pdf/annotations/NoteWindow.h"
#include "desktop/pdf/pane/PdfPaneView.h"
#include "desktop/pdf/view/PdfDocument.h"
#include "desktop/pdf/view/PdfView.h"
#include "desktop/shell/groups/GroupInfo.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/shell/library/WindowMessages.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/files/CFileUtils.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "support/EndedProcess.h"
#include "support/Mnemonics.h"
#include "support/Permissions.h"
#include "support/TestPdf.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gmock/gmock.h>

#include <csignal>

#include <unistd.h>

using testing::ElementsAre;

namespace {

// Compared whole, and through ElementsAre, so a reworded, missing or additional prompt fails the
// test.
constexpr const wchar_t* kSavePrompt =
    L"Save changes to the PDF?\r\rIf you don't save, your changes will be lost.";

// The notes of the PDF pane in the library window.
class PdfPaneNotesTest : public ApplicationTest {
protected:
    // Two references, each with a PDF of three lines.
    void open(bool readOnly = false, const std::vector<std::string>& notes = {})
    {
        // Emplaced here rather than built with the fixture, so that each test chooses its notes
        // and mode as it opens.
        TestLibrary& made = m_made.emplace("Papers");
        // ids and files grow in step: index 0 stands for first.pdf and index 1 for second.pdf
        // wherever a test passes an index.
        for (const char* name : {"first.pdf", "second.pdf"}) {
            const RecordId id = made.add({{Field::Title, L"A paper"}});
            files.push_back(made.folder().write(name, TestPdf{.pages = {kLines}, .notes = notes}.bytes()));
            made.attach(id, files.back());
            ids.push_back(id);
        }
        // The library is closed before the program opens the same path, and before its file loses
        // the write permission below.
        made.close();
        if (readOnly)
            QFile::setPermissions(made.path().qstring(), QFile::ReadOwner);
        // Permissions are obeyed just around the launch, where the program finds out whether it
        // can write the library; they are switched off again at once so that the test's own steps
        // aren't held up by them.
        ObeyPermissions(readOnly);
        launch({made.path()});
        ObeyPermissions(false);
        library = documents().frontDocument();
        ASSERT_TRUE(library);
        library->revealPane(Pane::Pdf);
        settle();
    }

    // Shows the PDF of one reference and, if there is one, records its path and waits for its
    // notes. A prompt about the PDF left behind is raised inside this call, so its answer must be
    // queued before.
    void select(int index)
    {
        // The key is that of the library as the program opened it; only the record's number is
        // carried over from when the library was made.
        const RecordId id{library->getUserDatabase()->GetKey(), ids[index].number};
        library->selectRecords(*ListOf({id}));
        settle();
        if (view().document()) {
            // Taken from the view and not from files, so that the later readers look at the very
            // file that the pane opened.
            shown[index] = view().document()->path();
            waitForNotes();
        }
    }

    // Opens the first reference's PDF in a reference window of its own, and gives its pane.
    PdfPaneView* openInReferenceWindow()
    {
        // The window is opened on reference 0, so index 0 is the one to pass to notesInFile
        // afterwards. Callers assert the result, which is null if the command didn't run or no
        // such window came up.
        open();
        select(0);
        if (!run("pdf.openFullScreen", library->window()))
            return nullptr;
        settle();
        // The reference window is recognised as a visible top-level window, other than the
        // library's, that has a PDF pane inside.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != library->window() && window->isVisible() && window->findChild<PdfPaneView*>())
                return window->findChild<PdfPaneView*>();
        return nullptr;
    }

    // The pages show first; the notes are read on another thread.
    void waitForNotes() const { waitForNotes(*library); }
    static void waitForNotes(ILibraryWindow& window)
    {
        // The cache comes from the window's own providers, so with two libraries open each is
        // asked about its own PDF.
        auto& cache = *window.providers().find<PdfDocumentCache>();
        const PdfDocument* shown = window.window()->findChild<PdfPaneView*>()->pdfView().document();
        ASSERT_TRUE(shown);
        // qWaitFor serves events between its polls, which lets the result of the reading thread
        // arrive; it gives up after five seconds unless told otherwise.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !cache.readsNotes(shown->path()); }));
        settle();
    }

    // Looked up at each call, and valid only after open(): library is null until then.
    PdfView& view() const { return library->window()->findChild<PdfPaneView*>()->pdfView(); }
    NoteLayer& layer() const
    {
        return *library->window()->findChild<PdfPaneView*>()->findChild<NoteLayer*>();
    }

    // Highlights the three lines of the shown page with the toolbar's tool.
    void highlightThreeLines()
    {
        PdfDocument& document = *view().document();
        // The end of the range is the length of the text as extracted from page 0, so the
        // selection covers the three lines whatever line ends the extraction gives.
        view().setSelection(PdfSelection::between(document, 0, 0, 0, int(document.text(0)->text.size())));
        ASSERT_TRUE(run("pdf.notes.highlightTool", library->window()));
    }

    // As the file the pane showed holds them.
    size_t notesInFile(int index) const { return NoteDocument(shown.at(index)).notes(0).size(); }
    // A square is given as the word "square" and other notes by their contents, so a single
    // ElementsAre checks kind, text and order together.
    std::vector<std::string> textsInFile(int index) const
    {
        std::vector<std::string> texts;
        const NoteDocument file(shown.at(index));
        for (const auto& note : file.notes(0))
            texts.push_back(note->kind() == NoteKind::Square ? "square"
                                                             : note->data().contents.toStdString());
        return texts;
    }

    // The line breaks matter: the highlight test expects a quad for each of the three lines, and
    // the breaks turned into spaces in the note's contents.
    static constexpr const char* kLines = "First line\nsecond\nthird";

    std::vector<RecordId> ids;
    std::vector<CPath> files;
    // Keyed by the index passed to select(), which fills it; a path stays here after the pane has
    // moved on or the program has ended.
    std::map<int, QString> shown;
    ILibraryWindow* library = nullptr;

private:
    // Held by the fixture so that the library's folder is there for the whole body of the test.
    std::optional<TestLibrary> m_made;
};

// Follows one highlight from memory through the prompt into the file, and then back from the file
// into the pane.
TEST_F(PdfPaneNotesTest, AHighlightIsOfferedForSavingWhenAnotherReferenceIsSelected)
{
    open();
    select(0);
    highlightThreeLines();
    ASSERT_EQ(layer().notes()->notes(0).size(), 1u);
    EXPECT_TRUE(layer().notes()->isDirty());
    EXPECT_EQ(layer().notes()->undoStack().undoText(), "Add Note");
    // The highlight is made from the selection at once, and the text tool is the one chosen
    // afterwards.
    EXPECT_TRUE(stateOf("pdf.notes.textTool", library->window()).checked);
    EXPECT_EQ(notesInFile(0), 0u);

    // Queued first, because select() raises the prompt before it returns.
    alerts.answer(L"Save");
    select(1);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(kSavePrompt));
    ASSERT_EQ(notesInFile(0), 1u);
    const NoteData saved = NoteDocument(shown.at(0)).notes(0)[0]->data();
    EXPECT_EQ(saved.kind, NoteKind::Highlight);
    // Four corners for each highlighted line: 3 × 4 = 12.
    EXPECT_EQ(saved.quadPoints.size(), 12);
    // The two line breaks have become spaces, and nothing trails the last word.
    EXPECT_EQ(saved.contents, "First line second third");

    select(0);
    EXPECT_EQ(layer().notes()->notes(0).size(), 1u) << "shown again from the file";
}

// Save PDF, in the menu and on the pane's toolbar, saves: it asks nothing, whose Don't Save gave the notes
// up.
TEST_F(PdfPaneNotesTest, SavePdfWritesTheNotesWhileThePdfStaysShown)
{
    open();
    select(0);
    EXPECT_FALSE(stateOf("pdf.save", library->window()).enabled);
    highlightThreeLines();
    EXPECT_TRUE(stateOf("pdf.save", library->window()).enabled);

    QToolBar& toolbar = library->window()->findChild<PdfPaneView*>()->toolbar();
    QAction* save = nullptr;
    // The action's text keeps the ampersand of its access key, so it has to be part of the
    // comparison.
    for (QAction* action : toolbar.actions())
        if (action->text() == "&Save PDF")
            save = action;
    ASSERT_TRUE(save);
    ASSERT_TRUE(toolbar.widgetForAction(save)->isVisible()) << "on the toolbar, not behind its overflow";
    save->trigger();
    settle();
    // No answer was queued, and an empty list proves that no prompt was raised.
    EXPECT_THAT(alerts.takeTexts(), ElementsAre());
    EXPECT_EQ(notesInFile(0), 1u);
    EXPECT_EQ(view().document()->path(), shown.at(0));
    EXPECT_FALSE(layer().notes()->isDirty());
    EXPECT_FALSE(stateOf("pdf.save", library->window()).enabled);
    // The save left nothing to ask about, so leaving the PDF raises no prompt either.
    select(1);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre());
}

TEST_F(PdfPaneNotesTest, ThePagesShowBeforeTheNotesAreReadWithoutTheFilesOwnDrawingOfThem)
{
    open();
    select(1);
    // Added straight to the document, since how a note is drawn with the mouse doesn't matter
    // here; what counts is that the file gets one.
    layer().notes()->addNote(PdfNote::create(NoteKind::Square, {100, 100, 50, 50}), 0, "Add Note");
    alerts.answer(L"Save");
    select(0);
    alerts.takeTexts();
    ASSERT_EQ(notesInFile(1), 1u);

    // Calls selectRecords itself because select() would wait for the notes, and the next checks
    // need the moment before they are read.
    library->selectRecords(*ListOf({RecordId{library->getUserDatabase()->GetKey(), ids[1].number}}));
    ASSERT_TRUE(view().document());
    EXPECT_FALSE(layer().notes()) << "still being read";
    EXPECT_FALSE(view().document()->rendersAnnotations()) << "so that the square isn't drawn twice later";

    waitForNotes();
    // Fatal, since the lines after it follow the pointer.
    ASSERT_TRUE(layer().notes());
    ASSERT_EQ(layer().notes()->notes(0).size(), 1u);
    EXPECT_EQ(layer().notes()->notes(0)[0]->kind(), NoteKind::Square);
    EXPECT_FALSE(view().document()->rendersAnnotations());
    EXPECT_TRUE(stateOf("pdf.notes.squareTool", library->window()).enabled);
}

// Notes saved into a PDF of the data folder are made at the folder's top, as every file that comes into it:
// there a kill leaves its copy where the next file, or opening the library, clears it, never in the PDF's own
// folder. The next save clears the copy that a stopped save left at the top, and one that an earlier build
// left beside the PDF; those of a program still at work stay.
TEST_F(PdfPaneNotesTest, ASaveClearsWhatAStoppedSaveLeftAtTheTopOfTheDataFolderAndBesideThePdf)
{
    // The process id of a program that is no longer running; getpid() serves below as the one
    // still at work.
    const pid_t ended = EndedProcess();
    // Builds the name of a staged copy from its owner's process id. The leading dot is what
    // hiddenIn looks for.
    const auto staged = [](pid_t owner) { return ".qm-" + Orvane::CP::StagingOwner(owner) + "-42"; };
    open();
    select(1);
    const CPath top = library->getUserDatabase()->GetDataFolder(), pdf = shown.at(1).toStdString();
    const CPath beside = pdf.get_item(CPath::item_parent);
    // The slash is added so that a folder whose name merely starts alike doesn't count: /x/Papers
    // is no parent of /x/Papers2/a.pdf.
    ASSERT_TRUE(pdf.utf8().starts_with(top.utf8() + '/'));
    // Ordinary files of the library are passed over. A staged copy that the tested save itself
    // left behind would be listed, and so would fail the checks at the end.
    const auto hiddenIn = [](const CPath& folder) {
        std::vector<std::string> names;
        for (const CPath& item : CDir(folder))
            if (const std::string name = item.get_item(CPath::item_name).utf8(); name.starts_with('.'))
                names.push_back(name);
        return names;
    };
    // Two folders times two owners make four empty files, put there before the save that has to
    // sort them.
    for (const CPath& in : {top, beside})
        for (const pid_t owner : {ended, getpid()})
            ASSERT_TRUE(
                QFile(QString::fromStdString((in / staged(owner)).utf8())).open(QIODevice::WriteOnly));

    layer().notes()->addNote(PdfNote::create(NoteKind::Square, {100, 100, 50, 50}), 0, "Add Note");
    alerts.answer(L"Save");
    select(0);
    alerts.takeTexts();
    ASSERT_EQ(notesInFile(1), 1u);
    // Just the copy of the running process is left: the ended one's is gone, and the save has left
    // none of its own.
    EXPECT_THAT(hiddenIn(top), ElementsAre(staged(getpid())));
    EXPECT_THAT(hiddenIn(beside), ElementsAre(staged(getpid())));
}

// The note must vanish from memory as well as stay out of the file, so the PDF is shown a second
// time.
TEST_F(PdfPaneNotesTest, DontSaveForgetsTheNotes)
{
    open();
    select(0);
    highlightThreeLines();
    alerts.answer(L"Don't Save");
    select(1);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(kSavePrompt));
    EXPECT_EQ(notesInFile(0), 0u);
    // Coming back would show the highlight again if the document with the refused note were still
    // kept.
    select(0);
    EXPECT_TRUE(layer().notes()->notes(0).empty());
}

// canCloseLibraryDocument both asks and answers: false after Cancel, with the notes still unsaved,
// and true once Save has written them.
TEST_F(PdfPaneNotesTest, ClosingTheLibraryAsksFirstAndCancelKeepsItOpen)
{
    open();
    select(0);
    highlightThreeLines();
    alerts.answer(L"Cancel");
    EXPECT_FALSE(library->canCloseLibraryDocument());
    EXPECT_TRUE(layer().notes()->isDirty());
    alerts.answer(L"Save");
    EXPECT_TRUE(library->canCloseLibraryDocument());
    // Two prompts, one for each call: a Cancel isn't remembered.
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(kSavePrompt, kSavePrompt));
    EXPECT_EQ(notesInFile(0), 1u);
}

// A script's close saves them, as nobody can be asked, and says so rather than ask.
TEST_F(PdfPaneNotesTest, AScriptsCloseSavesTheNotesAndSaysSo)
{
    // The program has to listen before the script starts, as the script's close command is carried
    // out by this very process.
    Platform::EventEndpoint::shared().listen(Platform::kDesktopProgram);
    open();
    select(0);
    highlightThreeLines();
    QProcess script;
    script.start(Platform::Folders::programs() + "/qmscript", {"close", "--document", "Papers.qmk"});
    // Waits by serving events, because this process must answer the script; a blocking
    // waitForFinished would leave both waiting for each other. The limit is a minute.
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.state() == QProcess::NotRunning; }, 60'000));
    EXPECT_EQ(script.exitCode(), 0);
    const std::string told = script.readAllStandardError().toStdString();
    EXPECT_THAT(told, testing::HasSubstr("first.pdf, so they are saved"));
    EXPECT_THAT(told, testing::Not(testing::HasSubstr("will be lost")));
    EXPECT_EQ(notesInFile(0), 1u);
}

// The text box is still open for typing when the library closes, so closing has to take over its
// text before it asks and saves.
TEST_F(PdfPaneNotesTest, AStickyNoteAndTypedTextBoxAreInTheFileOnceTheLibraryCloses)
{
    open();
    select(0);
    ASSERT_TRUE(run("pdf.notes.add", library->window()));
    ASSERT_TRUE(run("pdf.notes.freeTextTool", library->window()));
    // Page points are mapped to viewport pixels, so the drag spans 200 by 60 points of the page at
    // whatever zoom the pane opened with.
    const QPoint from = view().pageToViewport(0).map(QPointF(100, 300)).toPoint();
    const QPoint to = view().pageToViewport(0).map(QPointF(300, 240)).toPoint();
    QTest::mousePress(view().viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view().viewport(), (from + to) / 2);
    QTest::mouseMove(view().viewport(), to);
    QTest::mouseRelease(view().viewport(), Qt::LeftButton, {}, to);
    ASSERT_TRUE(layer().isEditing());
    // Whatever text a new box starts with is selected, so that the typed words replace it.
    layer().editor()->selectAll();
    QTest::keyClicks(layer().editor(), "Typed in the box");

    alerts.answer(L"Save");
    EXPECT_TRUE(library->canCloseLibraryDocument());
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(kSavePrompt));
    const NoteDocument saved(shown.at(0));
    // In the order they were made: the sticky note with its default text, then the box.
    ASSERT_EQ(saved.notes(0).size(), 2u);
    EXPECT_EQ(saved.notes(0)[0]->kind(), NoteKind::Text);
    EXPECT_EQ(saved.notes(0)[0]->string(), "New note");
    EXPECT_EQ(saved.notes(0)[1]->kind(), NoteKind::FreeText);
    EXPECT_EQ(saved.notes(0)[1]->string(), "Typed in the box");
}

// No key ends the editing of the card, so the text reaches the note only if closing the library
// commits the open editor.
TEST_F(PdfPaneNotesTest, TextTypedIntoANotesCardIsInTheFileOnceTheLibraryCloses)
{
    open(false, {"First thought"});
    select(0);
    PdfPaneView& pane = *library->window()->findChild<PdfPaneView*>();
    pane.setNavigation(PdfPaneView::Navigation::Notes);
    QListView& list = pane.notesList();
    // The list fills after the column is shown, so its row is waited for before it is edited.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.model()->rowCount() == 1; }));
    list.edit(list.model()->index(0, 0));
    // Item views make their editors children of the viewport, which is where it is looked for.
    auto* editor = list.viewport()->findChild<QTextEdit*>();
    ASSERT_TRUE(editor);
    // Typing starts at the end, so the words are added to the text and don't replace it.
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, ", and a second");

    alerts.answer(L"Save");
    EXPECT_TRUE(library->canCloseLibraryDocument());
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(kSavePrompt));
    EXPECT_THAT(textsInFile(0), ElementsAre("First thought, and a second"));
}

// A card chosen in the list brings its note into view, where the pages had scrolled past it.
TEST_F(PdfPaneNotesTest, ChoosingANotesCardScrollsThePagesToTheNote)
{
    open(false, {"First thought"});
    select(0);
    PdfPaneView& pane = *library->window()->findChild<PdfPaneView*>();
    pane.setNavigation(PdfPaneView::Navigation::Notes);
    QListView& list = pane.notesList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.model()->rowCount() == 1; }));
    const std::shared_ptr<PdfNote> note = layer().notes()->notes(0).front();
    // Worked out anew at each call, since zoom and scroll position change in between.
    // toAlignedRect rounds outwards, so the note counts as on screen only when it is there whole.
    const auto onScreen = [&] {
        return view().viewport()->rect().contains(
            view().pageToViewport(0).mapRect(note->bounds()).toAlignedRect());
    };
    // Enlarged and scrolled to the bottom, the page no longer shows the note; the assertion below
    // makes sure of it, as the test would prove nothing otherwise.
    view().setScaleFactor(4);
    view().verticalScrollBar()->setValue(view().verticalScrollBar()->maximum());
    settle();
    ASSERT_FALSE(onScreen());
    ASSERT_EQ(list.model()->rowCount(), 1);

    list.setCurrentIndex(list.model()->index(0, 0));
    settle();
    EXPECT_EQ(layer().activeNote(), note.get());
    EXPECT_TRUE(onScreen());
}

// A card opened and left as it was changes nothing: no new date, nothing to save.
TEST_F(PdfPaneNotesTest, ANotesCardLeftUntypedLeavesThePdfUnchanged)
{
    open(false, {"First thought"});
    select(0);
    PdfPaneView& pane = *library->window()->findChild<PdfPaneView*>();
    pane.setNavigation(PdfPaneView::Navigation::Notes);
    QListView& list = pane.notesList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.model()->rowCount() == 1; }));
    // Noted before the editor opens, to be compared after the PDF has been left and shown again.
    const QDateTime dated = layer().notes()->notes(0).front()->data().modificationDate;
    list.edit(list.model()->index(0, 0));
    // Without an editor really open the rest would pass for the wrong reason.
    ASSERT_TRUE(list.viewport()->findChild<QTextEdit*>());

    // Leaving the PDF ends the editing with the text as it was, and must raise no prompt.
    select(1);
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
    select(0);
    EXPECT_FALSE(layer().notes()->isDirty());
    EXPECT_EQ(layer().notes()->notes(0).front()->data().modificationDate, dated);
}

// SIGTERM, as the end of the session sends it, asks nothing: the text box still being typed is saved.
TEST_F(PdfPaneNotesTest, ATextBoxBeingTypedIsInTheFileOnceSigtermHasEndedTheProgram)
{
    open();
    select(0);
    ASSERT_TRUE(run("pdf.notes.freeTextTool", library->window()));
    const QPoint from = view().pageToViewport(0).map(QPointF(100, 300)).toPoint();
    const QPoint to = view().pageToViewport(0).map(QPointF(300, 240)).toPoint();
    QTest::mousePress(view().viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view().viewport(), to);
    QTest::mouseRelease(view().viewport(), Qt::LeftButton, {}, to);
    ASSERT_TRUE(layer().isEditing());
    layer().editor()->selectAll();
    QTest::keyClicks(layer().editor(), "Typed as the session ended");

    // A timer of zero fires only once exec() runs its loop, so the signal arrives in a program
    // that is serving events, as it would in use.
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    QApplication::exec();
    // The program is ended before the file is read, so the text must have been written by then.
    // The path comes from shown, which belongs to the fixture and outlives the window.
    end();
    const NoteDocument saved(shown.at(0));
    ASSERT_EQ(saved.notes(0).size(), 1u);
    EXPECT_EQ(saved.notes(0)[0]->string(), "Typed as the session ended");
}

// A save has to bring the pane's changes into the file as it is now, not write back the version
// that was read earlier.
TEST_F(PdfPaneNotesTest, NotesSavedIntoAPdfThatAnotherProgramWroteMeanwhileKeepThatProgramsNotes)
{
    open(false, {"Read here"});
    select(0);
    ASSERT_EQ(layer().notes()->notes(0).size(), 1u);
    // Another reader adds a note of its own and writes the file anew, its objects numbered another way.
    ASSERT_TRUE(CFileUtils::write(CPath(shown.at(0)),
                                  TestPdf{.pages = {kLines}, .notes = {"Elsewhere", "Read here"}}.bytes()));
    // Added to the notes as first read, which know nothing of "Elsewhere".
    layer().notes()->addNote(PdfNote::create(NoteKind::Square, {100, 100, 50, 50}), 0, "Add Note");

    alerts.answer(L"Save");
    select(1);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(kSavePrompt));
    // "Read here" appears once although both versions hold it, and the new square comes after the
    // notes of the other program.
    EXPECT_THAT(textsInFile(0), ElementsAre("Elsewhere", "Read here", "square"));
    select(0);
    EXPECT_EQ(layer().notes()->notes(0).size(), 3u);
    EXPECT_FALSE(layer().notes()->isDirty());
}

// The PDF is shown in two windows, and closing the one that made the note raises a single prompt.
TEST_F(PdfPaneNotesTest, ClosingTheReferenceWindowAsksToSaveItsPdf)
{
    PdfPaneView* const other = openInReferenceWindow();
    ASSERT_TRUE(other);
    NoteLayer& otherLayer = *other->findChild<NoteLayer*>();
    ASSERT_TRUE(otherLayer.notes());
    otherLayer.notes()->addNote(PdfNote::create(NoteKind::Square, {100, 100, 50, 50}), 0, "Add Note");
    alerts.answer(L"Save");
    // The prompt is raised while close() handles the close event, hence the answer queued before
    // it.
    other->window()->close();
    settle();
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(kSavePrompt));
    EXPECT_EQ(notesInFile(0), 1u);
}

// As every question on closing, and so on quitting: Cancel keeps the window and its notes, and Don't Save
// forgets them in the library window's pane too, which shows the same PDF.
TEST_F(PdfPaneNotesTest, CancelKeepsTheReferenceWindowOpenAndDontSaveForgetsItsNotes)
{
    PdfPaneView* const other = openInReferenceWindow();
    ASSERT_TRUE(other);
    NoteLayer& otherLayer = *other->findChild<NoteLayer*>();
    ASSERT_TRUE(otherLayer.notes());
    otherLayer.notes()->addNote(PdfNote::create(NoteKind::Square, {100, 100, 50, 50}), 0, "Add Note");
    alerts.answer(L"Cancel");
    // QWidget::close returns false when the window refuses the close event.
    EXPECT_FALSE(other->window()->close());
    settle();
    EXPECT_TRUE(other->window()->isVisible());
    EXPECT_TRUE(otherLayer.notes()->isDirty());

    alerts.answer(L"Don't Save");
    EXPECT_TRUE(other->window()->close());
    settle();
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(kSavePrompt, kSavePrompt));
    EXPECT_EQ(notesInFile(0), 0u);
    // layer() is the library window's, so this looks at the other pane than the one the note was
    // made in.
    EXPECT_TRUE(layer().notes()->notes(0).empty());
    EXPECT_FALSE(layer().notes()->isDirty());
}

// The reference itself is never edited here, so Save can be enabled only by the unsaved note.
TEST_F(PdfPaneNotesTest, TheReferenceWindowsSaveSavesItsPdfWhenOnlyThePdfChanged)
{
    PdfPaneView* const pane = openInReferenceWindow();
    ASSERT_TRUE(pane);
    QWidget* const window = pane->window();
    EXPECT_FALSE(stateOf("file.save", window).enabled);
    NoteLayer& otherLayer = *pane->findChild<NoteLayer*>();
    ASSERT_TRUE(otherLayer.notes());
    otherLayer.notes()->addNote(PdfNote::create(NoteKind::Square, {100, 100, 50, 50}), 0, "Add Note");
    ASSERT_TRUE(stateOf("file.save", window).enabled);
    ASSERT_TRUE(run("file.save", window));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre());
    EXPECT_EQ(notesInFile(0), 1u);
    EXPECT_FALSE(stateOf("file.save", window).enabled);
    // With the note written, closing the window has nothing left to raise a prompt for.
    window->close();
    settle();
    EXPECT_THAT(alerts.takeTexts(), ElementsAre()) << "nothing left to ask about";
}

// The PDF goes on being shown in the first pane, so opening a second one is no reason to ask, to
// save or to drop the highlight.
TEST_F(PdfPaneNotesTest, OpeningThePdfInTheReferenceWindowKeepsItsNotesUnasked)
{
    open();
    select(0);
    highlightThreeLines();
    ASSERT_TRUE(run("pdf.openFullScreen", library->window()));
    settle();
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
    EXPECT_TRUE(layer().notes()->isDirty());
    EXPECT_EQ(layer().notes()->notes(0).size(), 1u);
    EXPECT_EQ(notesInFile(0), 0u);
}

TEST_F(PdfPaneNotesTest, NotesOfATrashedReferenceCantBeSaved)
{
    open();
    const RecordId first{library->getUserDatabase()->GetKey(), ids[0].number};
    // Once the record is in the trash, that group is selected, so currentRecordList gives the
    // records in it.
    ASSERT_TRUE(library->messages().Send(AddToTrash{.records = ListOf({first})}));
    ASSERT_TRUE(library->providers().find<ILibraryGroups>()->selectGroup(kTrashId));
    settle();
    library->selectRecords(*library->currentRecordList());
    settle();
    waitForNotes();
    // Kept by hand: select() isn't used here, so shown has no entry for this PDF.
    const QString shownFile = view().document()->path();
    layer().notes()->addNote(PdfNote::create(NoteKind::Square, {100, 100, 50, 50}), 0, "Add Note");
    // Save PDF would only give them up.
    EXPECT_FALSE(stateOf("pdf.save", library->window()).enabled);
    // Selecting nothing takes the PDF off the pane, where unsaved notes usually raise the prompt;
    // here an alert that they can't be saved comes in its place.
    library->selectRecords(*ListOf({}));
    settle();
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"This Record is in the Trash and cannot be saved."));
    EXPECT_TRUE(NoteDocument(shownFile).notes(0).empty());
}

TEST_F(PdfPaneNotesTest, AReadOnlyLibraryDisablesTheNoteTools)
{
    open(true);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(testing::HasSubstr(L"is read-only")));
    select(0);
    ASSERT_TRUE(view().document());
    // The PDF has a single page, so the command is checked for being visible and not for being
    // enabled.
    EXPECT_TRUE(stateOf("pdf.nextPage", library->window()).visible);
    PdfDocument& document = *view().document();
    // With text selected and the pages focused, the commands can't be off merely for lack of
    // something to act on.
    view().setSelection(PdfSelection::between(document, 0, 0, 0, int(document.text(0)->text.size())));
    view().setFocus();
    for (const char* tool : {"pdf.notes.textTool", "pdf.notes.selectTool", "pdf.notes.highlightTool",
                             "pdf.notes.squareTool", "pdf.notes.add", "edit.copy"})
        EXPECT_FALSE(stateOf(tool, &view()).enabled) << tool;
    EXPECT_TRUE(stateOf("pdf.print", &view()).enabled);
}

// As on a disk mounted read-only: a note made there would be lost once its save failed.
TEST_F(PdfPaneNotesTest, APdfWhoseFolderTakesNoFileShowsWithTheNoteToolsOff)
{
    open();
    // Selected once so that shown holds its path, from which its folder is worked out.
    select(1);
    const QString folder = QFileInfo(shown.at(1)).absolutePath();
    select(0);
    // A file whose own mode is read-only is replaced, as any other, and takes notes.
    QFile::setPermissions(shown.at(0), QFile::ReadOwner);
    // Whether notes can be saved is found out as the PDF is shown, so permissions are obeyed
    // around the selections alone.
    ObeyPermissions(true);
    select(1);
    select(0);
    ObeyPermissions(false);
    EXPECT_TRUE(stateOf("pdf.notes.squareTool", library->window()).enabled);
    const QFile::Permissions before = QFile::permissions(folder);
    // Reading and entering the folder stay allowed, so the PDF can still be opened, but no new
    // file can be made beside it.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    ObeyPermissions(true);
    select(1);
    ObeyPermissions(false);
    // Put back before the checks, so that a failed one doesn't leave a folder that can't be
    // written.
    QFile::setPermissions(folder, before);
    ASSERT_TRUE(view().document());
    for (const char* tool : {"pdf.notes.squareTool", "pdf.notes.highlightTool", "pdf.notes.add"})
        EXPECT_FALSE(stateOf(tool, library->window()).enabled) << tool;
    EXPECT_TRUE(stateOf("pdf.nextPage", library->window()).visible);
}

// The state of the note tools must belong to each window's library and not to the program as a
// whole.
TEST_F(PdfPaneNotesTest, OnlyTheReadOnlyOfTwoOpenLibrariesLeavesItsToolsOff)
{
    std::vector<CPath> paths;
    // Held by pointer, so that each library keeps its address while the vector grows.
    std::vector<std::unique_ptr<TestLibrary>> made;
    for (const char* name : {"Locked", "Open"}) {
        TestLibrary& one = *made.emplace_back(std::make_unique<TestLibrary>(name));
        const RecordId id = one.add({{Field::Title, L"A paper"}});
        one.attach(id, one.folder().write("paper.pdf", TestPdf{.pages = {"Text"}}.bytes()));
        one.close();
        paths.push_back(one.path());
    }
    QFile::setPermissions(paths[0].qstring(), QFile::ReadOwner);
    ObeyPermissions(true);
    launch(paths);
    ObeyPermissions(false);
    alerts.takeTexts();
    ASSERT_EQ(documents().libraryDocuments().size(), 2u);
    // The order of the windows isn't relied on: each is asked whether it is read-only and judged
    // by that.
    for (ILibraryWindow* each : documents().libraryDocuments()) {
        each->revealPane(Pane::Pdf);
        each->selectRecords(*each->currentRecordList());
        settle();
        waitForNotes(*each);
        const bool locked = each->IsReadOnly();
        ASSERT_TRUE(each->window()->findChild<PdfPaneView*>()->pdfView().document());
        EXPECT_EQ(stateOf("pdf.notes.squareTool", each->window()).enabled, !locked) << locked;
    }
    end(); // While the files of its libraries are there.
}

// Hiding the notes draws and lists none, and takes no new one, in every pane; the file is as it was.
TEST_F(PdfPaneNotesTest, HideAnnotationsHidesTheNotesWithoutChangingTheFile)
{
    open(false, {"Read me"});
    select(0);
    QWidget* window = library->window();
    const auto listed = [&] { return window->findChild<PdfPaneView*>()->notesList().model()->rowCount(); };
    EXPECT_TRUE(stateOf("pdf.showAnnotations", window).checked);
    // Checked and disabled together: the choice in force can't be chosen again.
    EXPECT_FALSE(stateOf("pdf.showAnnotations", window).enabled);
    EXPECT_FALSE(stateOf("pdf.hideAnnotations", window).checked);
    EXPECT_EQ(listed(), 1);

    ASSERT_TRUE(run("pdf.hideAnnotations", window));
    EXPECT_TRUE(layer().hidesNotes());
    EXPECT_TRUE(stateOf("pdf.hideAnnotations", window).checked);
    EXPECT_TRUE(stateOf("pdf.showAnnotations", window).enabled);
    // The list drops its rows only once pending events are served.
    settle();
    EXPECT_EQ(listed(), 0);
    for (const char* tool : {"pdf.notes.squareTool", "pdf.notes.highlightTool", "pdf.notes.add"})
        EXPECT_FALSE(stateOf(tool, window).enabled) << tool;
    // The select tool makes no note, so it stays available while they are hidden.
    EXPECT_TRUE(stateOf("pdf.notes.selectTool", window).enabled);
    EXPECT_FALSE(stateOf("pdf.save", window).enabled);
    // Hiding is no change to the notes, so leaving the PDF raises no prompt.
    select(1);
    EXPECT_TRUE(alerts.takeTexts().empty());
    EXPECT_EQ(notesInFile(0), 1u);

    // Run while the other PDF is shown; the first, selected next, shows its note again, so the
    // choice isn't tied to one PDF.
    ASSERT_TRUE(run("pdf.showAnnotations", window));
    select(0);
    EXPECT_FALSE(layer().hidesNotes());
    EXPECT_EQ(listed(), 1);
}

} // namespace

// Tab goes along the toolbar and on along the notes' tools, which are in no menu, then to the notes beside
// the pages and to the pages.
TEST_F(PdfPaneNotesTest, TabReachesTheNotesToolsAndTheNotes)
{
    open();
    select(0);
    highlightThreeLines();
    auto& pane = *library->window()->findChild<PdfPaneView*>();
    pane.setNavigation(PdfPaneView::Navigation::Notes);
    activate(library->window());
    EXPECT_THAT(KeyboardFaults(*library->window()), testing::IsEmpty());

    pane.toolbar().setFocus(Qt::TabFocusReason);
    std::vector<std::string> stops;
    // Ends when the pages get the focus; 40 presses are the limit, so a loop of the focus that
    // misses them can't go on for ever.
    for (int press = 0; press < 40 && QApplication::focusWidget() != &pane.pdfView(); ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QWidget* focus = QApplication::focusWidget();
        // Buttons without a text are passed over, as are other widgets apart from the notes list.
        if (const auto* button = qobject_cast<const QToolButton*>(focus); button && !button->text().isEmpty())
            stops.push_back(button->text().toStdString());
        else if (focus == &pane.notesList())
            stops.push_back("notes");
    }
    EXPECT_THAT(stops, testing::IsSupersetOf({"Highlight", "Line", "notes"}));
    EXPECT_EQ(stops.back(), "notes");
    EXPECT_EQ(QApplication::focusWidget(), &pane.pdfView());
}

// A note's window takes the keyboard as it opens, and the library window's Close key counts too while it is
// in front: the note's own closes the note and leaves the library open.
TEST_F(PdfPaneNotesTest, TheCloseKeyClosesTheNoteWindowInFrontAndNotTheLibrary)
{
    open(false, {"First thought"});
    select(0);
    // The shared pointer keeps the note for the check after its window has gone.
    const std::shared_ptr<PdfNote> sticky = layer().notes()->notes(0).at(0);
    layer().setActiveNote(sticky);
    layer().editActiveNote();
    NoteWindow* window = layer().noteWindow(sticky.get());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == window->textEdit(); }))
        << "it takes the keyboard as it opens";
    EXPECT_EQ(window->closeAction()->text(), "Close Sticky Note");
    // Sent to the note's text field, where the shortcut of the note window and that of the library
    // window behind it could both apply.
    QTest::keySequence(window->textEdit(), QKeySequence::Close);
    settle();
    EXPECT_EQ(layer().noteWindow(sticky.get()), nullptr);
    EXPECT_TRUE(library->window()->isVisible());
    EXPECT_EQ(sticky->string(), "First thought");
}
