/*
 * Runs a reference's own window and the Quick Edit pane of the library's window through opening,
 * editing, saving and closing, and checks both what they show and what the database then holds.
 * Both are reached as a ReferenceEditor, by open() and quickEdit(), which also make their window
 * the active one that type(), press() and shown() act on. Answers to alerts are given before the
 * action that brings the question up, and takeTexts() afterwards tells which alerts there were.
 * Changes come in from other sides too, such as a sync, the Trash, a reordered list or a disk that
 * takes nothing, and typed text must outlast them until it is stored or given up. Some work is
 * done later by the event loop, so settle() or processEvents() comes before checks that depend on
 * it.
 */
#include "desktop/editor/EditorTest.h"
#include "desktop/editor/table/QMRefItemCell.h"
#include "desktop/editor/window/PrintedReference.h"
#include "desktop/shell/popups/PopupLoaders.h"
#include "desktop/shell/spelling/QMRefsSpellChecker.h"
#include "desktop/shell/windows/AppWindow.h"
#include "foundation/failure/StatusError.h"
#include "foundation/prefs/Preferences.h"
#include "gateway/Accessors.h"
#include "platform/settings/PreferenceDomain.h"
#include "services/IRefTypeService.h"
#include "support/ApplicationFont.h"
#include "support/FileSizeLimit.h"
#include "widgets/QuillmarkStyle.h"
#include "widgets/spelling/SpellingPanel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>

#include <filesystem>
#include <optional>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::SizeIs;
using testing::StartsWith;

class ReferenceWindow : public EditorTest {
protected:
    void newReference()
    {
        // The command is sent to the library's window, since another may be in front. The window
        // it opens is the last in the list and is activated, so that the typing that follows goes
        // there.
        ASSERT_TRUE(run("references.new", library->window()));
        activate(AppWindow::openWindows().back());
    }

    // With this set, edits are saved without a question when a window closes or moves on to
    // another reference.
    static void neverAsk() { PreferenceDomain::application().setValue("ShowSaveDialog", "F"); }
};

TEST_F(ReferenceWindow, StoresANewReferenceOnceAndKeepsItsStyles)
{
    newReference();
    EXPECT_EQ(title(), "New Reference");
    EXPECT_FALSE(stateOf("file.save").enabled);
    type(Field::Author, "Smith");
    type(Field::Year, "2001");
    type(Field::Title, "On ");
    // The style is chosen with nothing selected, so it applies to what is typed next: "On " stays
    // plain and "E. coli" is italic.
    press(Qt::Key_I, Qt::ControlModifier);
    type("E. coli");
    ASSERT_TRUE(run("file.save"));
    // Once stored, the window is named after author, year and record number instead of "New
    // Reference".
    EXPECT_EQ(title(), "Smith, 2001 #1");
    EXPECT_FALSE(QApplication::activeWindow()->isWindowModified());
    // The second save must change the record made by the first and not add another, which the
    // count of 1 below shows.
    type(Field::Volume, "7");
    ASSERT_TRUE(run("file.save"));
    settle();
    EXPECT_EQ(library->shownCount(), 1);
    const RecordId id = library->viewedRecord();

    // The library is closed and opened again, so that the record is read from the file and not
    // from anything kept in memory. The old window is gone with it, so the pointer is set anew.
    ASSERT_TRUE(documents().closeDocument(*library));
    settle();
    library = documents().openLibrary(folder / "Test.qmk");
    EXPECT_EQ(library->getDatabase()->GetRecordCount(), 1);
    const QMRecord stored = RecordOf(id);
    EXPECT_EQ(stored.GetReferenceType(), RefType::JournalArticle);
    EXPECT_EQ(stored.GetField(Field::Volume), L"7");
    EXPECT_EQ(stored.GetField(Field::Title),
              CStyledString(L"On ") + CStyledString(L"E. coli", {Face::Italic}));
}

// Choosing a type alone doesn't make a reference worth keeping. Its window closes all the same, an
// alert tells about the empty reference, and no record is added.
TEST_F(ReferenceWindow, DropsANewReferenceThatIsEmpty)
{
    newReference();
    chooseType(RefType::Book);
    EXPECT_TRUE(QApplication::activeWindow()->close());
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"empty reference")));
    EXPECT_EQ(library->getDatabase()->GetRecordCount(), 0);
}

TEST_F(ReferenceWindow, AsksBeforeItClosesWithEdits)
{
    const RecordId id = add({{Field::Title, L"Old"}});
    open(id);
    type(Field::Title, "er");
    // Cancel refuses the close, whether the window itself or the whole library was to be closed,
    // and the typed text stays.
    alerts.answer(L"Cancel");
    EXPECT_FALSE(editors().closeRefWindow(id));
    alerts.answer(L"Cancel");
    EXPECT_FALSE(documents().closeDocument(*library));
    EXPECT_EQ(shown(Field::Title), "Older");

    alerts.answer(L"Don't Save");
    EXPECT_TRUE(editors().closeRefWindow(id));
    // Opened again, the reference shows the stored title, so "er" was really dropped and not just
    // hidden with the window.
    open(id);
    EXPECT_EQ(shown(Field::Title), "Old");

    type(Field::Title, "est");
    alerts.answer(L"Save");
    EXPECT_TRUE(editors().closeRefWindow(id));
    EXPECT_EQ(TextOf(id, Field::Title), "Oldest");
    // Four closes with edits bring four questions: two cancelled, one answered Don't Save, one
    // Save. The close of a window without edits would have added another.
    EXPECT_THAT(alerts.takeTexts(), testing::AllOf(SizeIs(4), testing::Each(StartsWith(kSaveQuestion))));
}

TEST_F(ReferenceWindow, StaysWithItsEditsWhenTheyCannotBeStored)
{
    const RecordId id = add({{Field::Title, L"One"}});
    add({{Field::Title, L"Two"}});
    neverAsk();
    const ReferenceEditor& editor = open(id);
    type(Field::Title, "!");
    // No file may grow: on a disk that is full (FullDisk), the library's log keeps room that a small save
    // takes.
    const auto whileFull = [](auto action) {
        // The limit lasts for the action alone, as the object goes out of scope on return; later
        // saves can write again.
        const FileSizeLimit full(0);
        return action();
    };
    // Nothing is asked, so the one alert is the failure to store. The window must stay open, being
    // the one place that still has the text.
    EXPECT_FALSE(whileFull([&] { return editors().closeRefWindow(id); }));
    EXPECT_THAT(alerts.takeTexts(), SizeIs(1));
    // Going on to the next reference would replace the fields, so it too is given up when the save
    // fails, and the editor keeps its record.
    whileFull([] { return run("references.next"); });
    EXPECT_THAT(alerts.takeTexts(), SizeIs(1));
    EXPECT_EQ(editor.refID(), id);

    // With the limit gone the same edits are stored, which shows that the failed attempts didn't
    // lose them.
    EXPECT_TRUE(editors().closeRefWindow(id));
    EXPECT_EQ(TextOf(id, Field::Title), "One!");
}

