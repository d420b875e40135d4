/*
 * Runs the command tools.changeAndMoveFields as a user would, from its dialog through its question
 * to the summary, and then checks the stored records. Most tests start from a library of three
 * references whose ids the fixture keeps. A test first leaves a handler with OnNextDialog and,
 * where the change should go ahead, an answer to the question; only then does it call run, within
 * which the dialog and the alerts come and go. The handlers find widgets by object name, so those
 * names must match the dialog's. Rules about enabled buttons are checked inside the handlers,
 * results after run.
 */
#include "ToolsTest.h"

#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/tools/fields/StyledTextEntry.h"
#include "foundation/search/SearchSpec.h"
#include "support/ApplicationFont.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <set>

namespace {

class ChangeFields : public ApplicationTest {
protected:
    // The three references differ in what they leave empty: the second has no notes and the third
    // no keywords. The counts of changes and the joining of texts expected below rest on that, so
    // a change to these rows changes the tests' numbers.
    ILibraryWindow& open()
    {
        ILibraryWindow& library = launchWithLibrary();
        // Only the first row names std::tuple. It fixes the element type of the list, and the bare
        // braces after it are converted to that type.
        for (const auto& [title, notes, keywords] :
             {std::tuple{L"Cell death", L"Times Cited: 5", L"apoptosis"},
              {L"Gene drift", L"", L"genetics"},
              {L"Cell cycle", L"See also", L""}})
            ids.push_back(StoreXML(
                *library.getDatabase(), {},
                MakeRecord({{Field::Title, title}, {Field::Notes, notes}, {Field::Keywords, keywords}}),
                false));
        return library;
    }

    // Takes the button by its standard role in the button box, so it is found whatever caption the
    // platform gives it.
    QPushButton* okOf(QDialog& dialog) const
    {
        return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    }

    // Needs an open library, since the front document is dereferenced here. It is asked for at
    // each call, not kept.
    QWidget* window() const { return documents().frontDocument()->window(); }

    // In the order stored: 0 is "Cell death", 1 is "Gene drift", 2 is "Cell cycle". Empty until
    // open() has run.
    std::vector<RecordId> ids;
};

} // namespace

TEST_F(ChangeFields, InsertsStyledTextInTheShownReferencesOnly)
{
    ILibraryWindow& library = open();
    // Two references are shown and only the second is selected. The change has to follow what is
    // shown, not the selection, and the third reference is the witness that hidden ones are left
    // alone.
    library.displayRecordList(ListOfIds({ids[0], ids[1]}), ListOfIds({ids[1]}));

    // The handler must be in place before run, because the dialog opens and closes inside that
    // call.
    OnNextDialog([this](QDialog& dialog) {
        EXPECT_FALSE(okOf(dialog)->isEnabled());
        ChooseItem(*dialog.findChild<QComboBox*>("changeField"), "Title");
        EXPECT_FALSE(okOf(dialog)->isEnabled()) << "no text to insert yet";
        // The prompt is an item of the list only while no field is chosen; findText gives -1 once
        // it has gone.
        EXPECT_EQ(dialog.findChild<QComboBox*>("changeField")->findText("Select a field..."), -1);
        dialog.findChild<QCheckBox*>("spaceBefore")->setChecked(true);
        auto& entry = *dialog.findChild<StyledTextEntry*>();
        // Italic is switched on before the text goes in, so that it applies to what is inserted
        // next.
        entry.findChild<QToolButton*>("italic")->click();
        entry.textView().insertPlainText("in vivo");
        EXPECT_TRUE(okOf(dialog)->isEnabled());
        okOf(dialog)->click();
    });
    // One answer for two alerts: it confirms the question, and the summary needs none. Without it
    // the question counts as declined and nothing is changed.
    alerts.answer(L"OK");
    ASSERT_TRUE(run("tools.changeAndMoveFields", window()));

    const auto texts = alerts.takeTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_THAT(texts[0],
                HasSubstr(L"Insert “in vivo” after the text of the Title field in the 2 references"));
    EXPECT_EQ(texts[1], L"2 changes made in 2 references.");
    // The added space is plain and belongs to neither text: "Cell death" + " " + italic "in vivo".
    // Comparing styled strings catches an italic space, which a comparison of plain text would
    // miss.
    EXPECT_EQ(RecordOf(ids[0]).GetField(Field::Title),
              CStyledString(L"Cell death ") + CStyledString(L"in vivo", {.face = Face::Italic}));
    EXPECT_EQ(TextOf(ids[1], Field::Title), "Gene drift in vivo");
    EXPECT_EQ(TextOf(ids[2], Field::Title), "Cell cycle");
    EXPECT_EQ(library.shownCount(), 2);
    ASSERT_EQ(library.selectedCount(), 1) << "the selection stays";
    EXPECT_EQ(library.GetSelectedRecordList()->GetRecordID(0), ids[1]);
}

