/*
 * Opens document windows and drives them as a user would, with keys, clicks, commands and dialogs,
 * then checks the document, the window and the saved file. `show` sets the document under test and
 * waits for its window to be active, because `press` and `type` send to whatever has the focus
 * there. Answers to alerts and file panels are queued before the command that asks, and a dialog
 * or popup menu that blocks its caller is handled by a callback set up beforehand. Many of the
 * later tests run an add-in in the host and look at the ribbon, menus, toolbars and dialogs it
 * brings. The last ones reach the desk from outside, by events as another program would send them.
 */
#include "foundation/files/CPath.h"
#include "foundation/prefs/TypedPreferences.h"
#include "foundation/process/SingleInstance.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/ProgramEvents.h"
#include "support/AlertScript.h"
#include "support/ApplicationFont.h"
#include "support/Colours.h"
#include "support/FilePanelScript.h"
#include "support/Mnemonics.h"
#include "support/NextDialog.h"
#include "support/TemporaryFolder.h"
#include "support/writer/WordFixture.h"
#include "widgets/alerts/AlertDialog.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/commands/EditCommands.h"
#include "widgets/commands/ProgramLoop.h"
#include "writer/window/Desk.h"
#include "writer/window/DocumentWindow.h"
#include "writer/window/StoryView.h"
#include "writer/window/WriterCommands.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gmock/gmock.h>

#include <csignal>
#include <random>

using namespace Writer;

namespace {

// Whether the icon shows anything at menu size: a pixel that stands out from the background.
bool showsInk(const QIcon& icon, const QColor& background)
{
    const QImage image = icon.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // A pixel counts if it is more than half opaque and over 64 of 255 steps lighter or
            // darker than the background, so a black icon counts on white but not on a nearly
            // black window. A null icon gives an empty image, and the loops find nothing.
            if (pixel.alpha() > 128 && std::abs(pixel.lightness() - background.lightness()) > 64)
                return true;
        }
    }
    return false;
}

// The items of `menu` and its submenus that show no icon, or a blank one, where others of the menu show
// theirs: "View > Ribbon Keys".
QStringList itemsWithoutTheirIcons(const QMenu& menu, const QString& path = {})
{
    QStringList missing;
    const QList<QAction*> items = menu.actions();
    // Judged for this menu's own items: where none has an icon, none is missing. A submenu is
    // judged by itself in the recursive call, and the item that opens it is not checked.
    const bool withIcons =
        std::ranges::any_of(items, [](const QAction* item) { return !item->icon().isNull(); });
    for (const QAction* item : items) {
        const QString name = path + QString(item->text()).remove('&');
        if (item->menu())
            missing << itemsWithoutTheirIcons(*item->menu(), name + " > ");
        else if (withIcons && !item->isSeparator() && item->isVisible() &&
                 !showsInk(item->icon(), menu.palette().color(QPalette::Window)))
            missing << name;
    }
    return missing;
}

// The helpers work on two things that `show` brings together: `document`, which `text` and `cite`
// read, and the active document, whose window `window` looks up at each call. Once another
// document is opened, a `DocumentWindow` or a view taken earlier is no longer the one the helpers
// drive.
class Windows : public testing::Test {
protected:
    void show(const Word::DocumentPtr& shown)
    {
        document = shown;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }
    DocumentWindow& window() { return *desk.windowOf(*word.processor().active()); }
    StoryView& view() { return window().mainView(); }
    Word::SelectionPtr selection() { return word.application()->Selection(); }
    std::wstring text() { return TextWithCodes(document->Content()); }
    void run(const Command& command)
    {
        // Fails the test if the router did not run the command, so a command that may be disabled
        // at the time has to go to the router directly.
        EXPECT_TRUE(CommandRouter::shared().run(command.id, &window())) << command.id;
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        // The focus may be in the notes pane rather than in the main text, and the keys go where
        // it is.
        QTest::keyClick(window().focusWidget(), key, modifiers);
    }
    void type(const QString& keys) { QTest::keyClicks(window().focusWidget(), keys); }
    Word::FieldPtr cite(std::wstring_view shown)
    {
        // The short code keeps positions easy to count: a field over "XY" takes six characters,
        // its beginning, C, the separator, X, Y and its end, and `TextWithCodes` shows it as
        // {C|XY}.
        const Word::FieldPtr field =
            document->Fields()->Add(RangeOf(document, shown), Word::FieldType::Quote, shown);
        field->Code()->SetText(L"C");
        return field;
    }
    void startAddIn()
    {
        host.start(QCoreApplication::applicationDirPath() + "/sample_addin.so");
        QCoreApplication::processEvents();
    }

    // The order matters: the host is made from the processor in `word` and the desk from the host,
    // and they are destroyed in reverse, the desk first.
    AlertScript alerts;
    TemporaryFolder folder;
    WordFixture word;
    AddInHost host{word.processor()};
    Desk desk{host};
    Word::DocumentPtr document;
};

TEST_F(Windows, TypingInOnePlaceIsOneNamedUndoStep)
{
    show(word.add());
    type("one");
    press(Qt::Key_Return);
    type("twoo");
    press(Qt::Key_Backspace);
    press(Qt::Key_Up);
    press(Qt::Key_Home);
    press(Qt::Key_Tab);
    EXPECT_EQ(text(), L"\tone\rtwo\r");
    EXPECT_EQ(CommandRouter::shared().state(kEditUndo.id, &window()).title, "&Undo Typing");
    // Moving the caret ended the step, so the first undo takes back the tab alone. The second
    // takes back "twoo" together with its Backspace, but not the Return before it.
    run(kEditUndo);
    run(kEditUndo);
    EXPECT_EQ(text(), L"one\r\r");
    run(kEditRedo);
    // The redo has to put the caret back behind "two" for the character to land there.
    type("!");
    EXPECT_EQ(text(), L"one\rtwo!\r");
}