TEST_F(ReferenceWindow, KeepsEditsThroughRebuiltRowsAndOutsideChanges)
{
    const RecordId id = add({{Field::Title, L"Cells"}, {Field::Year, L"1999"}});
    open(id);
    type(Field::Title, " divide");
    // The new type and then the hidden empty fields change which rows there are, while the title
    // has text that isn't saved.
    chooseType(RefType::Book);
    Common::Preferences::bShowEmptyFields = false;
    // A field that the user hasn't touched takes the value from outside; one that was typed in
    // keeps the user's text, which wins over "Theirs" on saving.
    changeOutside(id, Field::Year, L"2005");
    changeOutside(id, Field::Title, L"Theirs");
    type("!"); // The caret hasn't moved.
    EXPECT_EQ(shown(Field::Year), "2005");

    ASSERT_TRUE(run("file.save"));
    EXPECT_EQ(TextOf(id, Field::Title), "Cells divide!");
    EXPECT_EQ(TextOf(id, Field::Year), "2005");
    EXPECT_EQ(RecordOf(id).GetReferenceType(), RefType::Book);
}

TEST_F(ReferenceWindow, SavesUnderTheLoadedIdAfterTheListWasReordered)
{
    const RecordId a = add({{Field::Title, L"A"}}), b = add({{Field::Title, L"B"}}),
                   c = add({{Field::Title, L"C"}});
    neverAsk();
    const ReferenceEditor& editor = open(a);
    EXPECT_FALSE(stateOf("references.previous").enabled);
    type(Field::Title, " edited");
    // The record being edited moves from the first row to the second. An editor that saved by row
    // would now write its title to another record.
    library->displayRecordList(ListOf({c, a, b}), nullptr);
    ASSERT_TRUE(run("references.next"));

    EXPECT_THAT(TextsOf(*ListOf({a, b, c}), Field::Title), ElementsAre("A edited", "B", "C"));
    // After the reorder, b follows a. The window keeps its field, Title, but has no Undo, which
    // would put text of the one reference into the other, and b is last, so there is no next.
    EXPECT_EQ(editor.refID(), b);
    EXPECT_EQ(library->viewedRecord(), b);
    EXPECT_EQ(table().selectedField(), Field::Title);
    EXPECT_FALSE(stateOf("edit.undo").enabled);
    EXPECT_FALSE(stateOf("references.next").enabled);
    // The reference shown is no longer in the list, so it has no neighbour to go to.
    library->displayRecordList(ListOf({c, a}), nullptr);
    EXPECT_FALSE(stateOf("references.previous").enabled);
}

TEST_F(ReferenceWindow, KeepsAHiddenTypeUnlessTheUserChoosesAnother)
{
    const RecordId id = add({{Field::Title, L"Atlas"}}, RefType::Map);
    const auto types = GetRefTypeService();
    // A name that starts with a dot hides the type from the choice. Saving a reference that has it
    // must not turn it into some type that is offered.
    FailOnError(types->SetTypeName(RefType::Map, ".Map"));
    open(id);
    type(Field::Title, "!");
    EXPECT_TRUE(run("file.save"));
    EXPECT_EQ(RecordOf(id).GetReferenceType(), RefType::Map);
    chooseType(RefType::Generic);
    EXPECT_TRUE(run("file.save"));
    EXPECT_EQ(RecordOf(id).GetReferenceType(), RefType::Generic);
    // The name belongs to the type service and not to this library, so it is put back.
    FailOnError(types->SetTypeName(RefType::Map, "Map"));
}

TEST_F(ReferenceWindow, StoresReadStatusAndRatingAtOnceAndNothingElse)
{
    const RecordId id = add({{Field::Title, L"Stars"}});
    open(id);
    // Opening the reference has marked it as read, which the command below takes back.
    EXPECT_EQ(TextOf(id, Field::ReadStatus), "1");
    EXPECT_TRUE(run("references.markAsUnread"));
    QWidget& stars = table().rowOf(Field::Rating)->view().widget();
    // A star is as wide as the row of stars is high, so 5/2 of the height is the middle of the
    // third. Each star counts 20, which makes 60.
    const QPoint third(stars.height() * 5 / 2, stars.height() / 2);
    QTest::mouseClick(&stars, Qt::LeftButton, {}, third);
    EXPECT_EQ(TextOf(id, Field::ReadStatus), "0");
    EXPECT_EQ(TextOf(id, Field::Rating), "60");
    // Rating and read status went straight to the database, so they leave nothing to save.
    EXPECT_FALSE(stateOf("file.save").enabled);

    type(Field::Title, "?");
    // Clicking the star that ends the rating takes it away, from 60 to 40. The click stores the
    // rating by itself, so the title in the database is still without its "?".
    QTest::mouseClick(&stars, Qt::LeftButton, {}, third);
    EXPECT_EQ(TextOf(id, Field::Title), "Stars");
    EXPECT_TRUE(run("file.save"));
    // Saving the title afterwards must not write back the rating from before the click.
    EXPECT_EQ(TextOf(id, Field::Rating), "40");
}