// All References shown again after a change is all references still: its status line is the library's, and
// the references added afterwards join it.
TEST_F(ChangeFields, AllReferencesStayAllReferences)
{
    ILibraryWindow& library = open();
    // The stored references reach the list through the event loop, so the status is read only
    // after all three are shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.shownCount() == 3; }));
    const auto* groups = library.providers().find<ILibraryGroups>();
    // A copy taken before the change, to compare with the line shown after it.
    const std::wstring status = groups->GetStatusMessage();
    OnNextDialog([this](QDialog& dialog) {
        ChooseItem(*dialog.findChild<QComboBox*>("changeField"), "Title");
        dialog.findChild<StyledTextEntry*>()->textView().insertPlainText("in vivo");
        okOf(dialog)->click();
    });
    alerts.answer(L"OK");
    ASSERT_TRUE(run("tools.changeAndMoveFields", window()));
    EXPECT_EQ(alerts.takeTexts().size(), 2u);
    EXPECT_TRUE(library.showingAllReferences());
    EXPECT_EQ(groups->GetStatusMessage(), status);

    // Stored after the command is over: a list that had become a fixed set of three records would
    // stay at 3 and the wait below would time out.
    StoreXML(*library.getDatabase(), {}, MakeRecord({{Field::Title, L"Cell wall"}}), false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return library.shownCount() == 4; })) << "the new reference is shown";
}

TEST_F(ChangeFields, ASmartGroupShowsWhatIsLeftOfIt)
{
    ILibraryWindow& library = open();
    // Matches "Cell death" and "Cell cycle" but not "Gene drift", which gives the 2 awaited below.
    // Case doesn't matter to the match.
    const Common::SearchSpec titleHasCell = {
        .terms = {{Common::SearchOp::And, Field::Title, L"Title", Common::SearchOp::Contains, L"cell"}}};
    library.providers().find<ILibraryGroups>()->postSmartGroup(L"Cells", titleHasCell);
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.shownCount() == 2; }));
    // The user says OK, and reads the summary while the group is worked out again.
    const ScopedAlertPresenter user([&](const Alert& alert) {
        // Only the summary has these words, so the question is answered at once. The wait runs the
        // event loop while the summary is still up, which is when the group has to empty.
        if (alert.text.find(L"changes made") != std::wstring::npos)
            EXPECT_TRUE(QTest::qWaitFor([&] { return library.shownCount() == 0; }));
        return AlertAnswer{0};
    });
    OnNextDialog([this](QDialog& dialog) {
        ChooseItem(*dialog.findChild<QComboBox*>("changeField"), "Title");
        // This choice replaces the whole field: "Cell death" becomes "Tissue", not "Cell
        // deathTissue". The title then no longer contains "cell", and the reference leaves the
        // group.
        dialog.findChild<QRadioButton*>("changeWhere2")->click();
        dialog.findChild<StyledTextEntry*>()->textView().insertPlainText("Tissue");
        okOf(dialog)->click();
    });
    ASSERT_TRUE(run("tools.changeAndMoveFields", window()));
    EXPECT_EQ(TextOf(ids[0], Field::Title), "Tissue");
    EXPECT_EQ(library.shownCount(), 0) << "neither is in the group any more";
}

TEST_F(ChangeFields, MovesNotesToKeywordsAndCountsWhatChanged)
{
    open();
    OnNextDialog([this](QDialog& dialog) {
        // The second tab holds Move and Copy, and Move is what it does unless the other button is
        // clicked.
        dialog.findChild<QTabWidget*>()->setCurrentIndex(1);
        ChooseItem(*dialog.findChild<QComboBox*>("from"), "Notes");
        // Both lists offer the same field, so the dialog itself has to refuse a move of a field
        // onto itself by keeping OK off.
        ChooseItem(*dialog.findChild<QComboBox*>("to"), "Notes");
        EXPECT_FALSE(okOf(dialog)->isEnabled()) << "one field twice";
        ChooseItem(*dialog.findChild<QComboBox*>("to"), "Keywords");
        EXPECT_FALSE(dialog.findChild<QCheckBox*>("dontMoveEmpty")->isEnabled());
        okOf(dialog)->click();
    });
    alerts.answer(L"OK");
    ASSERT_TRUE(run("tools.changeAndMoveFields", window()));

    const auto texts = alerts.takeTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_THAT(texts[0],
                HasSubstr(L"Move the text of the Notes field to the end of the Keywords field in the 3 "
                          L"references"));
    // Three references are looked at but "Gene drift" has no notes to move, so it counts as a
    // reference and not as a change.
    EXPECT_EQ(texts[1], L"2 changes made in 3 references.");
    // A space joins the two texts where the target already has one. The third reference has no
    // keywords, and its "See also" arrives without a leading space.
    EXPECT_EQ(TextOf(ids[0], Field::Keywords), "apoptosis Times Cited: 5");
    EXPECT_EQ(TextOf(ids[1], Field::Keywords), "genetics");
    EXPECT_EQ(TextOf(ids[2], Field::Keywords), "See also");
    // What makes it a move: the source is empty afterwards.
    EXPECT_EQ(TextOf(ids[0], Field::Notes), "");
}