TEST_F(Windows, TheCaretStepsOverCodesAndHiddenTextAndLeavesAFieldAtItsEnd)
{
    show(word.add(L"aXYhb😀"));
    const Word::FieldPtr field = cite(L"XY");
    RangeOf(document, L"h")->Font()->SetHidden(true);
    std::vector<int> stops;
    for (int step = 0; step < 6; ++step) {
        press(Qt::Key_Right);
        stops.push_back(selection()->Start());
    }
    // The text is a at 0, the field at 1 to 6, the hidden h at 7, b at 8, the emoji at 9 and the
    // paragraph mark at 10. The second step passes the code and X to 5; the third passes Y, the
    // field's end and h to 8. At 10 there is nowhere further to go.
    EXPECT_THAT(stops, testing::ElementsAre(1, 5, 8, 9, 10, 10));
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    EXPECT_EQ(text(), L"a{C|XY}h\r");
    // The caret stands behind the hidden h, which Backspace passes over. In front of it is a
    // field, and that is selected first rather than deleted, so it takes a second Backspace to
    // remove it.
    press(Qt::Key_Backspace);
    EXPECT_EQ(TextWithCodes(selection()->Range()), L"{C|XY}");

    // The position just behind the field: it moves on screen when the field shows its code in
    // place of its result. Showing codes must also leave the selection alone, as the next
    // Backspace deletes the field.
    const int width = view().caretRect(field->Result()->End() + 1).x();
    run(kShowFieldCodes);
    EXPECT_NE(view().caretRect(field->Result()->End() + 1).x(), width);
    press(Qt::Key_Backspace);
    EXPECT_EQ(text(), L"ah\r");
}

TEST_F(Windows, TheClipboardCarriesWholeFieldsAndNotesToAnotherDocument)
{
    show(word.add(L"[^note]aXY rest"));
    cite(L"XY")->SetData("data");
    // Three steps are enough for the note's reference, the a and the whole field, though the field
    // shows two characters: a selection doesn't stop inside it.
    for (int step = 0; step < 3; ++step)
        press(Qt::Key_Right, Qt::ShiftModifier);
    run(kEditCut);
    EXPECT_EQ(text(), L" rest\r");
    EXPECT_EQ(QApplication::clipboard()->text(), "aXY");

    show(word.add());
    run(kEditPaste);
    // Text from elsewhere is brought into the document's terms: the two characters of the line end
    // become one paragraph mark, and the control character, which marks the beginning of a field
    // here, becomes a space.
    QApplication::clipboard()->setText("\r\nplain\x13");
    run(kEditPaste);
    EXPECT_EQ(text(), L"\2a{C|XY}\rplain \r");
    EXPECT_EQ(document->Fields()->Item(1)->Data(), "data");
    EXPECT_EQ(document->Footnotes()->Item(1)->Range()->Text(), L"note");
}

TEST_F(Windows, APastedDrawingHasItsOwnIdAndOneThatIsLeftOutIsMentioned)
{
    show(word.addMarkup(
        R"(<w:p><w:r><w:t>a</w:t><w:drawing xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/)"
        R"(wordprocessingDrawing"><wp:docPr id="7" name="Box"/><w:txbxContent><w:p/></w:txbxContent>)"
        R"(</w:drawing></w:r></w:p>)"));
    // Once the paragraph is copied, End drops the selection, so the paste adds a second drawing
    // instead of replacing the first.
    press(Qt::Key_End, Qt::ShiftModifier);
    run(kEditCopy);
    press(Qt::Key_End);
    run(kEditPaste);
    const QString saved = QString::fromStdString(SavedPart(document));
    EXPECT_EQ(saved.count(R"(name="Box")"), 2);
    // Both drawings are saved, but one alone still has the id 7, since the pasted one was given
    // another.
    EXPECT_EQ(saved.count(R"(id="7")"), 1);
    EXPECT_TRUE(alerts.takeTexts().empty());

    // In another document the text arrives without the drawing. No alert was pending before, so
    // the one found here comes from this paste.
    show(word.add());
    run(kEditPaste);
    EXPECT_EQ(text(), L"a\r");
    EXPECT_THAT(alerts.takeTexts(),
                testing::ElementsAre(testing::StartsWith(L"Not everything could be pasted")));
}

TEST_F(Windows, TheNotesPaneComesBackWithTheNotes)
{
    show(word.add(L"a[^note]"));
    // The same dock widget is watched throughout, so the pane has to be hidden and shown again,
    // not made anew. Both happen after the command has returned, hence the waits.
    const auto* pane = window().findChild<QDockWidget*>();
    EXPECT_TRUE(pane->isVisible());
    run(kEditSelectAll);
    run(kEditCut);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->isHidden(); }));
    run(kEditPaste);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->isVisible(); }));
}

TEST_F(Windows, JoinedParagraphsKeepTheFormatOfTheFirst)
{
    show(word.add(L"head\rbody"));
    RangeOf(document, L"head")->SetStyle(document->Styles()->Item(L"Heading 1"));
    // End stands in front of the paragraph mark, so Delete removes the mark and joins the two
    // paragraphs. Return at the end of the heading then starts a paragraph in Normal, not a second
    // heading.
    press(Qt::Key_End);
    press(Qt::Key_Delete);
    EXPECT_EQ(document->Content()->Style()->NameLocal(), L"heading 1");
    press(Qt::Key_End);
    press(Qt::Key_Return);
    EXPECT_EQ(selection()->Range()->Style()->NameLocal(), L"Normal");
}

TEST_F(Windows, AFootnoteIsTypedInTheNotesPane)
{
    show(word.add(L"one two"));
    // Takes the caret to the start of "two", so the break and then the note's reference go in
    // front of that word.
    press(Qt::Key_Right, Qt::ControlModifier);
    run(kInsertSectionBreak);
    run(kInsertFootnote);
    type("noted");
    press(Qt::Key_Home);
    type("_");
    // Home stops behind the note's own mark and in front of the space that follows it, so the mark
    // can't be typed over.
    EXPECT_EQ(document->StoryRanges()->Item(Word::StoryType::Footnotes)->Text(), L"\2_ noted\r");
    EXPECT_EQ(document->Sections()->Last()->Range()->Text(), L"\2two\r");
    EXPECT_FALSE(CommandRouter::shared().state(kInsertFootnote.id, &window()).enabled);
    // The three steps are the "_", the word "noted" and the note itself; the section break stays.
    // With its only note gone the pane must give up the keyboard, so that x lands in the main
    // text.
    for (int step = 0; step < 3; ++step)
        run(kEditUndo);
    QCoreApplication::processEvents();
    type("x");
    EXPECT_EQ(text(), L"one \rxtwo\r");
}