// While the reference is open in its own window, Quick Edit leaves its fields to the window; the rating,
// stored at once from either, keeps its stars there to see and click.
TEST_F(ReferenceWindow, QuickEditKeepsTheStarsOfAReferenceOpenInItsWindow)
{
    const RecordId id = add({{Field::Title, L"Stars"}});
    open(id);
    ReferenceEditor& pane = quickEdit(id);
    // The pane is read-only here because the window holds the reference, and that is the state in
    // which the stars must still work.
    ASSERT_TRUE(pane.edited().isReadOnly());
    QWidget& stars = pane.table().rowOf(Field::Rating)->view().widget();
    // The corner pixel is taken as the background; a pixel of another colour anywhere means that
    // stars are drawn, even with no rating set.
    const QImage drawn = stars.grab().toImage();
    const QColor blank = drawn.pixelColor(0, 0);
    const bool outlined = [&] {
        for (int x = 0; x < drawn.width(); ++x)
            for (int y = 0; y < drawn.height(); ++y)
                if (drawn.pixelColor(x, y) != blank)
                    return true;
        return false;
    }();
    EXPECT_TRUE(outlined) << "no star is drawn";

    QTest::mouseClick(&stars, Qt::LeftButton, {}, {stars.height() * 5 / 2, stars.height() / 2});
    EXPECT_EQ(TextOf(id, Field::Rating), "60");
    // The click was in the pane, yet the window's copy of the record must follow, or it would go
    // on showing the old rating.
    EXPECT_EQ(
        dynamic_cast<ReferenceEditor&>(*editors().getOpenRefWinCon(id)).edited().field(Field::Rating).text(),
        L"60");
}

// A click past the fifth star gives five whatever was stored, as 90, which shows five; one at the stars' left
// edge gives none.
TEST_F(ReferenceWindow, AClickPastTheStarsMakesARatingWholeAndOneBeforeThemChangesNothing)
{
    // Five stars end at 5 times the height, so 6 is past them. There 100 stays 100, unlike a click
    // on the last lit star itself, which lowers the rating. At 0 a rating of 40 and a missing one
    // both stay as they are.
    const struct {
        const wchar_t* stored;
        int x; // In stars.
        const char* rating;
    } cases[] = {{L"90", 6, "100"}, {L"100", 6, "100"}, {L"40", 0, "40"}, {L"", 0, ""}};
    for (const auto& [stored, x, rating] : cases) {
        const RecordId id = add({{Field::Title, L"Stars"}, {Field::Rating, stored}});
        open(id);
        QWidget& stars = table().rowOf(Field::Rating)->view().widget();
        QTest::mouseClick(&stars, Qt::LeftButton, {}, {stars.height() * x, stars.height() / 2});
        EXPECT_EQ(TextOf(id, Field::Rating), rating) << stored;
        // Each case opens its own record, and the window is closed so that the next starts with a
        // fresh one.
        ASSERT_TRUE(QApplication::activeWindow()->close());
    }
}

// E-mail takes the window's own reference, which the library's list needn't show, as the user edited it, and
// leaves the list's selection as it was; a new reference has nothing to send until it is stored.
TEST_F(ReferenceWindow, EmailsItsOwnReferenceOnceStored)
{
    const RecordId id =
        add({{Field::Author, L"Baker, Ann"}, {Field::Year, L"2001"}, {Field::Title, L"Bees"}});
    const RecordId other = add({{Field::Title, L"Other"}});
    open(id);
    type(Field::Title, " and wasps");
    // The library now shows and selects another reference. If the command took the list's
    // selection, the mail would be about "Other".
    library->displayRecordList(ListOf({other}), ListOf({other}));
    alerts.answer(L"Save");
    // The edits are offered for saving first, so the mail carries "Bees and wasps" as stored.
    ASSERT_TRUE(run("references.email"));
    EXPECT_THAT(launches.takeLaunches(), ElementsAre(testing::AllOf(HasSubstr("Reference: Baker, 2001"),
                                                                    HasSubstr("Bees and wasps"))));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(StartsWith(kSaveQuestion)));
    EXPECT_THAT(IdsOf(*library->GetSelectedRecordList()), ElementsAre(other));

    newReference();
    // The window in front is now the new one, with no record behind it to send.
    EXPECT_FALSE(stateOf("references.email").enabled);
}

// Marking a reference read as it opens, which the user didn't ask for, fails alike for every reference of a
// library that can store nothing: the user is told once, and again only when they ask for a change.
TEST_F(ReferenceWindow, TellsOnceThatOpenedReferencesCannotBeMarkedRead)
{
    const RecordId a = add({{Field::Title, L"A"}}), b = add({{Field::Title, L"B"}});
    add({{Field::Title, L"C"}});
    // The file is moved away while the library is open, so from here on nothing can be stored in
    // it.
    std::filesystem::rename((folder / "Test.qmk").native(), (folder / "Moved.qmk").native());
    // Three references are shown in turn in one window, and b then opens in another. Marking each
    // as read fails, but one alert is all there may be.
    open(a);
    ASSERT_TRUE(run("references.next"));
    ASSERT_TRUE(run("references.next"));
    library->editReferences(ListOf({b}));
    settle();
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"has been moved")));

    // This time the user asks for the change, so its failure is told again although the reason is
    // the same.
    ASSERT_TRUE(run("references.markAsRead", editors().getOpenRefWinCon(b)->recordView()->window()));
    settle();
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"has been moved")));
}

TEST_F(ReferenceWindow, DrawsTheStarsAsTallAsTheLinesOfTheFields)
{
    auto& settings = PreferenceDomain::application();
    const RecordId id = add({{Field::Title, L"Stars"}});
    const struct {
        const char* size;
        int star;
        const char* rating;
    } cases[] = {{"", 4, "80"}, {"27", 2, "40"}};
    // The middle of star n lies at (2n - 1) / 2 times the height: 7/2 for the fourth, 3/2 for the
    // second. The click thus hits the right star only if its width follows the height at both font
    // sizes.
    for (const auto& [size, star, rating] : cases) {
        settings.setValues({{"prefFontsDisplayFont", size[0] ? QApplication::font().family() : QString()},
                            {"prefFontsDisplayFontSize", size}});
        open(id);
        QWidget& stars = table().rowOf(Field::Rating)->view().widget();
        const int line = table().textOf(Field::Title)->fontMetrics().height();
        // The stars are as high as a line of the title's font, but never lower than 16 pixels.
        EXPECT_EQ(stars.height(), std::max(line, 16)) << size;
        QTest::mouseClick(&stars, Qt::LeftButton, {},
                          {stars.height() * (2 * star - 1) / 2, stars.height() / 2});
        EXPECT_EQ(TextOf(id, Field::Rating), rating) << size;
        ASSERT_TRUE(QApplication::activeWindow()->close());
    }
    // These are preferences of the application, not of the library, so they are cleared for the
    // tests that follow.
    settings.setValues({{"prefFontsDisplayFont", QString()}, {"prefFontsDisplayFontSize", QString()}});
}

