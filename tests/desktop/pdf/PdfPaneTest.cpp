/*
 * Runs a launched library window and checks what its PDF pane shows and does: which attached PDF
 * is chosen, the messages and password field for those that can't be shown, paging, zooming and
 * finding, the thumbnails, outline and notes beside the pages, printing, copying and mailing, and
 * the reference window. The fixture builds the library from names and bytes, closes it and
 * launches the program on it; select() then shows a reference and waits for its notes, while
 * selectNow() leaves out that wait. Reading notes, searching, rendering and printing go on while
 * events are served, so their results are polled with qWaitFor and not expected at once. Answers
 * to dialogs, file panels and menus are set up before the command that opens them.
 */
#include "desktop/editor/table/QMRefAutoCompleteText.h"
#include "desktop/editor/table/QMRefItemTable.h"
#include "desktop/pdf/PdfDocumentCache.h"
#include "desktop/pdf/annotations/NoteDocument.h"
#include "desktop/pdf/annotations/NoteLayer.h"
#include "desktop/pdf/annotations/PdfNote.h"
#include "desktop/pdf/pane/PDFAnnotationListController.h"
#include "desktop/pdf/pane/PDFToolbarController.h"
#include "desktop/pdf/pane/PdfPaneView.h"
#include "desktop/pdf/pane/PdfThumbnailView.h"
#include "desktop/pdf/view/PdfDocument.h"
#include "desktop/pdf/view/PdfRenderer.h"
#include "desktop/pdf/view/PdfView.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseExtension.h"
#include "support/Colours.h"
#include "support/Mnemonics.h"
#include "support/NextDialog.h"
#include "support/TemporaryFolder.h"
#include "support/TestPdf.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "widgets/commands/CommandRouter.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPrintDialog>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>
#include <fstream>
#include <tuple>

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

// Everything is looked up from the library window at each call, so the helpers work only after
// open(), which sets library.
class PdfPaneTest : public ApplicationTest {
protected:
    // Opens the library with these references, each with its files, and shows the PDF pane.
    void open(const std::vector<std::vector<std::pair<std::string, std::string>>>& references)
    {
        TestLibrary& made = m_made.emplace("Papers");
        // The outer list is the references, whose order gives the index for select(); the inner
        // one is each reference's files in the order of attachment, which the paperclip menu
        // follows.
        for (const auto& files : references) {
            // The mail test looks for this title and author in the formatted reference.
            const RecordId id = made.add({{Field::Title, L"A paper"}, {Field::Author, L"Li, Bo"}});
            for (const auto& [name, bytes] : files)
                made.attach(id, made.folder().write(name, bytes));
            ids.push_back(id);
        }
        made.close();
        launch({made.path()});
        library = documents().frontDocument();
        ASSERT_TRUE(library);
        library->revealPane(Pane::Pdf);
        settle();
    }

    void select(int index)
    {
        selectNow(index);
        waitForNotes();
    }
    // Without waiting for the notes.
    void selectNow(int index)
    {
        const RecordId id{library->getUserDatabase()->GetKey(), ids[index].number};
        library->selectRecords(*ListOf({id}));
        settle();
    }

    // The pages show first; the notes are read on another thread.
    void waitForNotes() const
    {
        auto& cache = *library->providers().find<PdfDocumentCache>();
        // A reference without a PDF that can be shown has no notes to wait for, so the call then
        // returns at once.
        if (view().document())
            ASSERT_TRUE(QTest::qWaitFor([&] { return !cache.readsNotes(view().document()->path()); }));
    }

    PdfPaneView& pane() const { return *library->window()->findChild<PdfPaneView*>(); }
    PdfView& view() const { return pane().pdfView(); }
    // As it shows: "&&" an ampersand, a single one the mark of the access key.
    static QString shown(QString text)
    {
        // The doubled ampersand is parked as a control character while the single ones are
        // removed: "c&&d.PDF" gives "c&d.PDF", and "&Notes" gives "Notes".
        return text.replace("&&", QChar(1)).remove('&').replace(QChar(1), '&');
    }
    QString tabLabel() const
    {
        const auto* tabs = library->window()->findChild<QTabWidget*>();
        return shown(tabs->tabText(tabs->indexOf(&pane())));
    }
    QToolButton& paperclipButton() const { return *pane().toolbar().findChild<QToolButton*>("paperclip"); }
    QStringList paperclip() const
    {
        QStringList titles;
        const QList<QAction*> items =
            pane().toolbar().findChild<QToolButton*>("paperclip")->menu()->actions();
        // The first entries of the menu are commands such as Attach PDF; the PDFs start at
        // kFirstPdfItem. The star marks the checked one, so a single comparison covers names,
        // order and choice.
        for (qsizetype index = PDFToolbarController::kFirstPdfItem; index < items.size(); ++index)
            titles << shown(items[index]->text()) + (items[index]->isChecked() ? " *" : "");
        return titles;
    }
    // From the paperclip menu, counting its PDFs from 0.
    void choosePdf(int index) const
    {
        // Triggers the action itself, without opening the menu, and doesn't wait for the notes of
        // the PDF chosen.
        pane()
            .toolbar()
            .findChild<QToolButton*>("paperclip")
            ->menu()
            ->actions()[PDFToolbarController::kFirstPdfItem + index]
            ->trigger();
    }
    // Through the button beside the pages.
    QListView& showNotesList() const
    {
        const QList<QToolButton*> buttons = pane().findChildren<QToolButton*>();
        const auto beside = std::ranges::find(buttons, QString("Beside the pages"), &QToolButton::toolTip);
        // EXPECT and not ASSERT, as the fatal macros can be used only in functions that return
        // void.
        EXPECT_NE(beside, buttons.end());
        const QList<QAction*> choices = (*beside)->menu()->actions();
        const auto notesChoice = std::ranges::find(choices, QString("&Notes"), &QAction::text);
        EXPECT_NE(notesChoice, choices.end());
        (*notesChoice)->trigger();
        // A moment of events lets the column open and the list be laid out before it is measured
        // or edited.
        QTest::qWait(10);
        return pane().notesList();
    }
    std::string shownFile() const
    {
        // Empty when no PDF is shown, so a comparison with a name fails rather than follows a null
        // pointer.
        return view().document()
                   ? CPath(view().document()->path().toStdString()).get_item(CPath::item_name).utf8()
                   : std::string();
    }

    // A rectangle of the first page, as the select tool drags it and Copy puts it on the clipboard.
    QImage copied(QPointF from, QPointF to) const
    {
        // The corners are points of the page and are mapped to the viewport, so the same area is
        // copied at any zoom.
        NoteLayer& layer = *pane().findChild<NoteLayer*>();
        layer.setToolMode(NoteLayer::Tool::Select);
        const QTransform toViewport = view().pageToViewport(0);
        QTest::mousePress(view().viewport(), Qt::LeftButton, {}, toViewport.map(from).toPoint());
        QTest::mouseMove(view().viewport(), toViewport.map(to).toPoint());
        QTest::mouseRelease(view().viewport(), Qt::LeftButton, {}, toViewport.map(to).toPoint());
        // Emptied just before Copy: an image left by an earlier call can't pass for the new one,
        // and a null image means that nothing was copied.
        QApplication::clipboard()->clear();
        EXPECT_TRUE(run("edit.copy", library->window()));
        // Back to the text tool, so that later steps of a test don't drag out areas.
        layer.setToolMode(NoteLayer::Tool::Text);
        return QApplication::clipboard()->image();
    }
    // Answers the print dialog when it shows, while it lives: to print into the file.
    class PrintDialogAnswer {
    public:
        // An earlier print of the same name is removed, or its size would satisfy printed() before
        // anything new is written.
        explicit PrintDialogAnswer(const QString& file) : m_file(file) { QFile::remove(file); }
        bool answered() const { return m_answered; }
        // A new QFileInfo for each call sees the size as it is now; a kept one could go on giving
        // the size it had cached.
        bool printed() const { return m_answered && QFileInfo(m_file).size() > 0; }

    private:
        QString m_file;
        bool m_answered = false;
        bool m_shown = false;
        // Declared last, so the members that the handler uses exist before it can be called and
        // are destroyed after it is gone. The handler captures this, so the object must stay where
        // it was made.
        const OnEachDialog<QPrintDialog> m_dialogs{[this](QPrintDialog& dialog) {
            // Only the first showing is answered; exchange gives the old value and sets the flag
            // in one step.
            if (std::exchange(m_shown, true))
                return;
            // These are the object names inside Qt's own print dialog. If either widget isn't
            // found, answered() stays false and printed() with it.
            auto* printers = dialog.findChild<QComboBox*>("printers");
            auto* name = dialog.findChild<QLineEdit*>("filename");
            if (printers && name) {
                printers->setCurrentIndex(printers->findText("Print to File (PDF)"));
                name->setText(m_file);
                m_answered = true;
            }
            // Accepted in either case, so that a dialog without those fields doesn't stay open and
            // hold up the test.
            dialog.accept();
        }};
    };
    // Prints the shown PDF to the file, through the print dialog.
    static bool printTo(const QString& file, QWidget* window)
    {
        // The answer lives until the file has been written, as the dialog may come up only after
        // the command has returned. If the command doesn't run, there is no wait.
        const PrintDialogAnswer answer(file);
        return run("pdf.print", window) && QTest::qWaitFor([&] { return answer.printed(); });
    }
    // Its first page, as another reader shows it.
    static QImage printedPage(const QString& file)
    {
        // Opened straight from the file and not through the program's cache, so only what was
        // printed is seen. The image is null if the file can't be opened.
        const std::shared_ptr<PdfDocument> paper = PdfDocument::open(file);
        return paper ? paper->renderRect(0, paper->cropBox(0), 0.5) : QImage();
    }

    std::vector<RecordId> ids;
    ILibraryWindow* library = nullptr;

private:
    std::optional<TestLibrary> m_made;
};

std::string pdf(std::vector<std::string> pages = {"Page"})
{
    return TestPdf{.pages = std::move(pages)}.bytes();
}