// Each new window opens a step down and to the right of the last, and within the screen: on a small screen
// the second already reached past its bottom edge.
TEST_F(Windows, EachNewWindowOpensOnTheScreen)
{
    std::vector<QRect> frames;
    for (int step = 0; step < 6; ++step) {
        show(word.add(L"a"));
        frames.push_back(window().frameGeometry());
        EXPECT_TRUE(window().screen()->availableGeometry().contains(frames.back())) << step;
    }
    // The exact step is asked of the first two windows; the later ones need only lie within the
    // screen.
    EXPECT_EQ(frames[1].topLeft() - frames[0].topLeft(), QPoint(28, 28));
}

TEST_F(Windows, ClosingTheNotesPaneGivesTheCaretBackToTheText)
{
    show(word.add(L"one two"));
    press(Qt::Key_Right, Qt::ControlModifier);
    run(kInsertFootnote);
    type("noted");
    // The command toggles the pane, which inserting the note had opened. The note keeps its text,
    // and the x must go to the main text though the caret was last in the note.
    run(kShowNotes);
    ASSERT_TRUE(window().findChild<QDockWidget*>()->isHidden());
    type("x");
    EXPECT_EQ(selection()->Range()->StoryType(), Word::StoryType::MainText);
    EXPECT_EQ(document->StoryRanges()->Item(Word::StoryType::Footnotes)->Text(), L"\2 noted\r");
    EXPECT_THAT(text(), testing::HasSubstr(L"x"));
}

TEST_F(Windows, ClickingALinkedCitationScrollsToItsEntry)
{
    // The 300 paragraph marks put the entry well below the visible part, so that the click has to
    // scroll.
    show(word.add(L"cited" + std::wstring(300, L'\r') + L"entry"));
    document->Bookmarks()->Add(L"_QMREF_1", RangeOf(document, L"entry"));
    const Word::FieldPtr link =
        document->Fields()->Add(RangeOf(document, L"cited"), Word::FieldType::Hyperlink, LR"(\l "_QMREF_1")");
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {},
                      view().caretRect(link->Result()->Start() + 2).center());
    // The entry is looked up again because the field's code has moved it along since the bookmark
    // was made.
    EXPECT_EQ(selection()->Start(), RangeOf(document, L"entry")->Start());
    view().viewport()->repaint();
    EXPECT_TRUE(view().viewport()->rect().contains(view().caretRect(selection()->Start())));
}

TEST_F(Windows, NothingNewIsDrawnWhileScreenUpdatingIsOff)
{
    show(word.add(L"before"));
    // The pictures are compared pixel by pixel, so the caret must not differ between them; without
    // the focus the view has none to blink.
    view().clearFocus();
    const QImage before = view().grab().toImage();
    word.application()->SetScreenUpdating(false);
    document->Content()->SetText(L"something else\rentirely");
    EXPECT_EQ(view().grab().toImage(), before);
    // The refresh draws the new text although updating is still off.
    word.application()->ScreenRefresh();
    EXPECT_NE(view().grab().toImage(), before);
}

TEST_F(Windows, AnyKeysLeaveADocumentThatReadsBackTheSameAndCanBeUndone)
{
    const std::string cell = "<w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc>";
    const std::string nested = "<w:tc><w:tbl><w:tr>" + cell + "</w:tr></w:tbl><w:p/></w:tc>";
    // Holds what is hard to keep whole while editing: a bookmark that starts in a paragraph and
    // ends between two table rows, an inserted run with a note, a table in a cell, a field across
    // two paragraphs with another in it, hidden text and a formula.
    const std::string body =
        R"(<w:p><w:bookmarkStart w:id="5" w:name="b"/><w:hyperlink w:anchor="b"><w:r><w:t>link</w:t></w:r></w:hyperlink>)"
        R"(<w:ins w:id="6"><w:r><w:t>new</w:t><w:footnoteReference w:id="1"/></w:r></w:ins><w:commentRangeStart w:id="7"/></w:p>)"
        "<w:tbl><w:tr>" +
        cell + nested + R"(</w:tr><w:bookmarkEnd w:id="5"/><w:tr>)" + cell + cell +
        "</w:tr></w:tbl>"
        R"(<w:sdt><w:sdtContent><w:p><w:r><w:fldChar w:fldCharType="begin"/><w:instrText>TOC</w:instrText>)"
        R"(<w:fldChar w:fldCharType="separate"/><w:t>one</w:t></w:r></w:p><w:p><w:fldSimple w:instr="PAGE"><w:r><w:t>2</w:t>)"
        R"(</w:r></w:fldSimple><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p></w:sdtContent></w:sdt>)"
        R"(<w:p><w:r><w:rPr><w:vanish/></w:rPr><w:t>hidden</w:t></w:r><m:oMath/><w:r><w:t>end</w:t></w:r></w:p>)";
    // Adds the text of the notes to that of the document, each behind a ^, so that a lost or
    // changed note shows in the comparison too.
    const auto allText = [](const Word::DocumentPtr& of) {
        std::wstring all = TextWithCodes(of->Content());
        for (const Word::NotePtr& note : of->Footnotes()->Items())
            all += L'^' + TextWithCodes(note->Range());
        return all;
    };
    const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right,     Qt::Key_Up,     Qt::Key_Down,   Qt::Key_Home,
                            Qt::Key_End,  Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_X};
    // Paste is listed twice to come up twice as often as the others.
    const Command* commands[] = {&kEditCopy,      &kEditCut,  &kEditPaste,      &kEditPaste,
                                 &kEditUndo,      &kEditRedo, &kInsertFootnote, &kInsertSectionBreak,
                                 &kShowFieldCodes};

    for (unsigned seed = 1; seed <= 160; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        show(word.addMarkup(
            body,
            {{"footnotes", R"(<w:footnote w:id="1"><w:p><w:r><w:footnoteRef/></w:r></w:p></w:footnote>)"}}));
        const std::wstring original = allText(document);
        for (int step = 0; step < 80; ++step) {
            if (random() % 4 == 0) {
                // About every fourth step first moves the selection to a random place, and in half
                // of those cases it is a caret rather than a range.
                const Word::RangePtr range = document->Content();
                const int start = random() % range->End();
                range->SetRange(start, start + random() % 2 * (random() % 40));
                range->Select();
            }
            if (random() % 2 == 0)
                press(keys[random() % std::size(keys)],
                      random() % 3 == 0 ? Qt::ShiftModifier : Qt::NoModifier);
            else
                CommandRouter::shared().run(commands[random() % std::size(commands)]->id, &window());
            // Queued work runs only after every eighth step, so keys and commands also arrive
            // while some of it is still waiting.
            if (step % 8 == 0)
                QCoreApplication::processEvents();
        }

        // The file format wants a paragraph at the end of each cell. The pattern finds an empty
        // cell, a cell that ends with a table, and a row without cells.
        EXPECT_THAT(SavedPart(document),
                    testing::Not(testing::ContainsRegex("(<w:tc>|</w:tbl>)</w:tc>|<w:tr></w:tr>")));
        const Word::DocumentPtr copy = word.application()->Documents()->AddCopy(document);
        ASSERT_EQ(allText(copy), allText(document));
        while (!word.undo(document).empty()) {
        }
        ASSERT_EQ(allText(document), original);
        // Closes both the document and its copy before the next seed. A changed one asks first, so
        // its answer has to be queued before the command runs.
        while (word.processor().active()) {
            if (!word.processor().active()->Saved())
                alerts.answer(L"Don't Save");
            run(kCloseDocument);
        }
    }
}