TEST_F(ReferenceWindow, OpensTenAtMostAndEachOnlyOnce)
{
    for (int count = 0; count < 12; ++count)
        add({{Field::Title, L"One of many"}});
    // The list of 12 is opened twice. The first round stops at ten, and the second must neither
    // open those again nor the two left over. The library's own window makes eleven.
    for (int round = 0; round < 2; ++round)
        library->editReferences(library->currentRecordList());
    const auto windows = AppWindow::openWindows();
    ASSERT_THAT(windows, SizeIs(1 + 10));
    // Windows opened together don't lie exactly on top of each other.
    EXPECT_NE(windows[1]->pos(), windows[2]->pos());
}

// Each window opens a step down and to the right of the last, and wholly on the screen, its frame with it.
TEST_F(ReferenceWindow, EachOpensWithinTheScreen)
{
    for (int count = 0; count < 6; ++count)
        add({{Field::Title, L"One of many"}});
    library->editReferences(library->currentRecordList());
    // The size of the frame round a window is known once it has been shown, so the pending events
    // are handled first.
    QApplication::processEvents();
    const auto windows = AppWindow::openWindows();
    ASSERT_THAT(windows, SizeIs(1 + 6));
    for (const AppWindow* window : windows) {
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(window->screen()->availableGeometry().contains(frame))
            << window->windowTitle().toStdString() << " at " << frame.x() << "," << frame.y();
    }
}

TEST_F(ReferenceWindow, OpensAsLargeAsTheLastOneWas)
{
    const RecordId id = add({{Field::Title, L"Sized"}});
    // The size is kept as the window closes and given to the next one to open, here for the same
    // reference.
    open(id).table().window()->resize(640, 410);
    ASSERT_TRUE(editors().closeRefWindow(id));
    EXPECT_EQ(open(id).table().window()->size(), QSize(640, 410));
}

// The next window of the library shows what the last one to close showed, the reference or its PDF; a new
// reference shows its fields.
TEST_F(ReferenceWindow, OpensOnThePdfOrTheReferenceAsTheLastOneClosed)
{
    const RecordId first = add({{Field::Title, L"Read"}}), second = add({{Field::Title, L"Next"}});
    // Looked up at every call, because table() is that of the active window, which changes through
    // the test. Tab 0 holds the reference and tab 1 its PDF.
    const auto tabs = [] { return table().window()->findChild<QTabWidget*>(); };
    open(first);
    ASSERT_TRUE(tabs());
    EXPECT_EQ(tabs()->currentIndex(), 0);
    tabs()->setCurrentIndex(1);
    ASSERT_TRUE(editors().closeRefWindow(first));
    open(second);
    EXPECT_EQ(tabs()->currentIndex(), 1);
    // The window closed last showed the PDF, but a new reference has none and starts on its
    // fields.
    newReference();
    EXPECT_EQ(tabs()->currentIndex(), 0);
    // The empty id stands for the new reference, which has none yet. It closes first, on its
    // fields; the second closes after it, on the PDF, and so decides how the next window opens.
    ASSERT_TRUE(editors().closeRefWindow({}));
    ASSERT_TRUE(editors().closeRefWindow(second));
    open(first);
    EXPECT_EQ(tabs()->currentIndex(), 1);
}

// The type above the fields is on the reference's tab; on the PDF's, the toolbar offers it.
TEST_F(ReferenceWindow, TheTypeCanBeChangedWithThePdfInFront)
{
    const RecordId id = add({{Field::Title, L"Read"}});
    open(id);
    QWidget& window = *table().window();
    // The window has more than one combo box, one of them above the fields, so the toolbar's is
    // found by its accessible name.
    auto* toolbarType = [&] {
        const auto popups = window.findChildren<QComboBox*>();
        return *std::ranges::find(popups, QString("Reference Type"), &QWidget::accessibleName);
    }();
    const auto offered = [&] {
        settle(); // The toolbar lays its items out later.
        return toolbarType->isVisibleTo(&window);
    };
    EXPECT_FALSE(offered());
    window.findChild<QTabWidget*>()->setCurrentIndex(1);
    ASSERT_TRUE(offered());
    EXPECT_EQ(SelectedRefType(*toolbarType), RefType::JournalArticle);
    SelectRefType(*toolbarType, RefType::Book);
    // Qt sends this signal when a user picks an entry, not when code sets the index, so the test
    // sends it to complete the gesture.
    emit toolbarType->activated(toolbarType->currentIndex());
    window.findChild<QTabWidget*>()->setCurrentIndex(0);
    EXPECT_FALSE(offered());
    // The other pop-up, above the fields, must follow the choice made in the toolbar, and the save
    // below store it.
    EXPECT_EQ(SelectedRefType(*table().parentWidget()->findChild<QComboBox*>()), RefType::Book);
    ASSERT_TRUE(run("file.save"));
    EXPECT_EQ(RecordOf(id).GetReferenceType(), RefType::Book);
}

// What the spell check finds, a figure attached and terms put in show in the fields, which come in front of
// the PDF for them, where the panel showed a word of the fields behind it, and changed it there unseen.
TEST_F(ReferenceWindow, TheFieldsComeInFrontOfThePdfToShowWhatIsDoneInThem)
{
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save((folder / "plot.png").qstring()));
    const ReferenceEditor& editor = open(add({{Field::Title, L"A mistaek, a wrod"}}));
    QWidget& window = *editor.table().window();
    auto& tabs = *window.findChild<QTabWidget*>();
    const auto word = [&] { return editor.table().textOf(Field::Title)->textCursor().selectedText(); };
    SpellingPanel& panel = SpellingPanel::shared();

    tabs.setCurrentIndex(1);
    // The check starts with the PDF in front. The tab must change, the word be selected and the
    // title have the focus, so that the user sees what a correction would alter.
    ASSERT_TRUE(run("tools.spellCheck", &window));
    EXPECT_EQ(tabs.currentIndex(), 0);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(word(), "mistaek");
    EXPECT_TRUE(editor.table().textOf(Field::Title)->hasFocus());
    tabs.setCurrentIndex(1);
    // Sends what the panel's button would send, with the PDF in front again.
    emit panel.findNextRequested();
    EXPECT_EQ(tabs.currentIndex(), 0);
    EXPECT_EQ(word(), "wrod");
    panel.close();

    tabs.setCurrentIndex(1);
    // Set up before the command runs, since the dialog is modal and the command doesn't return
    // until it is closed.
    inDialog([&](QDialog& dialog) {
        dialog.findChild<QLineEdit*>()->setText((folder / "plot.png").qstring());
        dialog.accept();
    });
    ASSERT_TRUE(run("references.attachFigure", &window));
    activate(&window);
    EXPECT_EQ(tabs.currentIndex(), 0);
    EXPECT_EQ(editor.table().selectedField(), Field::Figure);

    // As the term lists put a term into the field that had the keyboard.
    editor.table().selectRowUsingFieldID(Field::Title, 0, 1);
    tabs.setCurrentIndex(1);
    // The "A" at the start of the title was selected, so it is replaced, and the text put in is
    // selected in turn.
    editor.table().ReplaceSelectionWithText("The");
    EXPECT_EQ(tabs.currentIndex(), 0);
    EXPECT_EQ(word(), "The");
}