// Walks the pane through a reference with PDFs, one without, and no reference at all, checking the
// tab, the message and the controls in each state.
TEST_F(PdfPaneTest, ListsOnlyThePdfsAndNamesTheShownOneInTheTab)
{
    // Only names that end in .pdf count, in capitals or not: b.pdf and c&d.PDF are listed, while
    // a.docx and d.pdfx are not.
    open({{{"a.docx", "not a PDF"}, {"b.pdf", pdf({"B"})}, {"c&d.PDF", pdf({"C"})}, {"d.pdfx", "no"}},
          {{"e.docx", "no"}}});
    select(0);
    EXPECT_FALSE(pane().isShowingMessage());
    EXPECT_EQ(shownFile(), "b.pdf");
    EXPECT_EQ(tabLabel(), "PDF - b.pdf");
    EXPECT_EQ(paperclip(), (QStringList{"b.pdf *", "c&d.PDF"}));

    choosePdf(1);
    EXPECT_EQ(shownFile(), "c&d.PDF");
    // The label has to carry a doubled ampersand to be drawn as one; shown() turns it back for the
    // comparison.
    EXPECT_EQ(tabLabel(), "PDF - c&d.PDF");
    EXPECT_EQ(paperclip(), (QStringList{"b.pdf", "c&d.PDF *"}));

    select(1);
    EXPECT_TRUE(pane().isShowingMessage());
    EXPECT_EQ(pane().message(), "There are no PDFs attached to this reference.");
    EXPECT_EQ(tabLabel(), "PDF");
    EXPECT_FALSE(stateOf("pdf.nextPage").enabled);
    // The page field is the first line edit of the toolbar; it reads 0 when there are no pages.
    EXPECT_EQ(pane().toolbar().findChildren<QLineEdit*>()[0]->text(), "0");
    EXPECT_FALSE(pane().toolbar().findChildren<QLineEdit*>()[0]->isEnabled());
    EXPECT_FALSE(pane().navigationPopup().isEnabled()) << "no pages to show a column beside";
    EXPECT_TRUE(paperclipButton().isEnabled()) << "a PDF can be attached";

    // Behind Quick Edit the tab still shows, and names no file of the reference selected before.
    select(0);
    // From here the pane is hidden behind Quick Edit, and its tab's label has to follow the
    // selection all the same.
    library->revealPane(Pane::QuickEdit);
    select(1);
    EXPECT_EQ(tabLabel(), "PDF");
    select(0);
    EXPECT_EQ(tabLabel(), "PDF - b.pdf");

    // With nothing selected there is no reference to have PDFs, as Quick Edit says too.
    library->revealPane(Pane::Pdf);
    library->selectRecords(*ListOf({}));
    settle();
    EXPECT_TRUE(pane().isShowingMessage());
    EXPECT_EQ(pane().message(), "No reference is selected.");
    EXPECT_EQ(tabLabel(), "PDF");
    EXPECT_FALSE(paperclipButton().isEnabled()) << "no reference to list the PDFs of";
    select(1);
    EXPECT_EQ(pane().message(), "There are no PDFs attached to this reference.");
}

// The tabs have to share a bar that is too narrow for the whole name.
TEST_F(PdfPaneTest, ALongNameIsCutShortInItsTabAndQuickEditStaysInView)
{
    const std::string name = "Brown-2021-Nowhere to be found in any of the libraries that we searched.pdf";
    open({{{name, pdf()}}});
    select(0);
    const auto* tabs = library->window()->findChild<QTabWidget*>();
    const QTabBar& bar = *tabs->tabBar();
    ASSERT_EQ(tabs->count(), 2);
    // Each tab must lie within the bar; one pushed outside would be reached only by scrolling.
    for (int index = 0; index < tabs->count(); ++index)
        EXPECT_TRUE(bar.rect().contains(bar.tabRect(index)))
            << shown(tabs->tabText(index)).toStdString() << " ends at " << bar.tabRect(index).right()
            << " in a bar of " << bar.width();
    // The tab's text stays whole: it is shortened only where it is drawn, and the tool tip tells
    // the rest.
    EXPECT_EQ(tabLabel(), QString::fromStdString("PDF - " + name));
    EXPECT_EQ(tabs->tabToolTip(tabs->indexOf(&pane())), QString::fromStdString("PDF - " + name));
}

// Removing goes through the reference's editor, so the links are read from the editor's record and
// not from the database.
TEST_F(PdfPaneTest, RemoveTakesTheShownPdfOffTheReferenceAsAnEditOfQuickEdit)
{
    open({{{"a.docx", "not a PDF"}, {"b.pdf", pdf({"B"})}, {"c.pdf", pdf({"C"})}}});
    select(0);
    // The second PDF is shown first, to prove that Remove takes the one shown and not the first of
    // the list.
    choosePdf(1);
    QMenu& menu = *pane().toolbar().findChild<QToolButton*>("paperclip")->menu();
    // The position is confirmed by the item's text, so a changed menu stops the test before
    // another command is triggered.
    ASSERT_EQ(menu.actions()[2]->text(), "&Remove PDF");
    menu.actions()[2]->trigger();
    EXPECT_EQ(paperclip(), QStringList{"b.pdf *"});
    const RecordId id{library->getUserDatabase()->GetKey(), ids[0].number};
    const IReferenceEditor* editor = library->providers().find<IReferenceEditors>()->getOpenEditor(id);
    ASSERT_TRUE(editor);
    const std::wstring links = editor->record().GetField(Field::FileAttachments).text();
    // The Word file is not in the paperclip menu, yet its link must survive the rewriting of the
    // attachments field.
    EXPECT_THAT(links, HasSubstr(L"a.docx"));
    EXPECT_THAT(links, HasSubstr(L"b.pdf"));
    EXPECT_THAT(links, testing::Not(HasSubstr(L"c.pdf")));
}

// Four ways in: a damaged file and a good one from the pane, Quick Edit's own command, and a drop.
// A good one becomes the PDF shown.
TEST_F(PdfPaneTest, APdfAttachedFromThePaneOrThroughQuickEditShows)
{
    open({{{"b.pdf", pdf({"B1", "B2", "B3"})}}});
    select(0);
    // The second page, so that a return to the first would give away a pane that was loaded again.
    view().goToPage(1);
    const TemporaryFolder elsewhere;
    QMenu& menu = *pane().toolbar().findChild<QToolButton*>("paperclip")->menu();
    ASSERT_EQ(menu.actions()[0]->text(), "&Attach PDF...");
    const auto attachFromThePane = [&](const CPath& file) {
        // Queued first, as the file panel opens while the action is triggered.
        filePanels.answer(file);
        menu.actions()[0]->trigger();
        settle();
        // The pane is brought to the front again after each attaching, so the checks see it as the
        // user would on returning to it.
        library->revealPane(Pane::Pdf);
        settle();
        waitForNotes();
    };
    // One that can't be opened leaves the one shown at its page.
    attachFromThePane(elsewhere.write("cut.pdf", pdf().substr(0, 200)));
    // The damaged PDF is attached and listed all the same; only what is shown stays as it was.
    EXPECT_EQ(paperclip(), (QStringList{"b.pdf *", "cut.pdf"}));
    EXPECT_EQ(shownFile(), "b.pdf");
    EXPECT_EQ(view().currentPage(), 1);

    attachFromThePane(elsewhere.write("c.pdf", pdf({"C"})));
    EXPECT_EQ(paperclip(), (QStringList{"b.pdf", "cut.pdf", "c.pdf *"}));
    EXPECT_EQ(shownFile(), "c.pdf");

    // Attached by Quick Edit's own command, while the pane is hidden.
    library->revealPane(Pane::QuickEdit);
    settle();
    const RecordId id{library->getUserDatabase()->GetKey(), ids[0].number};
    // Fetched from the open editors, because the attachments made above are edits held there. The
    // same editor takes the drop further down.
    IReferenceEditor* editor = library->providers().find<IReferenceEditors>()->getOpenEditor(id);
    ASSERT_TRUE(editor);
    filePanels.answer(elsewhere.write("d.pdf", pdf({"D"})));
    // Run from the window of the editor's record view, since a command acts on what it finds from
    // the widget it is given.
    ASSERT_TRUE(run("references.attachFile", editor->recordView()->window()));
    library->revealPane(Pane::Pdf);
    settle();
    waitForNotes();
    EXPECT_EQ(paperclip(), (QStringList{"b.pdf", "cut.pdf", "c.pdf", "d.pdf *"}));
    EXPECT_EQ(shownFile(), "d.pdf");

    // Dropped on Quick Edit's attachments.
    ASSERT_TRUE(editor->doDropPdf({elsewhere.write("e.pdf", pdf({"E"}))}));
    settle();
    waitForNotes();
    EXPECT_EQ(shownFile(), "e.pdf") << paperclip().join(",").toStdString();
}

// Each kind of unreadable PDF has its own message. Unless the user chooses, the pane goes through
// the attachments until one can be shown.
TEST_F(PdfPaneTest, FilesThatCantBeShownAreToldInThePaneAndTheNextIsTried)
{
    const std::string whole = pdf();
    // In the order of the causes below, so that an index picks both the file and its message.
    open({{{"damaged.pdf", whole.substr(0, whole.size() / 2)},
           {"locked.pdf", TestPdf{.locked = true}.bytes()},
           {"empty.pdf", ""},
           {"none.pdf", TestPdf{.pages = {}}.bytes()}},
          {{"damaged.pdf", whole.substr(0, 100)}, {"good.pdf", pdf()}}});
    select(0);
    // None of the four can be shown, so the pane has tried them all and is left with the message
    // of the last.
    EXPECT_TRUE(pane().isShowingMessage());
    EXPECT_EQ(pane().message(), "“none.pdf” could not be opened: it has no pages.") << "the last one tried";
    const char* const causes[] = {
        "“damaged.pdf” could not be opened: the file is damaged, or it is not a PDF.",
        "“locked.pdf” is protected by a password. Type it to open the PDF.",
        "“empty.pdf” could not be opened: the file is empty.",
        "“none.pdf” could not be opened: it has no pages.",
    };
    // Chosen by hand, a PDF tells its own trouble, and the pane doesn't go on to another.
    for (int index = 0; index < 4; ++index) {
        choosePdf(index);
        EXPECT_TRUE(pane().isShowingMessage());
        EXPECT_EQ(pane().message(), causes[index]);
    }
    // The damaged PDF comes first in this reference, so showing good.pdf proves that the pane went
    // past it.
    select(1);
    EXPECT_EQ(shownFile(), "good.pdf");
}