TEST_F(Windows, ClosingAsksAboutChangesAndStaysOpenUnlessTheyAreSafe)
{
    FilePanelScript panels;
    show(word.add());
    type("x");
    // Three closes that must leave the document open: with no answer queued, with Save but no
    // answer for the file panel, and with a folder that doesn't exist. The check for a valid
    // object after them covers all three.
    run(kCloseDocument);
    alerts.answer(L"Save");
    run(kCloseDocument);
    alerts.answer(L"Save");
    panels.answer(folder / "no/such/folder.docx");
    run(kCloseDocument);
    // The last alert is the one that counts: the question about saving came before it.
    EXPECT_THAT(alerts.takeTexts().back(), testing::StartsWith(L"“folder.docx” could not be saved."));
    ASSERT_TRUE(word.application()->IsObjectValid(document));

    alerts.answer(L"Save");
    panels.answer(folder / "a.docx");
    run(kQuitWriter);
    EXPECT_FALSE(word.application()->IsObjectValid(document));
    show(word.open(folder / "a.docx"));
    // Typing in a read-only document must leave it as it was saved.
    word.setReadOnly(document);
    type("y");
    EXPECT_EQ(text(), L"x\r");
}

// As in the desktop application, a quit that comes while a dialog's loop runs closes nothing under it: the
// dialog returns as from Cancel, and the quit closes the windows once its loop has.
TEST_F(Windows, AQuitWhileADialogIsUpDeclinesItAndQuitsOnceItsLoopHasReturned)
{
    show(word.add(L"text"));
    // Queued, so that it runs inside the dialog's own loop; called directly, it would quit before
    // the dialog was up.
    QTimer::singleShot(0, [&] { run(kQuitWriter); });
    word.application()->ShowDialog(Word::Dialog::FormatStyle);
    EXPECT_TRUE(word.application()->IsObjectValid(document));
    EXPECT_TRUE(QTest::qWaitFor([&] { return word.processor().documents().empty(); }, 5000));
}

// The session manager's request for the data asks about each changed document as Quit does, the one in
// front first, where the user may be asked: Save saves it, Don't Save leaves the changes in the window, and
// Cancel keeps the session from ending.
TEST_F(Windows, TheSessionManagersRequestForTheDataAsksAsQuitDoes)
{
    using testing::StartsWith;
    for (const char* name : {"a.docx", "b.docx"}) {
        show(word.add(L"text"));
        word.save(document, folder / name);
        run(kCloseDocument);
    }
    const std::string saved = ContentsOf(folder / "a.docx");
    show(word.open(folder / "a.docx"));
    const Word::DocumentPtr a = document;
    type("A ");
    show(word.open(folder / "b.docx"));
    type("B ");

    // Where the user may not be asked, the session may end and no alert appears, though both
    // documents have changes.
    EXPECT_TRUE(desk.commitData([] { return false; }));
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());

    // The answers are taken in the order of the questions: Save goes to b, which is in front, and
    // Cancel to a. b is thus already saved when the Cancel makes the result false.
    alerts.answer(L"Save");
    alerts.answer(L"Cancel");
    EXPECT_FALSE(desk.commitData([] { return true; }));
    EXPECT_THAT(alerts.takeTexts(),
                testing::ElementsAre(StartsWith(L"Do you want to save the changes to “b.docx”?"),
                                     StartsWith(L"Do you want to save the changes to “a.docx”?")));
    EXPECT_TRUE(document->Saved());
    EXPECT_EQ(word.open(folder / "b.docx")->Content()->Text(), L"B text\r");

    // One answer is enough this time, since b has no changes left to ask about.
    alerts.answer(L"Don't Save");
    EXPECT_TRUE(desk.commitData([] { return true; }));
    EXPECT_THAT(alerts.takeTexts(),
                testing::ElementsAre(StartsWith(L"Do you want to save the changes to “a.docx”?")));
    // Don't Save is no order to close: a keeps its window and its typed text, and its file is the
    // same byte for byte.
    EXPECT_TRUE(word.application()->IsObjectValid(a));
    EXPECT_FALSE(a->Saved());
    EXPECT_EQ(ContentsOf(folder / "a.docx"), saved);
}

enum class Ending { Sigterm, SessionEnd };

// `Windows` is a plain fixture, so the parameter comes from the interface class beside it.
class EndingTheSession : public Windows, public testing::WithParamInterface<Ending> {};

INSTANTIATE_TEST_SUITE_P(, EndingTheSession, testing::Values(Ending::Sigterm, Ending::SessionEnd),
                         [](const testing::TestParamInfo<Ending>& info) {
                             return info.param == Ending::Sigterm ? "Sigterm" : "SessionEnd";
                         });