// The spelling panel goes on in the reference window in front, where it went on in the one whose check began.
TEST_F(ReferenceWindow, SpellingPanelChecksTheReferenceInFront)
{
    const ReferenceEditor& first = open(add({{Field::Title, L"A mistaek"}}));
    const ReferenceEditor& second = open(add({{Field::Title, L"Another wrod, enuf"}}));
    const auto word = [](const ReferenceEditor& editor) {
        return editor.table().textOf(editor.table().selectedField())->textCursor().selectedText();
    };
    activate(first.table().window());
    ASSERT_TRUE(run("tools.spellCheck", first.table().window()));
    EXPECT_EQ(word(first), "mistaek");
    activate(second.table().window());
    // The check began in the first window, but the second is in front, so the word found is there
    // and the first keeps its selection.
    emit SpellingPanel::shared().findNextRequested();
    EXPECT_EQ(word(second), "wrod");
    EXPECT_EQ(word(first), "mistaek");

    // The panel, clicked, goes on with the window behind it; another window of ours in front ends that.
    activate(&SpellingPanel::shared());
    // The panel itself is now the active window, which must not count as leaving the second
    // reference: the search goes on from "wrod" to "enuf".
    emit SpellingPanel::shared().findNextRequested();
    EXPECT_EQ(word(second), "enuf");
    activate(library->window());
    // The library's window ends the link to the reference. A request from the panel then moves no
    // selection and brings no alert, and activating the reference window sets the link up again.
    EXPECT_EQ(QMRefsSpellChecker::getInstance().spellTarget(), nullptr);
    emit SpellingPanel::shared().findNextRequested();
    EXPECT_EQ(word(second), "enuf");
    EXPECT_TRUE(alerts.takeTexts().empty());
    activate(second.table().window());
    EXPECT_NE(QMRefsSpellChecker::getInstance().spellTarget(), nullptr);
    SpellingPanel::shared().close();
}

// The status line shows its dates whole at a large font too, where it was cut short at its bottom.
TEST_F(ReferenceWindow, ShowsTheDatesWholeAtEveryFont)
{
    // 0 stands for the font as it is. The larger one is held by an object that lives for one round
    // of the loop.
    for (const int pixels : {0, 22}) {
        std::optional<ApplicationFont> font;
        if (pixels)
            font.emplace(pixels);
        const RecordId id = add({{Field::Title, L"Dated"}});
        auto& window = *static_cast<QMainWindow*>(open(id).table().window());
        QApplication::processEvents();
        const auto* dates = window.statusBar()->findChild<QLabel*>();
        ASSERT_NE(dates, nullptr);
        ASSERT_FALSE(dates->text().isEmpty());
        // A label cut short is smaller than its own size hint, so both directions are compared.
        // The window must still fit the screen at the larger font.
        EXPECT_GE(dates->width(), dates->sizeHint().width()) << pixels;
        EXPECT_GE(dates->height(), dates->sizeHint().height()) << pixels;
        EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry())) << pixels;
        ASSERT_TRUE(editors().closeRefWindow(id));
    }
}

// Narrowed as far as it goes, the window shows the dates one under the other, where the line was cut off, and
// on one line again once it is wide enough.
TEST_F(ReferenceWindow, ShowsTheDatesWholeWhenNarrowed)
{
    const RecordId id = add({{Field::Title, L"Dated"}});
    auto& window = *static_cast<QMainWindow*>(open(id).table().window());
    QApplication::processEvents();
    const auto* dates = window.statusBar()->findChild<QLabel*>();
    ASSERT_NE(dates, nullptr);
    const QSize wide = window.size();
    // Goes through the lines one by one, since the text may be on one line or several, and asks
    // that the widest still fits inside the label.
    const auto whole = [&] {
        for (const QString& line : dates->text().split('\n'))
            if (dates->fontMetrics().horizontalAdvance(line) > dates->contentsRect().width())
                return false;
        return true;
    };
    // Just the width shrinks, as far as the window allows, so the second line of dates can't come
    // from a change in height.
    window.resize(window.minimumSizeHint().width(), wide.height());
    QApplication::processEvents();
    EXPECT_TRUE(dates->text().contains('\n')) << dates->text().toStdString();
    EXPECT_TRUE(whole()) << dates->text().toStdString() << " in " << dates->width();
    window.resize(wide);
    QApplication::processEvents();
    EXPECT_FALSE(dates->text().contains('\n'));
    EXPECT_TRUE(whole());
    ASSERT_TRUE(editors().closeRefWindow(id));
}

// Edits that can't be stored, as in a reference deleted meanwhile, stop what asked to save them until the
// user gives them up.
TEST_F(ReferenceWindow, KeepsEditsThatCannotBeStoredUntilTheUserGivesThemUp)
{
    const RecordId id = add({{Field::Title, L"Doomed"}});
    const ReferenceEditor& editor = open(id);
    type(Field::Title, "?");
    // The record is deleted under the open editor. That makes it read-only, as there is nothing
    // left to save to, but the typed "?" stays in view.
    FailOnError(library->getDatabase()->DeleteRecords(*ListOf({id}), nullptr));
    EXPECT_TRUE(editor.isReadOnly());
    EXPECT_EQ(shown(Field::Title), "Doomed?");
    alerts.answer(L"Cancel");
    EXPECT_FALSE(editors().closeRefWindow(id));
    // Closing the library is stopped in the same way as closing the window, for the text would be
    // lost with either.
    alerts.answer(L"Cancel");
    EXPECT_FALSE(documents().closeDocument(*library));
    EXPECT_EQ(shown(Field::Title), "Doomed?");

    // Giving up the edits is the way out. All three questions said that the reference had been
    // deleted, instead of the usual one about saving.
    alerts.answer(L"Don't Save");
    EXPECT_TRUE(editors().closeRefWindow(id));
    EXPECT_THAT(alerts.takeTexts(), testing::AllOf(SizeIs(3), testing::Each(HasSubstr(L"has been deleted"))));
}