// A PDF that needs a password to open asks for it in the pane; the password is kept while the program runs,
// and notes saved into the file leave it as protected as it was.
TEST_F(PdfPaneTest, APdfThatNeedsAPasswordAsksForItAndKeepsItWhileTheProgramRuns)
{
    open({{{"secret.pdf", TestPdf{.pages = {"Hidden text"}, .password = "s3same"}.bytes()}},
          {{"other.pdf", pdf()}}});
    select(0);
    ASSERT_TRUE(pane().isShowingMessage());
    EXPECT_EQ(pane().message(), "“secret.pdf” is protected by a password. Type it to open the PDF.");
    QLineEdit& field = pane().passwordField();
    ASSERT_TRUE(field.isVisible());
    EXPECT_EQ(field.echoMode(), QLineEdit::Password);

    // The wrong password comes first: the field must stay, emptied, and the message must say that
    // the attempt failed.
    QTest::keyClicks(&field, "wrong");
    QTest::keyClick(&field, Qt::Key_Return);
    settle();
    EXPECT_EQ(pane().message(), "That password doesn’t open “secret.pdf”. Try again.");
    EXPECT_TRUE(field.isVisible());
    EXPECT_TRUE(field.text().isEmpty());

    QTest::keyClicks(&field, "s3same");
    QTest::keyClick(&field, Qt::Key_Return);
    settle();
    waitForNotes();
    ASSERT_FALSE(pane().isShowingMessage());
    // The text can be extracted only if the PDF was really decrypted, so it proves more than that
    // the message is gone.
    EXPECT_EQ(view().document()->text(0)->text, "Hidden text\n");

    auto& notes = *pane().findChild<NoteLayer*>()->notes();
    notes.addNote(PdfNote::create(NoteKind::Square, {100, 100, 50, 50}), 0, "Add Note");
    ASSERT_TRUE(run("pdf.save", library->window()));
    const QString file = view().document()->path();
    using Problem = PdfDocument::Problem;
    Problem problem = Problem::None;
    // A copy under another path has the same bytes but no password kept for it, so opening it
    // tells whether the save left the encryption on.
    QFile::copy(file, file + ".copy");
    EXPECT_FALSE(PdfDocument::open(file + ".copy", &problem)) << "no password is kept for another file";
    EXPECT_EQ(problem, Problem::Encrypted) << "still protected";
    // No password is passed here: the one typed in the pane is found by the file's path.
    EXPECT_EQ(NoteDocument(file).notes(0).size(), 1u);

    // Leaving the PDF and coming back would ask again if the password were kept only as long as
    // the PDF is shown.
    select(1);
    select(0);
    EXPECT_FALSE(pane().isShowingMessage()) << "asked once";
    EXPECT_FALSE(field.isVisible());
}

// In a library window as large as a small screen holds, the pane's toolbar shows all of its controls and the
// note tools go on in a second line, where a toolbar hid the last ones behind a button.
TEST_F(PdfPaneTest, OnASmallScreenNoToolIsHiddenBehindAButton)
{
    open({{{"paper.pdf", pdf()}}});
    select(0);
    library->window()->resize(1024, 560);
    settle();
    // Makes sure that the pane really is too narrow for one line of tools; on a wide pane the rest
    // would prove nothing.
    ASSERT_LT(pane().width(), 400);
    // The name that Qt gives the button for what overflows a toolbar. It need not exist, so a null
    // pointer counts as hidden.
    const auto* more = pane().toolbar().findChild<QToolButton*>("qt_toolbar_ext_button");
    EXPECT_TRUE(!more || !more->isVisible());
    const QList<QToolButton*> tools = pane().notesToolbar().findChildren<QToolButton*>();
    ASSERT_GE(tools.size(), 15);
    for (const QToolButton* tool : tools) {
        EXPECT_TRUE(tool->isVisible()) << tool->toolTip().toStdString();
        // The right edge of each tool, in the pane's coordinates, must lie within the pane.
        EXPECT_LE(tool->mapTo(&pane(), QPoint(tool->width(), 0)).x(), pane().width());
    }
    // The last tool sits lower than the first, so the tools do go on in a second line.
    EXPECT_GT(tools.back()->mapTo(&pane(), QPoint()).y(), tools.front()->mapTo(&pane(), QPoint()).y());
}

// Paging, zooming and finding act on one view in turn, so the order counts: the search starts from
// the second page, where paging left it.
TEST_F(PdfPaneTest, PagesZoomsAndFindsToTheEnd)
{
    open({{{"paper.pdf", pdf({"A word on the first page", "Nothing", "The word again", "Last"})}}});
    select(0);
    QWidget* window = library->window();
    EXPECT_FALSE(stateOf("pdf.previousPage", window).enabled);
    ASSERT_TRUE(run("pdf.nextPage", window));
    EXPECT_EQ(view().currentPage(), 1);
    EXPECT_EQ(pane().toolbar().findChildren<QLineEdit*>()[0]->text(), "2");

    // Set to a known zoom first, as the pane opens at one that depends on its size; from 100% the
    // next step up is 125%.
    view().setScaleFactor(1.0);
    ASSERT_TRUE(run("pdf.zoomIn", window));
    EXPECT_DOUBLE_EQ(view().scaleFactor(), 1.25);
    EXPECT_EQ(pane().toolbar().findChild<QComboBox*>()->currentText(), "125%");
    ASSERT_TRUE(run("pdf.zoomOut", window));
    EXPECT_DOUBLE_EQ(view().scaleFactor(), 1.0);

    // The find field is the last line edit of the toolbar, as the page field is the first.
    QLineEdit* find = pane().toolbar().findChildren<QLineEdit*>().back();
    // The search runs on threads of its own; it ends with a match or with an alert.
    const auto alertsAfter = [&](const std::function<void()>& search) {
        std::vector<std::wstring> texts;
        // Noted before the search starts, which is why the search is passed as a function: a match
        // is recognised by a selection that differs from this one.
        const PdfSelection before = view().selection();
        search();
        (void)QTest::qWaitFor([&] {
            // Taking the texts empties the list of alerts, so they are gathered over the polls.
            std::ranges::copy(alerts.takeTexts(), std::back_inserter(texts));
            return !texts.empty() || view().selection() != before;
        });
        return texts;
    };
    // Typed in capitals and found as "word", so case is ignored. The first page holds the word too
    // but lies before the page shown, so the match on the third page, index 2, comes first.
    find->setText("WORD");
    EXPECT_THAT(alertsAfter([&] { QTest::keyClick(find, Qt::Key_Return); }), testing::IsEmpty());
    ASSERT_FALSE(view().selection().isEmpty());
    EXPECT_EQ(view().selection().ranges.front().page, 2) << "from the page shown on";
    EXPECT_EQ(view().selection().text(*view().document()), "word");
    EXPECT_EQ(view().currentPage(), 2);
    EXPECT_THAT(alertsAfter([&] { run("pdf.findNext", window); }),
                ElementsAre(L"Quillmark has finished searching the document. No more matches were found."));
    // From the match on the third page backwards to the one on the first; the second page has
    // none.
    EXPECT_THAT(alertsAfter([&] { run("pdf.findPrevious", window); }), testing::IsEmpty());
    EXPECT_EQ(view().selection().ranges.front().page, 0);
    // A word that is nowhere gives another text than a search that has run out of matches.
    find->setText("absent");
    EXPECT_THAT(alertsAfter([&] { QTest::keyClick(find, Qt::Key_Return); }),
                ElementsAre(L"Quillmark has finished searching the document. No matches were found."));
}

TEST_F(PdfPaneTest, TheFindWindowFindsTheNextMatchOnReturnAndStaysOpen)
{
    open({{{"paper.pdf", pdf({"Nothing", "A word on the second page"})}}});
    select(0);
    bool stayedOpen = false;
    // Set up before the command, because the dialog holds the command up until it is closed.
    OnNextDialog([&](QDialog& dialog) {
        auto* field = dialog.findChild<QLineEdit*>();
        field->setText("word");
        EXPECT_THAT(KeyboardFaults(dialog), testing::IsEmpty());
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        // Noted inside the handler, as the dialog is gone by the time the command returns.
        stayedOpen = dialog.isVisible();
        // The search goes on while the dialog is open, so the match is waited for here; rejecting
        // the dialog afterwards lets the command return.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view().selection().isEmpty(); }));
        dialog.reject();
    });
    ASSERT_TRUE(run("pdf.find", library->window()));
    EXPECT_TRUE(stayedOpen);
    ASSERT_FALSE(view().selection().isEmpty());
    EXPECT_EQ(view().selection().ranges.front().page, 1);
}