TEST_F(ChangeFields, DecliningOrCancellingChangesNothing)
{
    open();
    OnNextDialog([this](QDialog& dialog) {
        ChooseItem(*dialog.findChild<QComboBox*>("changeField"), "Title");
        // This choice clears the field, so OK is enabled without any text and the box for a space
        // before it has no use.
        dialog.findChild<QRadioButton*>("changeWhere3")->click();
        EXPECT_TRUE(okOf(dialog)->isEnabled()) << "clearing needs no text";
        EXPECT_FALSE(dialog.findChild<QCheckBox*>("spaceBefore")->isEnabled());
        okOf(dialog)->click();
    });
    // No answer was left for the question, so it is declined: the question is shown, no summary
    // follows and the title stays.
    ASSERT_TRUE(run("tools.changeAndMoveFields", window()));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"Clear the Title field in the 3 references")));
    EXPECT_EQ(TextOf(ids[0], Field::Title), "Cell death");

    OnNextDialog([](QDialog& dialog) { dialog.reject(); });
    ASSERT_TRUE(run("tools.changeAndMoveFields", window()));
    // The texts of the first run were taken above, so an empty list here means that a cancelled
    // dialog asks nothing at all.
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
}

// Only one reference goes without the plural ending: none is "0 references", as an empty group shows.
TEST_F(ChangeFields, CountsNoneAsPlural)
{
    ILibraryWindow& library = open();
    // The rows run in this order on the same library. The first changes nothing, so the second
    // still finds the title "Cell cycle" to clear and counts 1 change.
    for (const auto& [shown, question, summary] :
         {std::tuple{std::vector<RecordId>{}, L"Clear the Title field in the 0 references showing",
                     L"0 changes made in 0 references."},
          {std::vector{ids[2]}, L"Clear the Title field in the 1 reference showing",
           L"1 change made in 1 reference."}}) {
        // An empty list is shown as such, not as all references: the question has to say 0, not 3.
        library.displayRecordList(ListOfIds(shown), nullptr);
        OnNextDialog([this](QDialog& dialog) {
            ChooseItem(*dialog.findChild<QComboBox*>("changeField"), "Title");
            dialog.findChild<QRadioButton*>("changeWhere3")->click();
            okOf(dialog)->click();
        });
        alerts.answer(L"OK");
        ASSERT_TRUE(run("tools.changeAndMoveFields", window()));
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(question), summary));
    }
    EXPECT_EQ(TextOf(ids[2], Field::Title), "");
}

// Switching between Move and Copy keeps the source field that both lists have; the record number, which only
// Copy lists, and first, leaves a field to be chosen again, and OK off.
TEST_F(ChangeFields, SwitchingToMoveOrCopyKeepsTheSourceWhereItCan)
{
    open();
    OnNextDialog([this](QDialog& dialog) {
        dialog.findChild<QTabWidget*>()->setCurrentIndex(1);
        auto& from = *dialog.findChild<QComboBox*>("from");
        // The target is settled first, so that from here on OK depends on the source alone.
        ChooseItem(*dialog.findChild<QComboBox*>("to"), "Notes");
        // 0 is Move and 1 is Copy; the number completes the button's object name, as in
        // "moveOrCopy1".
        const auto choose = [&](int button) {
            dialog.findChild<QRadioButton*>(QString("moveOrCopy%1").arg(button))->click();
        };
        choose(1);
        ChooseItem(from, "Title");
        choose(0);
        EXPECT_EQ(from.currentText(), "Title");
        // The list is filled anew for the other choice. Since "Title" is kept, the prompt must not
        // come back with it.
        EXPECT_EQ(from.findText("Select a field..."), -1);
        choose(1);
        EXPECT_EQ(from.currentText(), "Title");
        ChooseItem(from, "Record Number");
        EXPECT_TRUE(okOf(dialog)->isEnabled());
        choose(0);
        // Move has no record number, so the choice is lost and the prompt returns. Falling back to
        // the first item instead would pick a field the user never chose.
        EXPECT_EQ(from.currentText(), "Select a field...");
        EXPECT_EQ(from.findText("Record Number"), -1);
        EXPECT_FALSE(okOf(dialog)->isEnabled());
        dialog.reject();
    });
    ASSERT_TRUE(run("tools.changeAndMoveFields", window()));
}