// The rating prints as its stars, not as the number that its field holds.
TEST_F(ReferenceWindow, PrintsItsRowsUnderTheirTitles)
{
    Common::Preferences::bShowEmptyFields = false;
    const struct {
        bool showsRating;
        const wchar_t* rating;
        const char* printed;
    } cases[] = {
        {false, L"60", ""},
        {true, L"60", "Rating\n3 of 5 stars\n\n"},
        {true, L"", "Rating\n\n\n"},
    };
    for (const auto& [showsRating, rating, printed] : cases) {
        Common::Preferences::bShowRatingInReferenceViews = showsRating;
        const RecordId id =
            add({{Field::Author, L"Li, Bo\rWu, An"}, {Field::Title, L"Tides"}, {Field::Rating, rating}});
        const ReferenceEditor& editor = open(id);
        QTextDocument pages;
        // The printed text is made from the editor's record and the rows of its table, so the
        // preferences set above decide which fields are in it.
        WritePrintedReference(pages, editor.edited(), editor.table());
        EXPECT_EQ(pages.toPlainText().toStdString(), std::string("Reference Type\nJournal Article\n\n") +
                                                         printed + "Author\nLi, Bo\nWu, An\n\nTitle\nTides");
        ASSERT_TRUE(editors().closeRefWindow(id));
    }
}

// As a user types, the states of the commands follow each key: that takes in no typing, which Undo would then
// take back a key at a time.
TEST_F(ReferenceWindow, UndoTakesBackWhatWasTypedInOneStep)
{
    // Two records, because the first is still open in its window when Quick Edit has its turn and
    // would be read-only there.
    const RecordId id = add({{Field::Title, L"Tides"}}), other = add({{Field::Title, L"Waves"}});
    for (const bool inWindow : {true, false}) {
        const RecordId record = inWindow ? id : other;
        if (inWindow)
            open(record);
        else
            quickEdit(record);
        type(Field::Title, " ");
        for (const QString key : {"o", "f", "f"}) {
            // Lets the states of the commands be worked out between two keys, as they would be at
            // a user's pace; " off" must still go away in a single Undo.
            settle();
            type(key);
        }
        settle();
        ASSERT_TRUE(run("edit.undo"));
        EXPECT_EQ(shown(Field::Title), inWindow ? "Tides" : "Waves");
    }
}

class QuickEdit : public EditorTest {};

// Both ways of leaving a reference with edits: Save stores "Alpha saved" before b is shown, and
// Don't Save leaves b as "Beta". Coming back to a shows the stored text with nothing to save.
TEST_F(QuickEdit, OffersToSaveWhenTheSelectionMoves)
{
    const RecordId a = add({{Field::Title, L"Alpha"}}), b = add({{Field::Title, L"Beta"}});
    quickEdit(a);
    type(Field::Title, " saved");
    alerts.answer(L"Save");
    select(b);
    EXPECT_EQ(shown(Field::Title), "Beta");
    type(Field::Title, " dropped");
    alerts.answer(L"Don't Save");
    select(a);

    EXPECT_THAT(alerts.takeTexts(), ElementsAre(StartsWith(kSaveQuestion), StartsWith(kSaveQuestion)));
    EXPECT_THAT(TextsOf(*ListOf({a, b}), Field::Title), ElementsAre("Alpha saved", "Beta"));
    EXPECT_EQ(shown(Field::Title), "Alpha saved");
    EXPECT_FALSE(stateOf("file.save").enabled);
}

// Don't Save keeps the texts until another reference is shown, and what can't be stored then isn't asked
// about again, as the selection moves on from the reference that the user moved to the Trash.
TEST_F(QuickEdit, AsksOnceAboutEditsOfAReferenceMovedToTheTrash)
{
    const RecordId a = add({{Field::Title, L"Alpha"}}), b = add({{Field::Title, L"Beta"}});
    quickEdit(a);
    type(Field::Title, "?");
    alerts.answer(L"Don't Save");
    // Deleting asks about the typed "?" first. The selection then moves on to b, and the question
    // must not come a second time for the reference now in the Trash.
    EXPECT_TRUE(run("references.delete", library->window()));
    settle();
    EXPECT_EQ(library->viewedRecord(), b);
    EXPECT_EQ(shown(Field::Title), "Beta");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(StartsWith(kSaveQuestion)));
}

TEST_F(QuickEdit, HasNothingToSaveOnceEveryFieldIsBackAsStored)
{
    const RecordId a = add({{Field::Title, L"Alpha"}}), b = add({{Field::Title, L"Beta"}});
    // Typing is taken in as the record is read, so Save can stay on until then.
    const std::pair<std::function<void(ReferenceEditor&)>, bool> takeBack[] = {
        {[](ReferenceEditor&) { ASSERT_TRUE(run("edit.undo")); }, true},
        {[](ReferenceEditor& editor) {
             // Reading the record takes the typing into it, so the Undo that follows has to be
             // taken in as a change of its own.
             editor.edited().record();
             ASSERT_TRUE(run("edit.undo"));
         },
         false},
        {[](ReferenceEditor&) {
             // Three characters were typed, so three Backspaces restore the text without the help
             // of Undo.
             for (int i = 0; i < 3; ++i)
                 press(Qt::Key_Backspace);
         },
         false},
    };
    for (const auto& [back, atOnce] : takeBack) {
        ReferenceEditor& editor = quickEdit(a);
        type(Field::Title, " xy");
        back(editor);
        EXPECT_EQ(shown(Field::Title), "Alpha");
        if (atOnce)
            EXPECT_FALSE(stateOf("file.save").enabled);
        // Moving on is the real check: even where Save was still on, no question may come, as the
        // record is compared with what is stored.
        select(b);
        EXPECT_EQ(shown(Field::Title), "Beta");
    }
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
    EXPECT_THAT(TextsOf(*ListOf({a, b}), Field::Title), ElementsAre("Alpha", "Beta"));
}