TEST_F(PdfPaneTest, TheGoToAndZoomWindowsGoToAPageAndAZoomThatThereAre)
{
    open({{{"paper.pdf", pdf({"One", "Two", "Three", "Four"})}}});
    select(0);
    QWidget* window = library->window();
    // Types into the window's one field as it shows, and presses Return.
    const auto answer = [&](const char* command, const QString& typed, QString* shown = nullptr) {
        // The handler is registered before the command runs, and runs while the dialog is open.
        // The text that the field opened with is handed out through shown.
        OnNextDialog([&](QDialog& dialog) {
            auto* field = dialog.findChild<QLineEdit*>();
            if (shown)
                *shown = field->text();
            field->setText(typed);
            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_FALSE(dialog.isVisible());
            // A dialog that stayed open is closed here, or the command would never return and the
            // test would hang rather than fail.
            if (dialog.isVisible())
                dialog.reject();
        });
        EXPECT_TRUE(run(command, window)) << command;
    };
    QString shown;
    answer("pdf.goToPage", "3", &shown);
    // The user counts pages from 1 and the view from 0: the field opens with 1 for page 0, and a
    // typed 3 goes to page 2.
    EXPECT_EQ(shown, "1");
    EXPECT_EQ(view().currentPage(), 2);
    // Beyond the last page, before the first, and nothing typed.
    for (const char* missing : {"9", "0", ""})
        answer("pdf.goToPage", missing);
    EXPECT_EQ(view().currentPage(), 2) << "a page that isn't there is ignored";

    view().setScaleFactor(0.75); // 75.5% as the zoom commands count it
    answer("pdf.zoom", "6400%", &shown);
    EXPECT_EQ(shown, "75%");
    EXPECT_DOUBLE_EQ(view().scaleFactor(), 64);
    // The percent sign may be left out: 150 is taken as 150%, a factor of 1.5.
    answer("pdf.zoom", "150");
    EXPECT_DOUBLE_EQ(view().scaleFactor(), 1.5);
    // Typed as a user types it, a zoom that begins a step of the list is taken as it stands, at one Return.
    OnNextDialog([&](QDialog& dialog) {
        auto* field = dialog.findChild<QLineEdit*>();
        field->selectAll();
        // Typed key by key, so that a completion to an entry of the list would have its chance;
        // setText gives it none.
        QTest::keyClicks(field, "20");
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        if (dialog.isVisible())
            dialog.reject();
    });
    ASSERT_TRUE(run("pdf.zoom", window));
    EXPECT_DOUBLE_EQ(view().scaleFactor(), 0.25) << "20%, the least zoom there is, not 200%";
    answer("pdf.zoom", "150");
    // The dialog says the zooms that there are, and of one that the view doesn't take, before OK, the one
    // that it will.
    for (const auto& [typed, taken, scale] : {std::tuple{"10%", "25%", 0.25},
                                              {"110", "100%", 1.0},
                                              {"9000%", "6400%", 64.0},
                                              {"150%", "", 1.5}}) {
        // For each typed zoom, the note in the dialog is read before it is accepted. An empty
        // second value means that the zoom is taken as typed: 150% stays, whereas 110 becomes
        // 100%, rounded down to a quarter.
        QString said;
        OnNextDialog([&](QDialog& dialog) {
            const auto* note = dialog.findChild<QLabel*>("taken");
            dialog.findChild<QLineEdit*>()->setText(typed);
            // Copied while the dialog is open, since the label goes with it.
            said = note->text();
            dialog.accept();
        });
        ASSERT_TRUE(run("pdf.zoom", window));
        EXPECT_TRUE(said.startsWith(QString(taken).isEmpty() ? QString("From 25% to 6400%")
                                                             : QString("This zooms to %1:").arg(taken)))
            << typed << ": " << said.toStdString();
        EXPECT_DOUBLE_EQ(view().scaleFactor(), scale) << typed;
    }
    for (const char* unusable : {"abc", "0%"}) {
        // Text that is no zoom raises an alert and leaves the zoom alone, which the check after
        // the loop confirms at the 1.5 of the last accepted one.
        answer("pdf.zoom", unusable);
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(testing::StartsWith(L"Unacceptable Character")))
            << unusable;
    }
    EXPECT_DOUBLE_EQ(view().scaleFactor(), 1.5);
}

// What is typed in the toolbar's fields is either taken or put back, so that they end up telling
// the truth about the view.
TEST_F(PdfPaneTest, ThePageAndZoomFieldsShowThePageAndZoomShownOnceTypedIn)
{
    open({{{"paper.pdf", pdf({"One", "Two", "Three"})}}});
    select(0);
    activate(library->window());
    QLineEdit* page = pane().toolbar().findChildren<QLineEdit*>()[0];
    // Typed text and the page index expected after it. Only 2 and 3 name pages that exist; 9, 0
    // and "two" leave the view on index 1, and the field goes back to "2".
    const std::pair<const char*, int> typed[] = {{"2", 1}, {"9", 1}, {"0", 1}, {"two", 1}, {"3", 2}};
    for (const auto& [text, shown] : typed) {
        page->setFocus();
        page->selectAll();
        QTest::keyClicks(page, text);
        QTest::keyClick(page, Qt::Key_Return);
        EXPECT_EQ(view().currentPage(), shown) << text;
        EXPECT_EQ(page->text(), QString::number(shown + 1)) << text;
    }
    page->setFocus();
    page->selectAll();
    // The text is left in the field without Return: losing the focus must restore the number and
    // not move the pages.
    QTest::keyClicks(page, "1");
    view().setFocus();
    EXPECT_EQ(view().currentPage(), 2) << "only Return goes to the page";
    EXPECT_EQ(page->text(), "3");

    auto* zoom = pane().toolbar().findChild<QComboBox*>();
    const auto typeZoom = [&](const char* text) {
        zoom->lineEdit()->setFocus();
        zoom->lineEdit()->selectAll();
        // Through the keyboard, so that the combo box could complete the text to one of its
        // entries, as it could for a user.
        QTest::keyClicks(zoom->lineEdit(), text);
        QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
    };
    typeZoom("300");
    EXPECT_DOUBLE_EQ(view().scaleFactor(), 3) << "a zoom that isn't a step of the list";
    EXPECT_EQ(zoom->currentText(), "300%");
    typeZoom("20");
    EXPECT_DOUBLE_EQ(view().scaleFactor(), 0.25) << "20 is not completed to the step 200%";
    // Puts the zoom back to 300%, so the refused text after it has a known value to leave
    // untouched.
    typeZoom("300");
    typeZoom("abc");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(testing::StartsWith(L"Unacceptable Character")));
    EXPECT_DOUBLE_EQ(view().scaleFactor(), 3);
    EXPECT_EQ(zoom->currentText(), "300%");
}

// A zoom within half a percent of a step counts as that step. From 100.5 down goes to 75, as 100
// is already reached, while 101.5 still goes to 100; up from 99.5 goes to 100, and from 100.5 to
// 125. Beyond the ends the outermost steps, 25 and 2000, are given.
TEST(PdfToolbar, ZoomStepsGoToTheNextStepBeyondAHalfPercent)
{
    const std::pair<double, double> next[] = {{100.5, 125}, {2000.5, 2000}, {10, 25}, {99.5, 100}};
    for (const auto& [from, to] : next)
        EXPECT_EQ(PDFToolbarController::nextZoom(from), to) << from;
    const std::pair<double, double> previous[] = {{100.5, 75}, {25.5, 25}, {10, 25}, {101.5, 100}};
    for (const auto& [from, to] : previous)
        EXPECT_EQ(PDFToolbarController::prevZoom(from), to) << from;
}

// A zoom asked for goes from a quarter to 64 times, in quarters, rounding down.
TEST_F(PdfPaneTest, ZoomStopsAtItsLimitsAndShowsWhatItRoundsTo)
{
    open({{{"paper.pdf", pdf()}}});
    select(0);
    QWidget* window = library->window();
    // Asked for, taken, whether zooming out and in are enabled, and the text shown. 19.995 is
    // 79.98 quarters, so 79 of them make 19.75; 0.1 is raised to the least zoom and 100 lowered to
    // the greatest. Zooming in is off from 20 on, the last step of the commands, although a larger
    // zoom can be set directly.
    const std::tuple<double, double, bool, bool, QString> cases[] = {
        {0.1, 0.25, false, true, "25%"}, {0.3, 0.25, false, true, "25%"},
        {0.5, 0.5, true, true, "50%"},   {1.37, 1.25, true, true, "125%"},
        {2.0, 2.0, true, true, "200%"},  {19.995, 19.75, true, true, "1975%"},
        {20, 20, true, false, "2000%"},  {100, 64, true, false, "6400%"},
    };
    for (const auto& [scale, taken, canZoomOut, canZoomIn, shown] : cases) {
        view().setScaleFactor(scale);
        EXPECT_DOUBLE_EQ(view().scaleFactor(), taken) << scale;
        EXPECT_EQ(stateOf("pdf.zoomOut", window).enabled, canZoomOut) << scale;
        EXPECT_EQ(stateOf("pdf.zoomIn", window).enabled, canZoomIn) << scale;
        EXPECT_EQ(pane().toolbar().findChild<QComboBox*>()->currentText(), shown) << scale;
    }
}

TEST_F(PdfPaneTest, AClickOnAThumbnailGoesToItsPage)
{
    open({{{"paper.pdf", pdf({"One", "Two", "Three"})}}});
    select(0);
    PdfThumbnailView& thumbnails = pane().thumbnails();
    // Not in order, and not starting with the page already shown, so each click has to change the
    // page.
    for (const int page : {2, 0, 1}) {
        const QModelIndex thumbnail = thumbnails.model()->index(page, 0);
        // Scrolled into view first, as the click goes to a point of the viewport and would miss a
        // thumbnail outside it.
        thumbnails.scrollTo(thumbnail);
        QTest::mouseClick(thumbnails.viewport(), Qt::LeftButton, {},
                          thumbnails.visualRect(thumbnail).center());
        EXPECT_EQ(view().currentPage(), page);
        EXPECT_EQ(pane().toolbar().findChildren<QLineEdit*>()[0]->text(), QString::number(page + 1));
    }
}

// Dragged, the thumbnails' column stays between its limits, or shuts; shut, it stays so as the pane is
// resized, and opens again for what is chosen to go beside the pages.
TEST_F(PdfPaneTest, TheColumnBesideThePagesKeepsItsWidthAndOpensForWhatIsChosenToShowThere)
{
    open({{{"paper.pdf", pdf({"One", "Two"})}}});
    select(0);
    // The thumbnails lie in a container that is itself the first of the splitter's two parts,
    // hence the parent's parent.
    auto& splitter = *qobject_cast<QSplitter*>(pane().thumbnails().parentWidget()->parentWidget());
    ASSERT_EQ(splitter.count(), 2);
    const auto column = [&] { return splitter.sizes()[0]; };
    // Drags the divider to a horizontal position counted from the splitter's left edge. The target
    // is turned into the divider's own coordinates before the press, because the divider moves
    // along with the drag.
    const auto drag = [&](int to) {
        QSplitterHandle& divider = *splitter.handle(1);
        const QPoint from = divider.rect().center();
        const QPoint at = divider.mapFrom(&splitter, QPoint(to, splitter.height() / 2));
        QTest::mousePress(&divider, Qt::LeftButton, {}, from);
        QTest::mouseMove(&divider, QPoint(at.x(), from.y()));
        QTest::mouseRelease(&divider, Qt::LeftButton, {}, QPoint(at.x(), from.y()));
        settle();
    };
    const auto choose = [&](const QString& title) {
        const QList<QAction*> choices = pane().navigationPopup().menu()->actions();
        const auto found = std::ranges::find(choices, title, &QAction::text);
        ASSERT_NE(found, choices.end());
        (*found)->trigger();
        settle();
    };

    // Short of the least width the column is held at it, past the greatest it is held at that, and
    // dragged nearly to the edge it shuts to 0.
    for (const auto& [to, width] :
         {std::pair{50, PdfThumbnailView::kMinWidth}, {120, PdfThumbnailView::kMaxWidth}, {10, 0}}) {
        drag(to);
        EXPECT_EQ(column(), width) << "dragged to " << to;
    }
    // A wider window gives its extra room to the pages alone; the shut column must not get a
    // share.
    library->window()->resize(library->window()->size() + QSize(100, 0));
    settle();
    EXPECT_EQ(column(), 0) << "shut, as it was left";

    // Choosing what to show opens the shut column, and the outline gets more room than thumbnails
    // need.
    choose("&Outline");
    EXPECT_GE(column(), 150);
    EXPECT_TRUE(pane().outline().isVisible());
    // Shut once more, so that choosing the thumbnails has to open the column as well as swap what
    // is in it.
    drag(10);
    choose("&Thumbnails");
    EXPECT_EQ(column(), PdfThumbnailView::kMaxWidth);
    EXPECT_TRUE(pane().thumbnails().isVisible());
}