// SIGTERM, or the session manager's end of the session, which comes after its request for the data, leaves
// as Quit does without asking: Quit's question that is up returns as from Cancel, the program's loop
// returns, and the document closes with its changes unsaved, its file as it was.
TEST_P(EndingTheSession, LeavesAsQuitDoesWithoutAskingOrSaving)
{
    show(word.add(L"text"));
    word.save(document, folder / "a.docx");
    run(kCloseDocument);
    const std::string saved = ContentsOf(folder / "a.docx");
    show(word.open(folder / "a.docx"));
    type("A ");

    // Real dialogs take the place of the scripted answers, because the question has to be up, with
    // a loop of its own, when the end arrives.
    const ScopedAlertPresenter dialogs(RunAlertDialog);
    // Runs once the program's loop has started below. The document has changes, so Quit asks, and
    // the question is the next dialog.
    QTimer::singleShot(0, [&] { run(kQuitWriter); });
    OnNextDialog([&](QDialog&) {
        if (GetParam() == Ending::Sigterm) {
            // By default this signal ends the process, so the test relies on a handler being in
            // place by now.
            std::raise(SIGTERM);
        } else {
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(qApp, &quit);
        }
    });
    // Comes back only if both loops end: the one of the question and the program's own around it.
    EXPECT_EQ(RunProgramLoop(), EXIT_SUCCESS);
    EXPECT_TRUE(desk.isEnding());
    EXPECT_TRUE(word.application()->IsObjectValid(document));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The loop leaves the document open, and closing is a separate call. It must neither ask nor
    // write the file.
    desk.closeAll();
    EXPECT_TRUE(word.processor().documents().empty());
    EXPECT_EQ(ContentsOf(folder / "a.docx"), saved);
}

TEST_F(Windows, TheStyleDialogChangesAndAppliesAStyleInOneStep)
{
    show(word.add(L"text"));
    // Set before `ShowDialog`, which doesn't return until the dialog is closed. The widgets are
    // found by their order: the second row is heading 2, the second box is Italic, and the last
    // button applies.
    OnNextDialog([](QDialog& dialog) {
        dialog.findChild<QListWidget*>()->setCurrentRow(1);
        dialog.findChildren<QCheckBox*>()[1]->click();
        dialog.findChild<QDialogButtonBox*>()->buttons().last()->click();
    });
    word.application()->ShowDialog(Word::Dialog::FormatStyle);
    EXPECT_EQ(document->Content()->Style()->NameLocal(), L"heading 2");
    EXPECT_TRUE(document->Content()->Font()->Italic());
    EXPECT_EQ(word.undo(document), L"Paragraph Style");
    // The one undo also takes the italic out of the style itself, not just the style off the
    // paragraph.
    EXPECT_FALSE(document->Styles()->Item(L"heading 2")->Font()->Italic());
}

TEST_F(Windows, TheRibbonIsBuiltFromTheTemplateAndAskedAgainWhenInvalidatedOrUndone)
{
    show(word.add());
    startAddIn();
    auto& tabs = *window().findChild<QTabWidget*>();
    EXPECT_EQ(tabs.tabText(tabs.currentIndex()), "Sample");
    EXPECT_FALSE(tabs.isTabVisible(1));
    window().findChild<QToolButton*>("QM.Cite")->click();
    // This click leaves no trace in the text that is checked further down.
    window().findChild<QToolButton*>("QM.Foreign")->click();

    QMenu& menu = *window().findChild<QToolButton*>("QM.More")->menu();
    // Has the menu filled without opening it, as an open popup would hold the keyboard.
    emit menu.aboutToShow();
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_TRUE(menu.actions().front()->isChecked());
    menu.actions().front()->trigger();

    QComboBox& styles = *window().findChild<QWidget*>("QM.StyleList")->findChild<QComboBox*>();
    QToolButton& current = *window().findChild<QToolButton*>("QM.Current");
    QTest::keyClick(&styles, Qt::Key_Down);
    EXPECT_TRUE(QTest::qWaitFor([&] { return text() == L"cited checked Numbered \r"; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return current.text() == "Update Numbered"; }));
    // The add-in keeps the style in the document, whose Undo it isn't told of: the ribbon asks again.
    run(kEditUndo);
    EXPECT_EQ(text(), L"cited checked \r");
    EXPECT_TRUE(QTest::qWaitFor([&] { return current.text() == "Update Author-Date"; }));
    // The list must follow the document back to the first style, and forward again after the redo,
    // without a choice being made in it.
    EXPECT_EQ(styles.currentIndex(), 0);
    run(kEditRedo);
    EXPECT_TRUE(QTest::qWaitFor([&] { return current.text() == "Update Numbered"; }));
    EXPECT_EQ(styles.currentIndex(), 1);

    word.setReadOnly(document);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window().findChild<QToolButton*>("QM.Cite")->isEnabled(); }));
    // The add-in's tabs go with it, and the writer's own tab stays.
    host.stop();
    EXPECT_EQ(tabs.count(), 1);
}

TEST_F(Windows, TheRibbonFoldsItsGroupsFromTheRightInANarrowWindow)
{
    show(word.add());
    startAddIn();
    const auto shown = [&](const char* id) { return window().findChild<QWidget*>(id)->isVisible(); };
    // A folded group is a visible button with the group's title as its text. Null means that no
    // group of that title is folded.
    const auto folded = [&](const QString& title) -> QToolButton* {
        for (QToolButton* button : window().findChildren<QToolButton*>()) {
            if (button->text() == title && button->isVisible())
                return button;
        }
        return nullptr;
    };
    window().resize(1200, 600);
    QTest::qWait(50);
    ASSERT_TRUE(shown("QM.Cite") && shown("QM.Current"));
    EXPECT_FALSE(folded("Bibliography"));

    // Narrows by 20 pixels at a time and stops as soon as `QM.Current` disappears, so that just
    // the rightmost group is folded; a jump to 200 would fold both. The lower bound ends the loop
    // if nothing folds.
    for (int width = 1200; width > 200 && shown("QM.Current"); width -= 20) {
        window().resize(width, 600);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(shown("QM.Cite"));
    ASSERT_TRUE(folded("Bibliography"));
    EXPECT_FALSE(folded("Citations"));

    window().resize(200, 600);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown("QM.Cite"));
    // The folded group's button opens its controls, and using one of them closes them again.
    folded("Bibliography")->click();
    EXPECT_TRUE(shown("QM.Current"));
    window().findChild<QToolButton*>("QM.Current")->click();
    EXPECT_FALSE(shown("QM.Current"));

    window().resize(1200, 600);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown("QM.Cite") && shown("QM.Current"));
    EXPECT_FALSE(folded("Bibliography") || folded("Citations"));
}