TEST_F(QuickEdit, SavingChangesOneRowOfTheListAndThePreview)
{
    add({{Field::Title, L"Alpha"}});
    quickEdit(add({{Field::Title, L"Beta"}}));
    const QAbstractItemModel& list = *library->window()->findChild<QTableView*>()->model();
    // The spies start after the record is shown and before the typing, so they count what the save
    // does to the list and nothing else.
    const QSignalSpy resets(&list, &QAbstractItemModel::modelReset),
        changes(&list, &QAbstractItemModel::dataChanged);
    type(Field::Title, " blocker");
    ASSERT_TRUE(run("file.save"));
    settle();

    EXPECT_THAT(resets, testing::IsEmpty());
    ASSERT_THAT(changes, SizeIs(1));
    // The signal carries the first and the last cell changed, and both must be in one row: a reset
    // or a wider change would cost the list more work than one save needs.
    EXPECT_EQ(changes[0][0].toModelIndex().row(), changes[0][1].toModelIndex().row());
    EXPECT_THAT(library->window()->findChild<QTextBrowser*>()->toPlainText().toStdString(),
                HasSubstr("blocker"));
}

TEST_F(QuickEdit, StaysOnItsRecordUntilItsEditsCanBeStored)
{
    const RecordId a = add({{Field::Title, L"Alpha"}}), b = add({{Field::Title, L"Beta"}});
    quickEdit(a);
    type(Field::Title, "!");
    alerts.answer(L"Save");
    {
        // The list selects b but the save fails, so there are two alerts, the question and the
        // failure, and the pane stays on a.
        const FileSizeLimit full(0);
        select(b);
    }
    EXPECT_THAT(alerts.takeTexts(), SizeIs(2));
    EXPECT_EQ(shown(Field::Title), "Alpha!");

    // The pane still shows a, so changes to it from outside must still reach the fields not typed
    // in.
    changeOutside(a, Field::Year, L"2020");
    EXPECT_EQ(shown(Field::Year), "2020");
    // Once the save succeeds nothing holds the pane back, and it goes on to b, which the list had
    // selected all along.
    EXPECT_TRUE(run("file.save"));
    settle();
    EXPECT_THAT(TextsOf(*ListOf({a, b}), Field::Title), ElementsAre("Alpha!", "Beta"));
    EXPECT_EQ(shown(Field::Title), "Beta");
}

// As a sync may move the reference to the Trash while the user edits it, and the list then selects another.
TEST_F(QuickEdit, StaysOnEditsThatCannotBeStoredUntilTheUserGivesThemUp)
{
    const RecordId a = add({{Field::Title, L"Alpha"}}), b = add({{Field::Title, L"Beta"}});
    quickEdit(a);
    type(Field::Title, "!");
    alerts.answer(L"Cancel");
    CBasePtr<OVServices::IRecordList> trashed;
    // The move to the Trash makes the list select b, and that brings up the question. Cancel
    // leaves the two apart: the list is on b and the pane on the edits of a.
    FailOnError(library->getDatabase()->MoveToTrash(*ListOf({a}), nullptr, trashed));
    settle();
    EXPECT_EQ(library->viewedRecord(), b);
    EXPECT_EQ(shown(Field::Title), "Alpha!");
    alerts.answer(L"Cancel");
    // The command would delete b, the one selected, but must first deal with the edits in the
    // pane. Cancel stops it, and the count of 1 is b, still there.
    EXPECT_TRUE(run("references.delete", library->window()));
    EXPECT_EQ(library->getDatabase()->GetRecordCount(), 1);
    EXPECT_EQ(shown(Field::Title), "Alpha!");

    alerts.answer(L"Don't Save");
    // b is already selected, so selecting nothing first makes it a change that the pane will
    // follow.
    select({});
    select(b);
    EXPECT_EQ(shown(Field::Title), "Beta");
    EXPECT_THAT(alerts.takeTexts(), testing::AllOf(SizeIs(3), testing::Each(HasSubstr(L"in the Trash"))));
}

// The field that had the keyboard last keeps its mark while the keyboard is elsewhere, as in the list, but no
// field of the next reference has it, unless the keyboard is still in the fields.
TEST_F(QuickEdit, MarksTheFieldThatHadTheKeyboardInItsReferenceOnly)
{
    const RecordId a = add({{Field::Title, L"Alpha"}}), b = add({{Field::Title, L"Beta"}});
    quickEdit(a);
    type(Field::Title, "!");
    // The keyboard goes to the list, as when a user clicks there; the title keeps its mark as long
    // as its reference is shown.
    library->window()->findChild<QTableView*>()->setFocus();
    EXPECT_EQ(table().selectedField(), Field::Title);
    alerts.answer(L"Save");
    select(b);
    EXPECT_EQ(table().selectedField(), Field::None);

    // Now the keyboard is in the fields, so moving to another reference keeps the same field
    // selected and the user can go on in it.
    table().selectRow(Field::Year);
    select(a);
    EXPECT_EQ(table().selectedField(), Field::Year);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(StartsWith(kSaveQuestion)));
}

TEST_F(QuickEdit, IsReadOnlyWhileItsRecordHasAWindow)
{
    const RecordId id = add({{Field::Title, L"Shared"}});
    const ReferenceEditor& pane = quickEdit(id);
    type(Field::Title, " here");
    // Opening the window hands the reference over to it, so the pane's edits have to be settled
    // first, here by saving them.
    alerts.answer(L"Save");
    open(id);
    EXPECT_THAT(alerts.takeTexts(), SizeIs(1));
    EXPECT_TRUE(pane.table().textOf(Field::Title)->isReadOnly());

    // The window is the active one and takes the typing. The pane, though read-only, must show the
    // text as soon as the window has stored it.
    type(Field::Title, " and there");
    ASSERT_TRUE(run("file.save"));
    EXPECT_EQ(pane.table().textOf(Field::Title)->toPlainText(), "Shared here and there");
    ASSERT_TRUE(editors().closeRefWindow(id));
    EXPECT_FALSE(pane.table().textOf(Field::Title)->isReadOnly());
}

TEST_F(QuickEdit, LoadsNothingWhileItIsHidden)
{
    const RecordId a = add({{Field::Title, L"Alpha"}}), b = add({{Field::Title, L"Beta"}});
    const ReferenceEditor& pane = quickEdit(a);
    pane.table().parentWidget()->hide();
    select(b);
    // With the pane hidden the selection moves on, but the editor holds no reference until it is
    // shown again, and then it loads the one selected by that time.
    EXPECT_FALSE(pane.refID());
    pane.table().parentWidget()->show();
    EXPECT_EQ(shown(Field::Title), "Beta");
}