// The rotation is kept for each page, and the size of its thumbnail follows from it.
TEST_F(PdfPaneTest, TurningAPageTurnsOnlyItAndItsThumbnail)
{
    open({{{"paper.pdf", pdf({"One", "Two"})}}});
    select(0);
    QAbstractItemModel& thumbnails = *pane().thumbnails().model();
    // An upright page turned by a quarter is wider than high, so its thumbnail's height tells that
    // it was turned.
    const auto heightOf = [&](int page) {
        return thumbnails.index(page, 0).data(Qt::SizeHintRole).toSize().height();
    };
    const int upright = heightOf(0);
    ASSERT_TRUE(run("pdf.rotateClockwise", library->window()));
    EXPECT_EQ(view().document()->rotation(0), 90);
    EXPECT_EQ(view().document()->rotation(1), 0);
    EXPECT_LT(heightOf(0), upright);
    EXPECT_EQ(heightOf(1), upright);
    ASSERT_TRUE(run("pdf.rotateCounterClockwise", library->window()));
    EXPECT_EQ(heightOf(0), upright);
}

// Takes a note through being added, hidden, shown and undone, and looks for its colour in the
// page's thumbnail at each stage.
TEST_F(PdfPaneTest, ThumbnailsShowTheNotesAndFollowThem)
{
    open({{{"paper.pdf", pdf({"One", "Two"})}}});
    select(0);
    NoteDocument& notes = *pane().findChild<NoteLayer*>()->notes();
    QAbstractItemModel& thumbnails = *pane().thumbnails().model();
    // Counts strongly red pixels. The image is asked of the model at each call, which is how a new
    // one gets drawn after a change.
    const auto redIn = [&](int page) {
        const QImage image = thumbnails.index(page, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                red += qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 80;
        return red;
    };
    // Large and filled, so that enough of it is left in an image as small as a thumbnail.
    auto square = PdfNote::create(NoteKind::Square, {100, 300, 400, 300});
    NoteData red = square->data();
    red.color = Qt::red;
    red.interiorColor = Qt::red;
    // data() was copied above, so the colours take effect only when the copy is set; that is done
    // before the note is added.
    square->setData(red);
    notes.addNote(square, 0, "Add Note");
    // The images come from a worker; each pass asks for them again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return redIn(0) > 20; }));
    // The note is on the first page only, so the other thumbnail must stay without red.
    EXPECT_EQ(redIn(1), 0);
    // Hidden on the pages, hidden in their thumbnails.
    ASSERT_TRUE(run("pdf.hideAnnotations", library->window()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return redIn(0) == 0; }));
    ASSERT_TRUE(run("pdf.showAnnotations", library->window()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return redIn(0) > 20; }));
    // No wait after the undo: the first image asked for must already be without the square, so an
    // outdated one isn't handed out.
    notes.undoStack().undo();
    EXPECT_EQ(redIn(0), 0);
}

// The current page's thumbnail shows the page as it is, in a frame of the highlight: the style washed it in
// that colour, which left little of the page to be seen.
TEST_F(PdfPaneTest, TheCurrentPagesThumbnailIsFramedNotWashedInTheHighlight)
{
    open({{{"paper.pdf", pdf({"One", "Two"})}}});
    select(0);
    PdfThumbnailView& thumbnails = pane().thumbnails();
    thumbnails.setCurrentPage(0);
    const QPalette& palette = thumbnails.palette();
    // Either shade counts, since which one is drawn depends on whether the window is active.
    const auto isHighlight = [&](QColor colour) {
        return colour == palette.color(QPalette::Active, QPalette::Highlight) ||
               colour == palette.color(QPalette::Inactive, QPalette::Highlight);
    };
    // One picture of the viewport serves both thumbnails, so they are compared in the same state.
    const QImage drawn = thumbnails.viewport()->grab().toImage();
    for (const int page : {0, 1}) {
        const QRect item = thumbnails.visualRect(thumbnails.model()->index(page, 0));
        // The middle of a page is paper, and each of its colour channels must be nearly full; a
        // wash of the highlight would lower at least one.
        const QColor middle = drawn.pixelColor(item.center());
        EXPECT_GT(std::min({middle.red(), middle.green(), middle.blue()}), 240)
            << page << ": " << middle.name().toStdString();
        // The frame's sides run down the page, above its number.
        int framedRows = 0;
        // Starts 8 rows below the item's top and stops at its middle. With the top at 10 and the
        // middle at 90 that is 72 rows, and on the current page each of them must hold a piece of
        // the frame.
        for (int y = item.top() + 8; y < item.center().y(); ++y) {
            bool framed = false;
            for (int x = item.left(); x <= item.right(); ++x)
                framed |= isHighlight(drawn.pixelColor(x, y));
            framedRows += framed;
        }
        // All of the rows for the current page and none for the other.
        EXPECT_EQ(framedRows, page == 0 ? item.center().y() - item.top() - 8 : 0) << page;
    }
}

// Red pixels of an image, as of a red note.
int redIn(const QImage& image)
{
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 80;
    return red;
}

// Poppler laid out for ever the text of a free-text note a point wide whose text holds a control character,
// wherever it drew the page with its notes: the fuzzer's file, and one whose note the pane reads.
TEST_F(PdfPaneTest, APageWithAFreeTextNoteThatCantBeLaidOutIsShownPrintedAndCopied)
{
    // The corpus folder is set by the build; the file is read here and attached under another
    // name.
    QFile found(QUILLMARK_FUZZ_CORPUS "/pdf_pages/freetext-a-point-wide.pdf");
    ASSERT_TRUE(found.open(QIODevice::ReadOnly));
    open({{{"found.pdf", found.readAll().toStdString()}},
          {{"made.pdf", TestPdf{.pages = {"Page text"}, .annotations = {kFreeTextAPointWide}}.bytes()}}});
    for (const int index : {0, 1}) {
        select(index);
        ASSERT_TRUE(view().document()) << index;
        // Drawing is waited for, since a page that never finishes is just what this guards
        // against.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view().isRendered(); })) << index;
        const QString printed = (folder / "printed.pdf").qstring();
        QFile::remove(printed);
        EXPECT_TRUE(printTo(printed, library->window())) << index;
        // Copying draws the page by a way of its own, with its notes, so it is tried besides
        // showing and printing.
        EXPECT_FALSE(copied({20, 500}, {100, 700}).isNull()) << index;
    }
}

// Printing and copying must take the notes from the pane's memory, and leave them out while they
// are hidden.
TEST_F(PdfPaneTest, PrintAndCopyShowThePagesWithTheirNotesAsTheyAreShown)
{
    open({{{"paper.pdf", pdf({"One"})}}});
    select(0);
    NoteLayer& layer = *pane().findChild<NoteLayer*>();
    auto square = PdfNote::create(NoteKind::Square, {100, 300, 400, 300});
    NoteData red = square->data();
    red.color = Qt::red;
    red.interiorColor = Qt::red;
    square->setData(red);
    layer.notes()->addNote(square, 0, "Add Note");
    // Prints under the same name each time; the earlier file is removed before the dialog is
    // answered, so the second count is of the second print.
    const auto printed = [&] {
        const QString file = (folder / "printed.pdf").qstring();
        EXPECT_TRUE(printTo(file, library->window()));
        return printedPage(file);
    };
    // The square isn't saved: the file has no notes.
    EXPECT_GT(redIn(printed()), 1000);
    EXPECT_GT(redIn(copied({50, 250}, {550, 650})), 1000);
    // Hidden through the layer, after which neither way out of the program may show red.
    layer.setHideNotes(true);
    EXPECT_EQ(redIn(printed()), 0);
    EXPECT_EQ(redIn(copied({50, 250}, {550, 650})), 0);
}

// A page that Poppler draws for longer than a page may take, not yet given up by the pane, is given up by a
// print, which says so where the page would be, the window serving events meanwhile; a copy of it says why
// there is none.
TEST_F(PdfPaneTest, APageThatCantBeDrawnIsPrintedAsSuchAndNotCopied)
{
    open({{{"paper.pdf",
            TestPdf{.pages = {"Under the image", "After it"}, .image = {60000, 60000}}.bytes()}}});
    // Goes on without waiting, so that the pane hasn't yet given the page up by itself; the
    // assertion below depends on that.
    selectNow(0);
    ASSERT_TRUE(view().document());
    ASSERT_FALSE(view().document()->isUndrawable(0));
    int ticks = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] { ++ticks; });
    // Counts how often events are served during the print. In the 300 ms that the page is given, a
    // timer of 20 ms can fire about 15 times, and at least 8 are asked for; a blocked window would
    // give next to none.
    ticking.start(20);
    // The limit holds for the whole program, so it is set back right after the print, before
    // anything else is drawn.
    PdfRenderer::setLongestRender(std::chrono::milliseconds(300));
    const QString file = (folder / "printed.pdf").qstring();
    EXPECT_TRUE(printTo(file, library->window()));
    PdfRenderer::setLongestRender(PdfRenderer::kLongestRender);
    EXPECT_GE(ticks, 8) << "the window waited for the page";
    EXPECT_TRUE(view().document()->isUndrawable(0));
    const std::shared_ptr<PdfDocument> printed = PdfDocument::open(file);
    ASSERT_TRUE(printed);
    // The page that can't be drawn keeps its place and carries the message, so the page after it
    // keeps its number.
    ASSERT_EQ(printed->pageCount(), 2);
    // simplified() turns the line breaks of the printed message into single spaces before it is
    // compared.
    EXPECT_EQ(printed->text(0)->text.simplified(), PdfDocument::undrawableMessage());

    EXPECT_TRUE(copied({20, 500}, {100, 700}).isNull());
    // The copy gives no image, and the alert says the same as the printed page does.
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(PdfDocument::undrawableMessage().toStdWString()));
}