// The labels come from the add-in after the ribbon is laid out: the fold must judge by them, not by the
// empty buttons it started with, or a label is cut short where a group should have folded.
TEST_F(Windows, TheRibbonFoldsByTheLabelsThatArriveAfterItIsShown)
{
    show(word.add());
    for (const int width : {420, 520, 640}) {
        SCOPED_TRACE(width);
        // The width is set before the add-in starts, so its labels arrive in a ribbon that already
        // has this size. Stopping it at the end of the pass gives the next width the same start.
        window().resize(width, 600);
        startAddIn();
        QToolButton& current = *window().findChild<QToolButton*>("QM.Current");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !current.text().isEmpty(); }));
        QCoreApplication::processEvents();
        for (const QToolButton* button : window().findChild<QTabWidget*>()->findChildren<QToolButton*>()) {
            // A button narrower than its size hint would cut its label short.
            if (button->isVisible())
                EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
        host.stop();
    }
}

TEST_F(Windows, F6TakesTheKeyboardToTheRibbonWhereTheArrowsMoveReturnRunsAndEscapeGoesBack)
{
    show(word.add());
    startAddIn();
    auto& tabs = *window().findChild<QTabWidget*>();
    const auto focused = [] { return QApplication::focusWidget(); };
    const auto control = [&](const char* id) { return window().findChild<QWidget*>(id); };
    // A folded group's controls are in a window of their own.
    const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    view().setFocus();
    press(Qt::Key_F6);
    EXPECT_EQ(focused(), tabs.tabBar());
    EXPECT_TRUE(focused()->window()->testAttribute(Qt::WA_KeyboardFocusChange)) << "so that it shows";
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), control("QM.Cite"));
    press(Qt::Key_Left);
    EXPECT_NE(focused(), control("QM.Cite"));
    // Left from the first control goes round to another in the same tab, not out to the tab bar.
    EXPECT_TRUE(tabs.currentWidget()->isAncestorOf(focused())) << "round the tab's controls";
    press(Qt::Key_Right);
    EXPECT_EQ(focused(), control("QM.Cite"));
    auto& styles = *control("QM.StyleList")->findChild<QComboBox*>();
    // The arrows also change the choice in a list like this one. The index is kept to show that
    // passing over it chose nothing.
    const int style = styles.currentIndex();
    // Bounded to ten steps, so a control that can't be reached fails the check after the loop
    // instead of hanging the test.
    for (int step = 0; step < 10 && focused() != &styles; ++step)
        press(Qt::Key_Right);
    ASSERT_EQ(focused(), &styles);
    press(Qt::Key_Right);
    EXPECT_NE(focused(), &styles);
    press(Qt::Key_Left);
    EXPECT_EQ(focused(), &styles);
    EXPECT_EQ(styles.currentIndex(), style) << "passed over, not chosen from";
    for (int step = 0; step < 10 && focused() != control("QM.Cite"); ++step)
        press(Qt::Key_Left);
    ASSERT_EQ(focused(), control("QM.Cite"));
    press(Qt::Key_Return);
    // Running a control hands the keyboard back to the text, as Escape does below without running
    // anything.
    EXPECT_EQ(focused(), &view());
    EXPECT_EQ(text(), L"cited \r");

    press(Qt::Key_F6);
    const int addIn = tabs.currentIndex();
    press(Qt::Key_Left);
    EXPECT_EQ(tabs.currentIndex(), 0) << "past the add-in's hidden tab";
    press(Qt::Key_Down);
    EXPECT_TRUE(tabs.widget(0)->isAncestorOf(focused()));
    press(Qt::Key_Escape);
    EXPECT_EQ(focused(), &view());
    EXPECT_EQ(text(), L"cited \r");

    // A folded group shows its controls to the keyboard too.
    window().resize(200, 600);
    QCoreApplication::processEvents();
    press(Qt::Key_F6);
    press(Qt::Key_Right);
    ASSERT_EQ(tabs.currentIndex(), addIn);
    press(Qt::Key_Down);
    QWidget* folded = focused();
    ASSERT_TRUE(folded->property("showsFoldedGroup").toBool());
    // Tries the folded groups in turn: Return opens one, and if `QM.Current` isn't in it, Escape
    // closes it with the focus back on its button and Right goes to the next. The loop also ends
    // when Right reaches a control that is no folded group.
    while (!control("QM.Current")->isVisible() && focused()->property("showsFoldedGroup").toBool()) {
        folded = focused();
        press(Qt::Key_Return);
        if (control("QM.Current")->isVisible())
            break;
        press(Qt::Key_Escape);
        EXPECT_EQ(focused(), folded);
        press(Qt::Key_Right);
    }
    ASSERT_TRUE(control("QM.Current")->isVisible());
    EXPECT_EQ(focused()->window(), control("QM.Current")->window());
    // Escape goes back one level at a time: first from the open group to its button, then from the
    // ribbon to the text.
    press(Qt::Key_Escape);
    EXPECT_EQ(focused(), folded);
    EXPECT_FALSE(control("QM.Current")->isVisible());
    press(Qt::Key_Escape);
    EXPECT_EQ(focused(), &view());
}

TEST_F(Windows, TheAddInIsReachedFromTheContextMenuAndByKeys)
{
    startAddIn();
    show(word.add());
    // Showing the menu blocks until it is closed, so what happens in it is queued first. The last
    // item is the add-in's.
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        menu->actions().last()->trigger();
        menu->close();
    });
    emit view().contextMenuWanted({});

    const int key = Word::BuildKeyCode('A', Word::kKeyControl);
    // The key belongs to a built-in command at first; the new binding takes it over. The "now" in
    // the text comes from the macro, the "context" from the menu item.
    EXPECT_EQ(word.application()->FindKey(key)->Command(), L"Select All");
    word.application()->KeyBindings()->Add(L"QMWriteNow", key);
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(text(), L"context now \r");
}

TEST_F(Windows, EachMenuItemHasAnAccessKeyOfItsOwn)
{
    startAddIn();
    show(word.add());
    CommandRouter::shared().refresh();
    EXPECT_THAT(MenuItemsWithoutTheirOwnKey(*window().menuBar()), testing::IsEmpty());
    // Starts with an entry, so the test fails if no menu comes up and the callback never fills it
    // in.
    std::vector<std::string> contextFaults{"no menu"};
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        contextFaults = MenuItemsWithoutTheirOwnKey(*menu);
        menu->close();
    });
    emit view().contextMenuWanted({});
    EXPECT_THAT(contextFaults, testing::IsEmpty());
}