// A laptop's screen of 800 pixels at a large font: the case pop-up stands on its button's row.
TEST_F(ChangeFields, FitsASmallScreenAtALargeFont)
{
    constexpr int kScreenHeight = 800;
    // Made before the library and the dialog, so that both are laid out with the large font.
    const ApplicationFont large(24); // 10 points at 170 dots to the inch
    open();
    OnNextDialog([&](QDialog& dialog) {
        // Positions and sizes are those of the final layout only once the dialog has been shown.
        dialog.show();
        const QWidget& changeCase = *dialog.findChild<QRadioButton*>("changeWhere4");
        const QWidget& textCase = *dialog.findChild<QComboBox*>("case");
        // Each centre is mapped to the dialog's coordinates, since the two widgets need not have
        // the same parent.
        EXPECT_EQ(changeCase.mapTo(&dialog, changeCase.rect().center()).y(),
                  textCase.mapTo(&dialog, textCase.rect().center()).y());
        // height() leaves out the window frame, so the title bar is added before comparing with
        // the screen.
        EXPECT_LE(dialog.height() + dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight), kScreenHeight);
        dialog.reject();
    });
    ASSERT_TRUE(run("tools.changeAndMoveFields", window()));
}

// The user, told that a change can't be undone, can't stop it either: its window offers no Cancel, under the
// title of the change.
TEST_F(ChangeFields, ShowTheirProgressWithoutCancel)
{
    ILibraryWindow& library = launchWithLibrary();
    // Sixty thousand references titled "Cell 0", "Cell 1" and so on, where the first one stands
    // for all of them in the checks.
    const RecordId first = ImportCells(library, 60'000)->GetRecordIDs().front();
    bool cancelOffered = false;
    std::set<std::string> titles;
    const ScopedAlertPresenter presenter([](const Alert&) { return AlertAnswer{0}; });
    // With no delay the progress window appears however fast the machine is, so the reader below
    // gets to see it.
    const QMProgressWindowController::ShowDelay atOnce(std::chrono::milliseconds(0));

    // The second row works on what the first left: the title is "Cell 0 in vivo" by then, and that
    // is what gets copied to the notes.
    const struct {
        int tab;
        std::string title, text, copied;
    } cases[] = {{0, "Changing Fields...", "Cell 0 in vivo", ""},
                 {1, "Copying Fields...", "Cell 0 in vivo", "Cell 0 in vivo"}};
    for (const auto& [tab, title, text, copied] : cases) {
        cancelOffered = false;
        titles.clear();
        const OnceProgressShows reader([&](QDialog& window) {
            titles.insert(window.windowTitle().toStdString());
            cancelOffered = window.findChild<QPushButton*>()->isVisible();
            // Closing the window, as Escape would, must not stop the change. The full results
            // expected after run show that it went on.
            window.reject();
        });
        OnNextDialog([this, tab](QDialog& dialog) {
            dialog.findChild<QTabWidget*>()->setCurrentIndex(tab);
            if (tab == 0) {
                ChooseItem(*dialog.findChild<QComboBox*>("changeField"), "Title");
                dialog.findChild<QCheckBox*>("spaceBefore")->setChecked(true);
                dialog.findChild<StyledTextEntry*>()->textView().insertPlainText("in vivo");
            } else {
                dialog.findChild<QRadioButton*>("moveOrCopy1")->click();
                ChooseItem(*dialog.findChild<QComboBox*>("from"), "Title");
                ChooseItem(*dialog.findChild<QComboBox*>("to"), "Notes");
            }
            okOf(dialog)->click();
        });
        ASSERT_TRUE(run("tools.changeAndMoveFields", window()));
        // Also fails if no progress window came up, as the set is then empty. Without this the
        // check for Cancel below would pass unseen, since its flag starts as false.
        EXPECT_THAT(titles, ElementsAre(title));
        EXPECT_FALSE(cancelOffered);
        EXPECT_EQ(TextOf(first, Field::Title), text);
        EXPECT_EQ(TextOf(first, Field::Notes), copied);
    }
}