TEST_F(PdfPaneTest, APdfThatAnotherProgramRewritesIsShownAsItIsNowOnceItIsWritten)
{
    open({{{"paper.pdf", pdf({"One", "Two", "Three"})}}});
    select(0);
    const std::string path = view().document()->path().toStdString();
    // Waits until the first page's text begins as given. The document is fetched at each poll,
    // because a reload puts another one in its place.
    const auto shows = [&](const QString& first) {
        return QTest::qWaitFor(
            [&] { return view().document() && view().document()->text(0)->text.startsWith(first); });
    };
    // Zoom and page are set away from their defaults, to be found again after the reload.
    view().setScaleFactor(1.5);
    view().goToPage(1);
    // Written in place in two goes, as a program writes it: the half written isn't read.
    const std::string rewritten = pdf({"Uno", "Dos"});
    std::ofstream(path, std::ios::binary) << rewritten.substr(0, rewritten.size() / 2);
    // Time enough for the pane to notice the half-written file and, if it were to, read it.
    QTest::qWait(100);
    std::ofstream(path, std::ios::binary | std::ios::app) << rewritten.substr(rewritten.size() / 2);
    ASSERT_TRUE(shows("Uno"));
    // The new version has two pages where there were three; the second page still exists, so the
    // view stays on it.
    EXPECT_EQ(view().pageCount(), 2);
    EXPECT_EQ(view().currentPage(), 1);
    EXPECT_EQ(view().scaleFactor(), 1.5);
    waitForNotes();
    EXPECT_EQ(pane().thumbnails().currentIndex().row(), 1);

    // Put in its place, as most programs save; with notes not saved it stays as it is until they are, into
    // the new version.
    NoteDocument& notes = *pane().findChild<NoteLayer*>()->notes();
    notes.addNote(PdfNote::create(NoteKind::Square, {100, 100, 50, 50}), 0, "Add Note");
    // Written beside and then renamed over the PDF, which swaps the whole file in one step and
    // leaves no half-written state.
    const CPath beside = folder.write("beside.pdf", pdf({"Eins", "Zwei", "Drei"}));
    ASSERT_EQ(std::rename(beside.native().c_str(), path.c_str()), 0);
    // The pane has noticed the new file but goes on with the old version while the square isn't
    // saved, as the next check shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notes.isFileReplaced(); }));
    EXPECT_TRUE(view().document()->text(0)->text.startsWith("Uno"));
    QString error;
    // The save brings the square into the new version, after which the pane is free to load it.
    ASSERT_TRUE(notes.save(&error)) << error.toStdString();
    ASSERT_TRUE(shows("Eins"));
    waitForNotes();
    // The notes are fetched from the layer again, since the ones held above belong to the version
    // shown before.
    EXPECT_EQ(pane().findChild<NoteLayer*>()->notes()->notes(0).size(), 1u);
    EXPECT_EQ(view().currentPage(), 1);
}

// The notes of a PDF are read in a moment after its pages show, the longer the more notes it has: a print
// asked for in that moment waits for them, or for another PDF to be shown, and the select tool, and so an
// area to copy, comes with them.
TEST_F(PdfPaneTest, APdfPrintedOrCopiedRightAfterItOpensHasItsNotes)
{
    // Five thousand tiny blue squares make the reading last long enough to be caught in the
    // middle. The large red one is added last, so red in the print means that the notes were
    // waited for.
    std::vector<std::string> notes(5000, "<</Type/Annot/Subtype/Square/Rect[20 20 24 24]/C[0 0 1]>>");
    notes.push_back("<</Type/Annot/Subtype/Square/Rect[100 300 500 600]/C[1 0 0]/IC[1 0 0]>>");
    open({{{"notes.pdf", TestPdf{.pages = {"One"}, .annotations = notes}.bytes()}}, {{"other.pdf", pdf()}}});
    const auto& cache = *library->providers().find<PdfDocumentCache>();
    const QString file = (folder / "printed.pdf").qstring();
    // The answer is made by the caller and passed in, because the print dialog comes only after
    // this function has returned.
    const auto askToPrint = [&](const PrintDialogAnswer& answer) {
        selectNow(0);
        ASSERT_TRUE(view().document());
        ASSERT_TRUE(run("pdf.print", library->window()));
        // Proves that the print was asked for in time; had the notes been read already, the wait
        // would not be tested.
        ASSERT_TRUE(cache.readsNotes(view().document()->path())) << "asked before the notes are read";
        EXPECT_FALSE(answer.answered());
        ASSERT_TRUE(QApplication::overrideCursor());
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EXPECT_FALSE(stateOf("pdf.notes.selectTool", library->window()).enabled) << "no area to copy yet";
    };
    {
        // In a scope of its own, so that its handler is gone before the second answer is made and
        // the two don't both act on one dialog.
        const PrintDialogAnswer answer(file);
        askToPrint(answer);
        // Showing another PDF gives up the waiting print: the cursor goes back to normal and no
        // dialog comes.
        select(1);
        EXPECT_FALSE(QApplication::overrideCursor());
        EXPECT_FALSE(answer.answered());
    }
    const PrintDialogAnswer answer(file);
    askToPrint(answer);
    // Half a minute, since this covers the reading of all the notes as well as the print.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.printed(); }, 30'000));
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_GT(redIn(printedPage(file)), 1000);
    ASSERT_TRUE(stateOf("pdf.notes.selectTool", library->window()).enabled);
    EXPECT_GT(redIn(copied({50, 250}, {550, 650})), 1000);
}

TEST_F(PdfPaneTest, PanesOfOneLibraryShareTheDocumentOfAFile)
{
    open({{{"paper.pdf", pdf()}}});
    select(0);
    auto& cache = *library->providers().find<PdfDocumentCache>();
    const QString path = view().document()->path();
    // Stands in for a second pane: the cache registers its users by object, and any QObject will
    // do.
    QObject other;
    EXPECT_EQ(cache.getPDFDoc(path, &other), view().sharedDocument());
    EXPECT_EQ(cache.getPDFDoc(path, &other), view().sharedDocument()) << "registered once";
    // One close is enough although the document was asked for twice, as an owner counts once.
    cache.closePDFDoc(path, &other);
    EXPECT_TRUE(cache.holds(path)) << "the pane still holds it";

    const PdfDocument* before = view().document();
    // Reverting makes a new document for the path, and both the pane and a later request get that
    // same one.
    cache.revertPDFDoc(path);
    EXPECT_NE(view().document(), before);
    EXPECT_EQ(cache.getPDFDoc(path, &other), view().sharedDocument());
    // The second owner lets go, so the pane is the last to hold the document and emptying the
    // selection has to release it.
    cache.closePDFDoc(path, &other);

    select(0);
    library->selectRecords(*ListOf({}));
    settle();
    EXPECT_FALSE(cache.holds(path)) << "released with its last owner";
}

// The second PDF is chosen first, so the reference window has to follow what is shown and not open
// the first attachment.
TEST_F(PdfPaneTest, OpensTheShownPdfInAReferenceWindowWhichSharesItsDocument)
{
    open({{{"first.pdf", pdf({"One"})}, {"second.pdf", pdf({"Two"})}}});
    select(0);
    choosePdf(1);
    ASSERT_TRUE(run("pdf.openFullScreen", library->window()));
    settle();
    // Searched anew at each call, so that a second window opened by mistake would be counted.
    const auto windowPanes = [&] {
        std::vector<PdfPaneView*> panes;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window != library->window() && window->isVisible())
                std::ranges::copy(window->findChildren<PdfPaneView*>(), std::back_inserter(panes));
        }
        return panes;
    };
    ASSERT_EQ(windowPanes().size(), 1);
    PdfPaneView& other = *windowPanes()[0];
    EXPECT_TRUE(other.isVisible());
    EXPECT_EQ(other.pdfView().sharedDocument(), view().sharedDocument()) << "one document for both panes";
    EXPECT_EQ(other.window()->findChild<QTabWidget*>()->tabText(1), "PDF - second.pdf");

    // The library window is put in front again, as running the command must bring the existing
    // window forward rather than make another.
    activate(library->window());
    ASSERT_TRUE(run("pdf.openFullScreen", library->window()));
    settle();
    EXPECT_EQ(windowPanes().size(), 1) << "the window comes forward again";
}

TEST_F(PdfPaneTest, TheNotesListShowsTheTextNotesInViewAndEditsThemAsOneStep)
{
    open({{{"paper.pdf",
            TestPdf{.pages = {"One", "Two"}, .notes = {"First thought", "Second thought"}}.bytes()}}});
    select(0);
    auto& layer = *pane().findChild<NoteLayer*>();
    NoteDocument& notes = *layer.notes();
    // A circle has no card, so two rows for three notes prove that the list leaves it out.
    notes.addNote(PdfNote::create(NoteKind::Circle, {100, 100, 50, 50}), 0, "Add Note");
    QListView& list = showNotesList();
    EXPECT_TRUE(list.isVisibleTo(&pane()));
    // The list is filled by this controller, which is itself the model; the cast gives access to
    // noteAt.
    auto& model = *static_cast<PDFAnnotationListController*>(list.model());
    ASSERT_EQ(model.rowCount(), 2) << "the circle is not listed";
    EXPECT_EQ(model.index(0).data().toString(), "First thought");

    list.setCurrentIndex(model.index(1));
    // Choosing a card makes its note the active one on the pages.
    EXPECT_EQ(layer.activeNote(), model.noteAt(1));

    // Setting the edit role is what an item view does when its editor closes. The whole change
    // goes back with a single undo.
    ASSERT_TRUE(model.setData(model.index(0), "Changed", Qt::EditRole));
    EXPECT_EQ(notes.notes(0)[0]->string(), "Changed");
    EXPECT_EQ(notes.undoStack().undoText(), "Edit Note");
    notes.undoStack().undo();
    EXPECT_EQ(notes.notes(0)[0]->string(), "First thought");
}