// The menus of the add-in's tabs, for the desktop application and for the online library, and what it adds
// to the context menu of a citation, in each build that has a ribbon.
TEST_F(Windows, EachItemOfTheAddInsRibbonMenusHasAnAccessKeyOfItsOwn)
{
    for (const auto& [version, build] :
         {std::pair(16, "QuillmarkInkw.bundle"), std::pair(15, "QuillmarkInkw2016.bundle")}) {
        SCOPED_TRACE(build);
        // Set before the add-in starts, so that the build finds the version it goes with.
        word.processor().setMajorVersion(version);
        host.start(CPath(Platform::Folders::modules()) / build);
        show(word.add(L"See Smith 2000."));
        const Word::FieldPtr citation = cite(L"Smith 2000");
        citation->Code()->SetText(
            L" ADDIN QM.CITE <Quillmark><Cite><Author>Smith</Author><Year>2000</Year></Cite></Quillmark>");
        // The menu offers its citation items for what is selected, so the selection goes into the
        // field's result.
        citation->Result()->Select();
        QCoreApplication::processEvents();
        QStringList context;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            for (const QAction* item : menu->actions())
                context << item->text();
            EXPECT_THAT(MenuItemsWithoutTheirOwnKey(*menu), testing::IsEmpty());
            menu->close();
        });
        emit view().contextMenuWanted({});
        // Shows that the add-in's items were in the menu; without them the check of the access
        // keys would cover the writer's own items alone.
        EXPECT_TRUE(context.contains("&Edit Citation(s)")) << context.join(", ").toStdString();
        QStringList menus;
        for (QToolButton* button : window().findChildren<QToolButton*>()) {
            if (!button->menu() || !button->objectName().startsWith("QM"))
                continue;
            // The menus are filled when they are about to open, and before that there might be no
            // items to check.
            emit button->menu()->aboutToShow();
            menus << button->objectName();
            EXPECT_THAT(MenuItemsWithoutTheirOwnKey(*button->menu()), testing::IsEmpty())
                << button->objectName().toStdString();
        }
        // Without the count the loop would also pass if it found no menus at all.
        EXPECT_EQ(menus.size(), 5) << menus.join(", ").toStdString();
        host.stop();
        run(kCloseDocument);
    }
}

// The add-in's menu, beside the writer's, and its toolbar's menu, in each build without a ribbon, for the
// desktop application and for the online library.
TEST_F(Windows, EachItemOfTheAddInsMenusAndToolbarHasAnAccessKeyOfItsOwn)
{
    Common::CPrefInt activeServer{"Active Application", 0};
    const std::pair<int, const char*> builds[] = {{14, "QuillmarkInkw2011.bundle"},
                                                  {12, "QuillmarkInkw2008.bundle"}};
    for (const auto& [version, build] : builds) {
        for (const auto& [server, menu, toolbarMenus] :
             {std::tuple(0, "&Quillmark", 1), std::tuple(1, "&Quillmark", 0)}) {
            SCOPED_TRACE(std::string(build) + ", " + menu);
            // Set before the add-in starts, since its menus and toolbar depend on it: for 0 the
            // toolbar has one button with a menu, for 1 it has none.
            activeServer = server;
            word.processor().setMajorVersion(version);
            show(word.add());
            host.start(CPath(Platform::Folders::modules()) / build);
            CommandRouter::shared().refresh();
            QStringList titles;
            for (const QAction* shown : window().menuBar()->actions())
                titles << shown->text();
            EXPECT_TRUE(titles.contains(menu)) << titles.join(", ").toStdString();
            EXPECT_THAT(MenuItemsWithoutTheirOwnKey(*window().menuBar()), testing::IsEmpty());
            int menus = 0;
            for (const QToolBar* bar : window().findChildren<QToolBar*>()) {
                for (QToolButton* button : bar->findChildren<QToolButton*>()) {
                    if (!button->menu())
                        continue;
                    emit button->menu()->aboutToShow();
                    ++menus;
                    EXPECT_THAT(MenuItemsWithoutTheirOwnKey(*button->menu()), testing::IsEmpty())
                        << button->text().toStdString();
                }
            }
            EXPECT_EQ(menus, toolbarMenus);
            host.stop();
            run(kCloseDocument);
        }
    }
    // The setting would otherwise outlast the test and reach those that run after it.
    activeServer.reset();
}

// The add-in's dialogs belong to the document's window, and open over it rather than in the middle of the
// screen, also when no window is active, as after another program or after a dialog that has closed.
TEST_F(Windows, TheAddInsDialogsBelongToTheDocumentsWindowWhenNoneIsActive)
{
    Common::CPrefInt activeServer{"Active Application", 0};
    // Set while the add-in runs, the setting is the add-in's own, which every later session of the home
    // would read in place of the application's: it goes while the add-in still runs.
    const auto restore = qScopeGuard([&] { activeServer.reset(); });
    host.start(CPath(Platform::Folders::modules()) / "QuillmarkInkw.bundle");
    show(word.add(L"A finch."));
    for (const auto& [server, command] : {std::pair(0, "QMPreferences"), std::pair(1, "QMWPreferences")}) {
        SCOPED_TRACE(command);
        activeServer = server;
        // With an active window the dialog could find its owner that way; without one it has to
        // come from the document.
        QApplication::setActiveWindow(nullptr);
        ASSERT_FALSE(QApplication::activeWindow());
        const QWidget* owner = &window();
        // The macro blocks while its dialog is up, so the callback is set first. It notes the
        // dialog's parent and rejects the dialog, which lets `runMacro` return.
        OnNextDialog([&](QDialog& dialog) {
            owner = dialog.parentWidget();
            dialog.reject();
        });
        host.runMacro(command);
        EXPECT_EQ(owner, &window());
    }
}