// However narrow the pane, its list of types shows their names whole, in the programs' style, which lists
// them below the pop-up.
TEST_F(QuickEdit, ListsTheTypesUncut)
{
    const ReferenceEditor& pane = quickEdit(add({{Field::Title, L"Alpha"}}));
    auto* types = pane.table().parentWidget()->findChild<QComboBox*>();
    QuillmarkStyle style;
    // The style is set on this box alone, because the pop-up's width depends on how a style places
    // the list. A widget doesn't own its style, so it is unset below, before the local one goes.
    types->setStyle(&style);
    types->showPopup();
    const QAbstractItemView& list = *types->view();
    EXPECT_GE(list.viewport()->width(), list.sizeHintForColumn(0));
    types->hidePopup();
    types->setStyle(nullptr);
}

TEST_F(QuickEdit, ShowsNoReferenceTypeWithoutAReference)
{
    const ReferenceEditor& pane = quickEdit(add({{Field::Title, L"Alpha"}}));
    const auto* types = pane.table().parentWidget()->findChild<QComboBox*>();
    ASSERT_TRUE(types);
    EXPECT_EQ(types->currentText(), "Journal Article");
    // With no reference selected the box must be blank instead of keeping the type of the last
    // one.
    library->selectRecords(*ListOf({}));
    settle();
    EXPECT_EQ(types->currentText(), "");
}

// Tab goes down the fields and on, past the last, to the groups, the search field and the list, so that the
// keyboard goes round the whole window; Shift+Tab from the first field goes back to the reference type.
TEST_F(QuickEdit, TabLeavesTheFieldsForTheRestOfTheWindow)
{
    Common::Preferences::bShowEmptyFields = false;
    const ReferenceEditor& pane =
        quickEdit(add({{Field::Author, L"Li"}, {Field::Year, L"2001"}, {Field::Notes, L"Last"}}));
    QWidget& list = *library->window()->findChild<QTableView*>();
    list.setFocus(Qt::TabFocusReason);
    QStringList round;
    // Goes round until the keyboard is back at the list; the limit of 30 ends the loop if it never
    // gets there. The last six stops are compared, since what comes between the list and the
    // fields isn't the matter here.
    do {
        press(Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        round << (pane.table().isAncestorOf(focus) ? selectedText() : focus->metaObject()->className());
    } while (QApplication::focusWidget() != &list && round.size() < 30);
    EXPECT_THAT(round.mid(round.size() - 6),
                ElementsAre("Li", "2001", "Last", "QTreeView", "QuickSearchField", "QMLibraryView"))
        << round.join(", ").toStdString();

    pane.table().selectRow(Field::Author);
    // The reference type is two stops before the first field, hence two presses.
    press(Qt::Key_Backtab);
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), pane.table().parentWidget()->findChild<QComboBox*>());
}

TEST_F(QuickEdit, FollowsTheSelectionThroughASpellCheckOfTheList)
{
    const RecordId a = add({{Field::Title, L"A mistaek"}}), b = add({{Field::Title, L"Another mistaek"}});
    const ReferenceEditor& pane = quickEdit(a);
    const auto& types = *pane.table().parentWidget()->findChild<QComboBox*>();
    // Once with a reference selected and once with none, as the check goes through references that
    // the pane would otherwise not show and must leave it as the selection has it.
    for (const std::vector<RecordId>& selection : {std::vector{b}, std::vector<RecordId>{}}) {
        library->selectRecords(*ListOf(selection));
        settle();
        ASSERT_TRUE(run("tools.spellCheck", library->window()));
        // Asks for the next word until the check is complete and the panel closes itself.
        while (SpellingPanel::shared().isVisible())
            emit SpellingPanel::shared().findNextRequested();
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"The spell check is complete."));
        settle();
        EXPECT_EQ(pane.refID(), library->viewedRecord());
        EXPECT_EQ(pane.table().isVisible(), bool(library->viewedRecord()));
        EXPECT_EQ(types.currentText().isEmpty(), !library->viewedRecord());
        // With no reference shown there may be no title row at all; if there is one, the check
        // must not have left it read-only.
        EXPECT_FALSE(pane.table().textOf(Field::Title) && pane.table().textOf(Field::Title)->isReadOnly());
    }
}

TEST_F(QuickEdit, MarksSearchTermsUntilTheFieldIsEdited)
{
    quickEdit(add({{Field::Title, L"Cell walls"}, {Field::Notes, L"A cell"}}));
    const auto marks = [](Field field) { return table().textOf(field)->extraSelections().size(); };
    // The search is limited to the title, so "cell" in the notes has no mark. The marks aren't
    // part of the text, so there is nothing to save.
    editors().enableSearchHighlight({"cell"}, Field::Title);
    EXPECT_EQ(marks(Field::Title), 1);
    EXPECT_EQ(marks(Field::Notes), 0);
    EXPECT_FALSE(stateOf("file.save").enabled);
    // An edit takes the marks away, since the text they were found in has changed; after the save
    // they are looked for again and come back.
    type(Field::Title, "!");
    EXPECT_EQ(marks(Field::Title), 0);
    EXPECT_TRUE(run("file.save"));
    EXPECT_EQ(marks(Field::Title), 1);
}

// The new reference takes its id as its window saves it on closing, and the list selects it meanwhile.
TEST_F(ReferenceWindow, LeavesQuickEditWritableOnceItCloses)
{
    const ReferenceEditor& pane = quickEdit(add({{Field::Title, L"First"}}));
    newReference();
    type(Field::Title, "Second");
    alerts.answer(L"Save");
    ASSERT_TRUE(QApplication::activeWindow()->close());
    settle();
    const RecordId id = library->viewedRecord();
    // The pane follows the list to the new record. It must not go on taking it for one that is
    // open in a window, or its fields would stay read-only.
    EXPECT_EQ(pane.refID(), id);
    EXPECT_EQ(pane.table().textOf(Field::Title)->toPlainText(), "Second");
    EXPECT_FALSE(pane.table().textOf(Field::Title)->isReadOnly());

    open(id);
    EXPECT_TRUE(pane.table().textOf(Field::Title)->isReadOnly());
    type(Field::Title, " draft");
    // The other way to close, giving up the edits, must free the pane just as well.
    alerts.answer(L"Don't Save");
    ASSERT_TRUE(editors().closeRefWindow(id));
    EXPECT_FALSE(pane.table().textOf(Field::Title)->isReadOnly());
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(StartsWith(kSaveQuestion), StartsWith(kSaveQuestion)));
}