TEST_F(PdfPaneTest, ThePagesHaveAMenuThatCopiesTheSelectionAndTurnsThePage)
{
    open({{{"paper.pdf", TestPdf{.pages = {"First words", "Two"}}.bytes()}}});
    select(0);
    // Characters 0 to 5 of the first page, which is the word "First".
    view().setSelection(PdfSelection::between(*view().document(), 0, 0, 0, 5));
    // Chooses the item with the command's id from the menu that a right click on the pages opens.
    const auto choose = [&](const char* id) {
        bool ran = false;
        // Queued before the event is sent, because the open menu serves events of its own and the
        // choice has to be made from within them.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // The menu's actions carry the command's id as their object name.
            QAction* action = menu ? menu->findChild<QAction*>(id) : nullptr;
            // Closed even when the item isn't found, or the menu would stay open and the test
            // would not go on.
            if (menu)
                menu->close();
            if ((ran = action && action->isEnabled()))
                action->trigger();
        });
        const QPoint point = view().viewport()->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, view().viewport()->mapToGlobal(point));
        QApplication::sendEvent(view().viewport(), &event);
        return ran;
    };
    ASSERT_TRUE(choose("edit.copy"));
    EXPECT_EQ(QApplication::clipboard()->text(), "First");
    // A note beside the words selected, which it holds.
    ASSERT_TRUE(choose("pdf.notes.add"));
    const NoteDocument* notes = pane().findChild<NoteLayer*>()->notes();
    ASSERT_EQ(notes->notes(0).size(), 1u);
    EXPECT_EQ(notes->notes(0)[0]->kind(), NoteKind::Text);
    EXPECT_EQ(notes->notes(0)[0]->string(), "First");
    // The selection is of no matter here: the menu also offers the commands for turning pages.
    ASSERT_TRUE(choose("pdf.nextPage"));
    EXPECT_EQ(view().currentPage(), 1);
}

// Without words selected, the note that the pages' menu adds goes where the menu was opened, inside the page.
TEST_F(PdfPaneTest, ANoteAddedFromThePagesMenuGoesWhereItWasOpened)
{
    open({{{"paper.pdf", TestPdf{.pages = {"First words", "Two"}}.bytes()}}});
    select(0);
    const NoteDocument* notes = pane().findChild<NoteLayer*>()->notes();
    const auto addAt = [&](QPointF onPage) {
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QAction* action = menu ? menu->findChild<QAction*>("pdf.notes.add") : nullptr;
            if (menu)
                menu->close();
            if (action && action->isEnabled())
                action->trigger();
        });
        const QPoint point = view().pageToViewport(0).map(onPage).toPoint();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, view().viewport()->mapToGlobal(point));
        QApplication::sendEvent(view().viewport(), &event);
        // An empty rectangle when no note was added, so the comparisons below fail rather than
        // read past the list.
        return notes->notes(0).empty() ? QRectF() : notes->notes(0).back()->bounds();
    };
    const QRectF box = view().document()->cropBox(0);
    const QRectF inside = addAt(box.center() + QPointF(-100, 150));
    // The point was rounded to whole pixels on its way to the menu and back, hence the tolerance
    // of 1.5 points.
    EXPECT_NEAR(inside.center().x(), box.center().x() - 100, 1.5);
    EXPECT_NEAR(inside.center().y(), box.center().y() + 150, 1.5);
    EXPECT_EQ(inside.size(), QSizeF(24, 24));
    // By the corner, it is moved onto the page whole.
    EXPECT_EQ(addAt(box.topLeft() + QPointF(3, 3)), QRectF(box.left(), box.top(), 24, 24));
    // Three points from the corner, a note of 24 points centred there would reach 9 points beyond
    // the page, so it was moved in; here it counts as the second note, not as a replacement.
    EXPECT_EQ(notes->notes(0).size(), 2u);
    // The menu bar's, afterwards, adds amid the page.
    pane().findChild<NoteLayer*>()->addStickyNote();
    // Called without a place, the note goes to the middle, so the point of the earlier menu must
    // not be remembered.
    EXPECT_EQ(notes->notes(0).back()->bounds().center(), box.center());
}

// The choices of what shows beside the pages, and the pages' own menu, give each item a key of its own.
TEST_F(PdfPaneTest, ItsMenusGiveEachItemItsOwnKey)
{
    open({{{"paper.pdf", TestPdf{.pages = {"First words", "Two"}}.bytes()}}});
    select(0);
    const QList<QToolButton*> buttons = pane().findChildren<QToolButton*>();
    const auto beside = std::ranges::find(buttons, QString("Beside the pages"), &QToolButton::toolTip);
    ASSERT_NE(beside, buttons.end());
    // No two items may share an access key, and none may lack one.
    EXPECT_THAT(MenuItemsWithoutTheirOwnKey(*(*beside)->menu()), testing::IsEmpty());
    EXPECT_THAT(ContextMenuFaults(view()), testing::IsEmpty());
}

// The title is wider than the column, so the item keeps it whole and offers it as a tool tip too.
TEST_F(PdfPaneTest, TheOutlineGoesToItsPagesAndShowsTitlesTooLongForItsColumnWhole)
{
    const std::string longTitle = "Results of the randomised trial in adults over seventy years old";
    open({{{"paper.pdf",
            TestPdf{.pages = {"One", "Two"}, .outline = {{"Introduction", 0}, {longTitle, 1}}}.bytes()}}});
    select(0);
    PdfOutlineView& outline = pane().outline();
    ASSERT_EQ(outline.topLevelItemCount(), 2);
    QTreeWidgetItem* second = outline.topLevelItem(1);
    EXPECT_EQ(second->text(0).toStdString(), longTitle);
    EXPECT_EQ(second->toolTip(0).toStdString(), longTitle);
    // The signal is sent directly, which tests the jump to the page without depending on where the
    // row is drawn.
    emit outline.itemClicked(second, 0);
    EXPECT_EQ(view().currentPage(), 1);
}

TEST_F(PdfPaneTest, AnOutlineThatAPdfLacksIsSaidToBeMissingWhereItWouldShow)
{
    open({{{"plain.pdf", TestPdf{.pages = {"One"}}.bytes()}},
          {{"paper.pdf", TestPdf{.pages = {"One"}, .outline = {{"Introduction", 0}}}.bytes()}}});
    select(0);
    PdfOutlineView& outline = pane().outline();
    ASSERT_EQ(outline.topLevelItemCount(), 0);
    EXPECT_EQ(outline.placeholderText(), "This PDF has no outline.");
    // Given a size of its own, so that there is room to draw the line whatever width the column
    // has.
    outline.resize(200, 120);
    const QImage drawn = outline.viewport()->grab().toImage();
    // The corner pixel stands for the background; a single pixel of another colour proves that
    // something is drawn.
    const QRgb ground = drawn.pixel(0, 0);
    bool inked = false;
    for (int y = 0; y < drawn.height() && !inked; ++y)
        for (int x = 0; x < drawn.width() && !inked; ++x)
            inked = drawn.pixel(x, y) != ground;
    EXPECT_TRUE(inked) << "the line is drawn in the view";

    // With an outline the placeholder is emptied, and not merely covered by the rows.
    select(1);
    EXPECT_EQ(outline.topLevelItemCount(), 1);
    EXPECT_EQ(outline.placeholderText(), "");
}

// The same commands act on references elsewhere in the window; given the view as their origin,
// they must stay with the pages.
TEST_F(PdfPaneTest, OnThePagesSelectAllChoosesTheirTextAndCutTakesNoReference)
{
    open({{{"paper.pdf", TestPdf{.pages = {"First words", "Two"}}.bytes()}}});
    select(0);
    ASSERT_TRUE(CommandRouter::shared().run("edit.selectAll", &view()));
    // The text of both pages, one after the other; trimmed, as the last page's text ends with a
    // line break.
    EXPECT_EQ(view().selection().text(*view().document()).trimmed().toStdString(), "First words\nTwo");
    // Still the one reference, so Select All did not go on to the list.
    EXPECT_EQ(library->selectedCount(), 1);
    CommandRouter::shared().refresh();
    for (const char* id : {"edit.cut", "edit.paste"})
        EXPECT_FALSE(CommandRouter::shared().state(id, &view()).enabled) << id;
    EXPECT_FALSE(CommandRouter::shared().run("edit.cut", &view()));
    EXPECT_EQ(library->currentRecordList()->GetCount(), 1) << "the reference stays";
}

// The list has to tell a PDF without notes from one with them, and follow when another PDF is
// selected.
TEST_F(PdfPaneTest, TheNotesListedBesideThePagesComeOnceTheyAreRead)
{
    open({{{"paper.pdf", TestPdf{.pages = {"One"}}.bytes()}},
          {{"notes.pdf", TestPdf{.pages = {"One"}, .notes = {"A thought"}}.bytes()}}});
    select(0);
    QListView& list = showNotesList();
    ASSERT_EQ(list.model()->rowCount(), 0);
    // Once read, a PDF without notes says so, where the list was blank.
    EXPECT_EQ(pane().notesList().placeholderText(), "This PDF has no notes.");
    list.resize(200, 120);
    const QImage drawn = list.viewport()->grab().toImage();
    // Compares the list's picture with its corner pixel: some pixel must differ clearly, so the
    // text is drawn and not just set.
    EXPECT_GT(MostStrayFrom(drawn, drawn.rect(), drawn.pixelColor(0, 0)), 60)
        << "the line is drawn in the list";
    select(1);
    // The row may appear a little after the notes have been read, so it is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.model()->rowCount() == 1; }));
    EXPECT_EQ(list.model()->index(0, 0).data().toString(), "A thought");
    EXPECT_EQ(pane().notesList().placeholderText(), "");
}