// Each item of a menu that shows icons, and each button of a ribbon, has one that shows, in each build and
// in a dark theme too.
TEST_F(Windows, EachItemOfTheMenusAndTheRibbonShowsItsIcon)
{
    const QPalette light = QApplication::palette();
    // The palette belongs to the whole application, so it is put back however the test ends.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(light); });
    for (const auto& [version, build, dark] :
         {std::tuple(16, "QuillmarkInkw.bundle", false), std::tuple(15, "QuillmarkInkw2016.bundle", false),
          std::tuple(14, "QuillmarkInkw2011.bundle", false),
          std::tuple(12, "QuillmarkInkw2008.bundle", false), std::tuple(16, "QuillmarkInkw.bundle", true)}) {
        SCOPED_TRACE(std::string(build) + (dark ? ", dark" : ""));
        // Changed before the add-in starts and the window opens, so that both choose their icons
        // for this theme.
        QApplication::setPalette(dark ? DarkPalette(light) : light);
        word.processor().setMajorVersion(version);
        host.start(CPath(Platform::Folders::modules()) / build);
        show(word.add(L"A finch[^note]."));
        CommandRouter::shared().refresh();
        QStringList missing;
        for (const QAction* menu : window().menuBar()->actions()) {
            emit menu->menu()->aboutToShow();
            missing << itemsWithoutTheirIcons(*menu->menu(), QString(menu->text()).remove('&') + " > ");
        }
        int buttons = 0;
        for (const auto* tabs : window().findChildren<QTabWidget*>()) {
            for (const QToolButton* button : tabs->findChildren<QToolButton*>()) {
                // `isHidden` rather than `isVisible`: buttons on a tab that isn't in front are not
                // visible but not hidden either, and they are checked too. Buttons without a
                // label, or with text alone by their style, are left out.
                if (button->isHidden() || button->text().isEmpty() ||
                    button->toolButtonStyle() == Qt::ToolButtonTextOnly)
                    continue;
                ++buttons;
                if (!showsInk(button->icon(), button->palette().color(QPalette::Window)))
                    missing << button->text();
            }
        }
        EXPECT_GT(buttons, 10);
        EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
        host.stop();
        run(kCloseDocument);
    }
}

// The ribbon's icons grow with its text, where they stayed 16 and 32 pixels, and its buttons show their icons
// and labels whole at any size of text.
TEST_F(Windows, TheRibbonsIconsGrowWithItsTextAndItsButtonsShowWhole)
{
    for (const int pixels : {0, 24, 40}) {
        SCOPED_TRACE(pixels);
        // 0 stands for the font as it is. The other sizes are held by this object until the end of
        // the pass.
        const std::optional<ApplicationFont> font =
            pixels > 0 ? std::make_optional<ApplicationFont>(pixels) : std::nullopt;
        show(word.add());
        startAddIn();
        // Wide enough that the groups needn't fold, which would take their buttons out of sight
        // and out of the check.
        window().resize(2000, 600);
        QToolButton& current = *window().findChild<QToolButton*>("QM.Current");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !current.text().isEmpty(); }));
        QCoreApplication::processEvents();
        int buttons = 0;
        for (const QToolButton* button : window().findChild<QTabWidget*>()->findChildren<QToolButton*>()) {
            if (!button->isVisible() || button->icon().isNull() ||
                button->toolButtonStyle() == Qt::ToolButtonTextOnly)
                continue;
            ++buttons;
            SCOPED_TRACE(button->text().toStdString());
            EXPECT_GE(button->iconSize().height(), button->fontMetrics().height());
            EXPECT_GE(button->height(), button->sizeHint().height());
        }
        EXPECT_GT(buttons, 3);
        host.stop();
        run(kCloseDocument);
    }
}

TEST_F(Windows, ANewDocumentFromATemplateTakesThePlaceOfAnEmptyOne)
{
    using namespace Platform;
    show(word.add(L"template"));
    word.save(document, folder / "a.dotx");
    run(kCloseDocument);
    desk.start({});
    // The document that starting the desk opened: its name is what the new one has to take over.
    const std::wstring blank = word.processor().active()->Name();

    ASSERT_TRUE(EventEndpoint::shared().listen(kWordProcessorProgram));
    Event request{kWordProcessorEventClass, kNewDocumentFromTemplate, {}};
    request.parameters.set(kDirectParameter, (folder / "a.dotx").utf8());
    // A second endpoint plays the other program. The shared one must be listening before this
    // connects.
    EventEndpoint desktop;
    EXPECT_TRUE(desktop.connectTo(kWordProcessorProgram)->call(request).ok());
    // The call is answered before the document is there, so the text is waited for.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return word.processor().active()->Content()->Text() == L"template\r"; }));
    // The empty path shows a new document made from the template, not the template file opened for
    // editing. The count of 1 shows that the blank one has gone.
    EXPECT_EQ(word.processor().active()->Path(), L"");
    EXPECT_EQ(word.application()->Documents()->Count(), 1);
    // It takes the blank one's name, and the next one the name after it.
    EXPECT_EQ(word.processor().active()->Name(), blank);
    EXPECT_TRUE(window().windowTitle().startsWith(QString::fromStdWString(blank) + "[*]"));
    const std::wstring next = word.application()->Documents()->Add()->Name();
    // The names end in a number, so the last character goes up by one, as from 1 to 2: the
    // template's document used up no name of its own.
    EXPECT_EQ(next.back(), blank.back() + 1);
    // The endpoint is shared by the whole process and is closed so that the next test can listen
    // again.
    EventEndpoint::shared().close();
}

// A launch for another version of the host opens its file itself, with its own build of the add-in, rather
// than have its document opened by the add-in build of this one.
TEST_F(Windows, OnlyALaunchOfTheSameVersionHandsItsFileOver)
{
    using namespace Platform;
    show(word.add(L"paper"));
    word.save(document, folder / "paper.docx");
    run(kCloseDocument);
    desk.start({});
    ASSERT_TRUE(EventEndpoint::shared().listen(kWordProcessorProgram));
    EXPECT_FALSE(HandOverToRunningInstance(kWordProcessorProgram, {folder / "paper.docx"}, 12));
    // Gives a file that was handed over after all the chance to open before the text is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(word.processor().active()->Content()->Text(), L"\r");
    // The fixture's processor runs as version 16 here, so this launch matches: the call returns
    // true and the file opens a little later in the running program.
    EXPECT_TRUE(HandOverToRunningInstance(kWordProcessorProgram, {folder / "paper.docx"}, 16));
    EXPECT_TRUE(QTest::qWaitFor([&] { return word.processor().active()->Content()->Text() == L"paper\r"; }));
    EventEndpoint::shared().close();
}

} // namespace