// The card has no fill of its own to set its text against, so the text must stand out from the
// list's background, light or dark.
TEST_F(PdfPaneTest, TheCardOfATextBoxWithoutAFillReadsInEitherTheme)
{
    open({{{"paper.pdf", TestPdf{.pages = {"One"}}.bytes()}}});
    select(0);
    auto& layer = *pane().findChild<NoteLayer*>();
    // See-through as made here, and without a colour as read from a file.
    for (const QColor& colour : {QColor(0, 0, 0, 0), QColor()}) {
        // The first colour is valid but wholly transparent, the second isn't valid at all; both
        // have to count as no fill.
        auto box = PdfNote::create(NoteKind::FreeText, {100, 100, 200, 50});
        NoteData data = box->data();
        data.color = colour;
        data.contents = "A box of text";
        box->setData(data);
        layer.notes()->addNote(box, 0, "Add Note");
    }
    QListView& list = showNotesList();
    ASSERT_EQ(list.model()->rowCount(), 2);
    const QPalette usual = QApplication::palette();
    for (const QPalette& palette : {usual, DarkPalette(usual)}) {
        list.window()->setPalette(palette); // as a change of the application's reaches its windows
        const QColor base = palette.color(QPalette::Base);
        for (int row = 0; row < 2; ++row) {
            // One pixel in from each side of the row, which is the rectangle that the card's text
            // area is worked out from.
            const QRect card = list.visualRect(list.model()->index(row, 0)).adjusted(1, 1, -1, -1);
            const QImage drawn = list.viewport()->grab().toImage();
            // Within the text's area some pixel must lie far from the background: dark text on a
            // dark base would fail here.
            EXPECT_GT(MostStrayFrom(drawn, PDFAnnotationCell::textRect(card), base), 128)
                << base.name().toStdString() << ' ' << row;
            // Near the lower right corner, away from the text, the card must have exactly the base
            // colour.
            EXPECT_EQ(drawn.pixelColor(card.right() - 4, card.bottom() - 4).rgb(), base.rgb())
                << "the card is the list's own colour " << row;
        }
    }
}

TEST_F(PdfPaneTest, ACardAndItsEditorShowTheWholeTextWithoutScrollingAndTheEditorGrowsWithIt)
{
    const std::string long_ = "A thought that runs over several lines of the card, as notes on a paper "
                              "often do, and then goes on a little more";
    // Enough of them for the list to scroll, which takes some of its width.
    std::vector<std::string> texts = {long_, "Short"};
    // Filled up with the long text: row 0 is long, row 1 is the short one, and rows 2 to 11 are
    // long again.
    texts.resize(12, long_);
    open({{{"paper.pdf", TestPdf{.pages = {"One"}, .notes = texts}.bytes()}}});
    select(0);
    QListView& list = showNotesList();
    ASSERT_EQ(list.model()->rowCount(), 12);
    // A viewport narrower than the list means that the scroll bar has taken its place; the cards
    // must be measured for that smaller width.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.viewport()->width() < list.width(); }));
    for (int row = 0; row < 12; ++row) {
        const QModelIndex card = list.model()->index(row, 0);
        const QRect drawn = PDFAnnotationCell::textRect(list.visualRect(card).adjusted(1, 1, -1, -1));
        // The height that the text needs when wrapped at the width the card gives it. The 100000
        // only keeps the height from limiting the measurement.
        EXPECT_LE(
            list.fontMetrics()
                .boundingRect(QRect(0, 0, drawn.width(), 100000), Qt::TextWordWrap, card.data().toString())
                .height(),
            drawn.height())
            << "the card shows its whole text " << row;
    }
    // The long card and the short one, as both have to grow with what is typed.
    for (int row = 0; row < 2; ++row) {
        const QModelIndex card = list.model()->index(row, 0);
        list.edit(card);
        auto* editor = list.viewport()->findChild<QAbstractScrollArea*>();
        ASSERT_TRUE(editor) << row;
        QTest::qWait(10);
        // A scroll bar with a maximum of 0 has nothing to scroll, so the whole text is in sight.
        EXPECT_EQ(editor->verticalScrollBar()->maximum(), 0) << row;
        EXPECT_TRUE(list.visualRect(card).contains(editor->geometry())) << row;
        const int height = editor->height();
        // To the end of the text before the new line, so that the line is added and splits
        // nothing.
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, "and a line more");
        EXPECT_GT(editor->height(), height) << row;
        EXPECT_EQ(editor->verticalScrollBar()->maximum(), 0) << row;
        QTest::keyClick(editor, Qt::Key_Escape);
        // The editor is removed only as events are served. Waiting for that keeps the next round
        // from finding this row's editor.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !list.viewport()->findChild<QAbstractScrollArea*>(); }))
            << row;
    }
}

TEST_F(PdfPaneTest, EmailHandsTheFormattedReferenceAndTheShownPdfToTheMailProgram)
{
    open({{{"first.pdf", pdf()}, {"second.pdf", pdf()}}});
    select(0);
    choosePdf(1);
    ASSERT_TRUE(run("pdf.email", library->window()));
    // Programs that would be started are recorded here with their arguments, so no mail program is
    // needed.
    const std::vector<std::string> mails = launches.takeLaunches();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_THAT(mails[0], HasSubstr("--subject\nA reference and its PDF"));
    EXPECT_THAT(mails[0], HasSubstr("Li"));
    EXPECT_THAT(mails[0], HasSubstr("A paper"));
    EXPECT_THAT(mails[0], HasSubstr("second.pdf"));
    EXPECT_THAT(mails[0], testing::Not(HasSubstr("first.pdf")));

    // With the PDF gone from the disk, the reference is still mailed: an alert tells of the
    // missing file, and the program is started without an attachment.
    std::filesystem::remove(view().document()->path().toStdString());
    ASSERT_TRUE(run("pdf.email", library->window()));
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(HasSubstr(L"“second.pdf” is no longer where the reference says")));
    EXPECT_THAT(launches.takeLaunches().at(0), testing::Not(HasSubstr("--attach")));
}

// While the pages have the keyboard, in the library window and in a reference window alike; elsewhere it
// opens what the reference's attachments choose, the first when none is selected.
TEST_F(PdfPaneTest, OpenFileOnThePagesOpensThePdfThatTheyShow)
{
    open({{{"first.pdf", pdf({"One"})}, {"second.pdf", pdf({"Two"})}}});
    select(0);
    choosePdf(1);
    // The command goes by the keyboard's focus, so the pages must have it for their PDF to be the
    // one opened.
    view().setFocus();
    settle();
    EXPECT_THAT(stateOf("references.openAttachment", library->window()).title.toStdString(),
                StartsWith("Open with "));
    ASSERT_TRUE(run("references.openAttachment", library->window()));
    EXPECT_THAT(launches.takeLaunches(), ElementsAre(HasSubstr("second.pdf")));

    ASSERT_TRUE(run("pdf.openFullScreen", library->window()));
    settle();
    // The reference window comes up in front, so it is the active one; the assertion makes sure
    // that it isn't still the library's.
    QWidget* window = QApplication::activeWindow();
    ASSERT_NE(window, library->window());
    window->findChild<PdfPaneView*>()->pdfView().setFocus();
    settle();
    ASSERT_TRUE(run("references.openAttachment", window));
    EXPECT_THAT(launches.takeLaunches(), ElementsAre(HasSubstr("second.pdf")));

    // In front of the reference's own tab with the title selected, no attachment is chosen, so the
    // first one opens and not the PDF last shown.
    window->findChild<QTabWidget*>()->setCurrentIndex(0);
    window->findChild<QMRefItemTable*>()->selectRow(Field::Title);
    settle();
    ASSERT_TRUE(run("references.openAttachment", window));
    EXPECT_THAT(launches.takeLaunches(), ElementsAre(HasSubstr("first.pdf")));
}

// The PDF tab hides the reference's fields, yet commands on the reference have to work from there,
// while those on text stay with the focused field.
TEST_F(PdfPaneTest, TheReferenceWindowsCommandsActOnItsReferenceWithThePdfTabInFront)
{
    open({{{"first.pdf", pdf({"One"})}}});
    const RecordId id{library->getUserDatabase()->GetKey(), ids[0].number};
    // A link is needed for the command that opens it, and is set before the reference window is
    // opened.
    ASSERT_EQ(
        GetDatabaseExtension()->SetField(*ListOf({id}), Field::Url, "https://example.org/paper", nullptr),
        Status::Ok);
    select(0);
    ASSERT_TRUE(run("pdf.openFullScreen", library->window()));
    settle();
    QWidget* window = QApplication::activeWindow();
    ASSERT_NE(window, library->window());
    auto& tabs = *window->findChild<QTabWidget*>();
    ASSERT_EQ(tabs.currentIndex(), 1);
    window->findChild<PdfPaneView*>()->pdfView().setFocus();
    settle();

    for (const char* command : {"references.rate3", "references.attachFile", "references.openAttachment",
                                "references.attachFigure", "references.openLink", "references.goTo"})
        EXPECT_TRUE(stateOf(command, window).enabled) << command;
    ASSERT_TRUE(run("references.rate3", window));
    EXPECT_TRUE(stateOf("references.rate3", window).checked);
    // The rating is read back from the database, where three stars are kept as 60.
    EXPECT_EQ(TextOf(id, Field::Rating), "60");
    ASSERT_TRUE(run("references.openLink", window));
    EXPECT_THAT(launches.takeLaunches(), ElementsAre(HasSubstr("https://example.org/paper")));

    // Select All and Paste stay with the field that has the keyboard.
    const QList<QLineEdit*> fields = window->findChild<PdfPaneView*>()->findChildren<QLineEdit*>();
    // Found by its placeholder text among the pane's fields; the first dereference is of the
    // iterator, the second of the pointer it holds.
    auto& find = **std::ranges::find(fields, QString("Find in PDF"), &QLineEdit::placeholderText);
    find.setFocus();
    QApplication::clipboard()->setText("One");
    ASSERT_TRUE(run("edit.paste", window));
    ASSERT_TRUE(run("edit.selectAll", window));
    // The pasted text is selected in the find field, so both commands reached it and not the
    // reference behind the tab.
    EXPECT_EQ(find.selectedText(), "One");
    EXPECT_EQ(tabs.currentIndex(), 1);

    // Go To finds in the reference, and brings its tab to the front.
    ASSERT_TRUE(run("references.goTo", window));
    const auto windows = QApplication::topLevelWidgets();
    // The panel is a window of its own, looked up by its class name among the top-level windows.
    QWidget& panel =
        **std::ranges::find_if(windows, [](QWidget* w) { return w->inherits("QMGoToDialogController"); });
    auto& text = *panel.findChild<QComboBox*>();
    text.setEditText("paper");
    QTest::keyClick(&text, Qt::Key_Return);
    EXPECT_EQ(tabs.currentIndex(), 0);
    const auto* title = window->findChild<QMRefItemTable*>()->textOf(Field::Title);
    ASSERT_TRUE(title);
    // The word is selected inside "A paper", so the panel has found it in the title and not just
    // switched the tab.
    EXPECT_EQ(title->textCursor().selectedText(), "paper");
    panel.close();
}

} // namespace
