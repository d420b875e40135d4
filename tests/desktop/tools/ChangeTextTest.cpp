/*
 * Runs the command edit.changeText through its dialog, its question and its summary, and checks
 * texts, styles, counts and the list shown afterwards. The fixture stores three references that
 * hold "cell" in different cases, fields and styles, and answer() leaves a handler that fills in
 * the dialog, to be called before run. Tests that need a paste, a special character or a refusal
 * write their own handler. The last test replaces the stored alert answers with a presenter of its
 * own, so that it can cancel at a chosen moment of a long change.
 */
#include "ToolsTest.h"

#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/tools/fields/StyledTextEntry.h"
#include "foundation/search/SearchSpec.h"
#include "gateway/DatabaseNotifications.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

namespace {

// What the user ticks in the dialog, and how they confirm it.
struct ChangeOptions {
    // Makes the replacement follow the capitals of what it replaces: "Cell" gives "Tissue" and
    // "cell" gives "tissue".
    bool retainCaps = false;
    // With this on, "cell" is not found inside "Cellular".
    bool wholeWords = false;
    bool pressReturn = false; // In the find field, rather than clicking Change.
};

class ChangeText : public ApplicationTest {
protected:
    // "cell" occurs five times, whatever its case: twice in the first title, once in its notes,
    // and in the title and the keywords of the third reference. The first reference gets the
    // default type, the others are books. The counts below are derived from this.
    ILibraryWindow& open()
    {
        ILibraryWindow& library = launchWithLibrary();
        const CStyledString italic(L"Cell", {.face = Face::Italic});
        const std::vector<QMRecord> records = {
            MakeRecord(
                {{Field::Title, italic + CStyledString(L" death of a cell")}, {Field::Notes, L"CELL"}}),
            MakeRecord({{Field::Title, L"Gene drift"}}, RefType::Book),
            MakeRecord({{Field::Title, L"Cellular"}, {Field::Keywords, L"cell"}}, RefType::Book),
        };
        for (const QMRecord& record : records)
            ids.push_back(StoreXML(*library.getDatabase(), {}, record, false));
        return library;
    }

    // Answers the dialog as a user would.
    void answer(const QString& field, const QString& find, const QString& replacement,
                ChangeOptions options = {})
    {
        // Captures by value, because the handler runs only when the dialog opens, after answer()
        // has returned and its parameters are gone.
        OnNextDialog([=](QDialog& dialog) {
            auto* change = dialog.findChild<QPushButton*>("change");
            // Change is off in a fresh dialog and on once it is filled in, which the same button
            // is asked for again below.
            EXPECT_FALSE(change->isEnabled());
            ChooseItem(*dialog.findChild<QComboBox*>("field"), field);
            dialog.findChild<QLineEdit*>("find")->setText(find);
            dialog.findChild<StyledTextEntry*>()->textView().setPlainText(replacement);
            dialog.findChild<QCheckBox*>("retainCaps")->setChecked(options.retainCaps);
            dialog.findChild<QCheckBox*>("matchWords")->setChecked(options.wholeWords);
            EXPECT_TRUE(change->isEnabled());
            // Return in the find field must do what a click on Change does, so both ways end in
            // the same results.
            if (options.pressReturn)
                QTest::keyClick(dialog.findChild<QLineEdit*>("find"), Qt::Key_Return);
            else
                change->click();
        });
    }

    QWidget* window() const { return documents().frontDocument()->window(); }

    // In the order stored: 0 is "Cell death of a cell", 1 is "Gene drift", 2 is "Cellular". Empty
    // until open() has run.
    std::vector<RecordId> ids;
};

} // namespace

TEST_F(ChangeText, ReplacesInOneFieldKeepingCaseAndStyles)
{
    ILibraryWindow& library = open();
    // Leaves out "Cellular", so the question has to speak of 2 references showing, not 3.
    library.displayRecordList(ListOfIds({ids[0], ids[1]}), nullptr);
    answer("Title", "cell", "tissue", {.retainCaps = true, .wholeWords = true, .pressReturn = true});
    alerts.answer(L"OK");
    ASSERT_TRUE(run("edit.changeText", window()));

    const auto texts = alerts.takeTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_THAT(texts[0],
                HasSubstr(L"Of the 2 references showing in “Test.qmk”, “cell” was found in 1 reference."));
    EXPECT_THAT(texts[0], HasSubstr(L"Replace it with “tissue”?"));
    // Changes are counted by occurrence and references by record: two words in one title make 2
    // changes in 1 reference.
    EXPECT_EQ(texts[1], L"2 changes made in 1 reference.");
    // The capital and the italics of the first word carry over to its replacement, while the
    // second stays small and plain.
    EXPECT_EQ(RecordOf(ids[0]).GetField(Field::Title),
              CStyledString(L"Tissue", {.face = Face::Italic}) + CStyledString(L" death of a tissue"));
    // The notes hold the word as well, but the change is limited to the title.
    EXPECT_EQ(TextOf(ids[0], Field::Notes), "CELL");
    EXPECT_EQ(TextOf(ids[2], Field::Title), "Cellular") << "not shown";
    // Nothing was selected before; afterwards the selection is what was changed, here one of the
    // two shown.
    EXPECT_EQ(IdsOf(*library.GetSelectedRecordList()), std::vector{ids[0]});
}

// Whole words leave the search of a space as it is, and the change replaces the spaces that it found.
TEST_F(ChangeText, ReplacesWhatTheSearchFoundBetweenWholeWords)
{
    open();
    answer("Title", " ", "_", {.wholeWords = true});
    alerts.answer(L"OK");
    ASSERT_TRUE(run("edit.changeText", window()));

    const auto texts = alerts.takeTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_THAT(texts[0], HasSubstr(L"“ ” was found in 2 references."));
    // "Cell death of a cell" has four spaces and "Gene drift" one, which makes 5. "Cellular" has
    // none and isn't counted among the references.
    EXPECT_EQ(texts[1], L"5 changes made in 2 references.");
    EXPECT_EQ(TextOf(ids[0], Field::Title), "Cell_death_of_a_cell");
    EXPECT_EQ(TextOf(ids[1], Field::Title), "Gene_drift");
}

TEST_F(ChangeText, AReplacementPastedInSmallCapitalsKeepsThem)
{
    ILibraryWindow& library = open();
    library.displayRecordList(ListOfIds({ids[1]}), nullptr);
    // The clipboard takes ownership of this object in setMimeData, so it is not deleted here.
    auto* copied = new QMimeData;
    copied->setText("Gene");
    // The plain text offered beside it lacks "flow", so the result can only come from the HTML.
    copied->setHtml(R"(<span style="font-variant: small-caps">Gene</span> <b>flow</b>)");
    QGuiApplication::clipboard()->setMimeData(copied);
    OnNextDialog([](QDialog& dialog) {
        ChooseItem(*dialog.findChild<QComboBox*>("field"), "Title");
        // The find text is the whole title, so the new title is exactly what was pasted and its
        // styles can be compared run by run.
        dialog.findChild<QLineEdit*>("find")->setText("Gene drift");
        auto* entry = dialog.findChild<StyledTextEntry*>();
        entry->textView().setFocus();
        entry->textView().paste();
        // The paste ends in bold and leaves the caret there, and the style buttons have to follow
        // the caret.
        EXPECT_FALSE(dialog.findChild<QToolButton*>("plain")->isChecked()) << "the caret is in bold";
        dialog.findChild<QPushButton*>("change")->click();
    });
    alerts.answer(L"OK");
    ASSERT_TRUE(run("edit.changeText", window()));

    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(HasSubstr(L"Replace it with “Gene flow”?"), L"1 change made in 1 reference."));
    // Three runs: small capitals, a plain space and bold. The space lies between the two tags and
    // takes the style of neither.
    EXPECT_EQ(RecordOf(ids[1]).GetField(Field::Title), CStyledString(L"Gene", {.face = Face::SmallCaps}) +
                                                           CStyledString(L" ") +
                                                           CStyledString(L"flow", {.face = Face::Bold}));
}

// A line break of a field is found as a field holds it, a carriage return, whether Insert Special put it into
// the text to find or it came with a paste of several lines.
TEST_F(ChangeText, FindsLineBreaksInsertedOrPasted)
{
    ILibraryWindow& library = open();
    const RecordId keywords = StoreXML(*library.getDatabase(), {},
                                       MakeRecord({{Field::Keywords, L"cell\rdeath\rgene\rdrift"}}), false);
    // Only this record is shown, so the three of the fixture can't add to the counts.
    library.displayRecordList(ListOfIds({keywords}), nullptr);
    // Both passes work on the same record, one after the other: "cell\rdeath" becomes "apoptosis",
    // then "gene\rdrift" becomes "genetic drift". The break between the two pairs is in neither
    // text and stays.
    for (const bool inserted : {true, false}) {
        OnNextDialog([inserted](QDialog& dialog) {
            ChooseItem(*dialog.findChild<QComboBox*>("field"), "Keywords");
            auto* find = dialog.findChild<QLineEdit*>("find");
            // Insert Special writes into the field that has the focus. Without this the character
            // could go into the replacement, which is checked to be empty below.
            find->setFocus();
            find->setText(inserted ? "cell" : "gene\r\ndrift");
            if (inserted) {
                ChooseItem(*dialog.findChild<QComboBox*>("insertSpecial"), "Carriage return");
                // Typed at the caret, which has to stand behind the inserted break for the text to
                // read "cell\rdeath".
                find->insert("death");
                EXPECT_TRUE(dialog.findChild<StyledTextEntry*>()->isEmpty());
            }
            dialog.findChild<StyledTextEntry*>()->textView().setPlainText(inserted ? "apoptosis"
                                                                                   : "genetic drift");
            dialog.findChild<QPushButton*>("change")->click();
            // The pair "\r\n" has become the single "\r" that a field holds; left as two
            // characters it would match nothing.
            EXPECT_EQ(find->text(), inserted ? "cell\rdeath" : "gene\rdrift");
        });
        alerts.answer(L"OK");
        ASSERT_TRUE(run("edit.changeText", window()));
        EXPECT_THAT(alerts.takeTexts(),
                    ElementsAre(HasSubstr(L"found in 1 reference"), L"1 change made in 1 reference."));
    }
    EXPECT_EQ(TextOf(keywords, Field::Keywords), "apoptosis\rgenetic drift");
}

TEST_F(ChangeText, AnyFieldAndReferenceTypes)
{
    open();
    // Without whole words or capitals, every occurrence counts: two in the first title, "CELL" in
    // its notes, "Cellular" and the keyword, 5 in all. "Cellular" keeps its ending and turns into
    // "xular".
    answer("Any Field", "cell", "x");
    alerts.answer(L"OK");
    ASSERT_TRUE(run("edit.changeText", window()));
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(HasSubstr(L"was found in 2 references"), L"5 changes made in 2 references."));
    EXPECT_EQ(TextOf(ids[0], Field::Notes), "x");
    EXPECT_EQ(TextOf(ids[2], Field::Title), "xular");

    // Here the texts are names of types and not parts of a text. "book" finds the type Book in
    // spite of its small letter, and each reference makes one change.
    answer("Reference Type", "book", "Thesis");
    alerts.answer(L"OK");
    ASSERT_TRUE(run("edit.changeText", window()));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"the type “book” was found in 2 references"),
                                                L"2 changes made in 2 references."));
    EXPECT_EQ(RecordOf(ids[1]).GetReferenceType(), RefType::Thesis);
    // The reference that wasn't a book keeps the type it was given when it was stored.
    EXPECT_EQ(RecordOf(ids[0]).GetReferenceType(), gDefaultRefType);
}

TEST_F(ChangeText, ASmartGroupShowsWhatIsLeftOfIt)
{
    ILibraryWindow& library = open();
    auto& groups = *library.providers().find<ILibraryGroups>();
    // Matches "Cell death of a cell" and "Cellular", the 2 awaited below.
    const Common::SearchSpec titleHasCell = {
        .terms = {{Common::SearchOp::And, Field::Title, L"Title", Common::SearchOp::Contains, L"cell"}}};
    const std::string cells = groups.postSmartGroup(L"Cells", titleHasCell);
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.shownCount() == 2; }));
    // Both are selected beforehand, so that the single one selected after the first change shows
    // that the command set the selection itself.
    library.selectRecords(*library.currentRecordList());
    // The user says OK, and reads the summary while the group is worked out again.
    bool leaving = false;
    const ScopedAlertPresenter user([&](const Alert& alert) {
        // The wait belongs to the second change only; after the first, both references still match
        // and the group never empties.
        if (leaving && alert.text.find(L"changes made") != std::wstring::npos)
            EXPECT_TRUE(QTest::qWaitFor([&] { return library.shownCount() == 0; }));
        return AlertAnswer{0};
    });

    // "Cell death of a cell" becomes "Cell life of a cell", which still contains "cell", so the
    // group keeps it.
    answer("Title", "death", "life");
    ASSERT_TRUE(run("edit.changeText", window()));
    EXPECT_EQ(library.shownCount(), 2) << "both are still in the group";
    EXPECT_EQ(library.selectedCount(), 1) << "what was changed";

    leaving = true;
    // Replaces the word in both titles, "Cellular" included, so that no title matches the group's
    // search any longer.
    answer("Title", "cell", "tissue");
    ASSERT_TRUE(run("edit.changeText", window()));
    EXPECT_EQ(library.shownCount(), 0) << "neither is in the group any more";
    EXPECT_THAT(groups.GetStatusMessage(), HasSubstr(L"Showing 0 of 0 references"));
}

TEST_F(ChangeText, TellsWhatItCannotDo)
{
    open();
    answer("Title", "nowhere", "x");
    ASSERT_TRUE(run("edit.changeText", window()));
    // The message comes instead of the question and the summary: where nothing is found there is
    // nothing to confirm.
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"“nowhere” was not found in the showing references."));

    // A type that doesn't exist keeps the dialog open.
    OnNextDialog([](QDialog& dialog) {
        ChooseItem(*dialog.findChild<QComboBox*>("field"), "Reference Type");
        // A type is matched by its name whatever its case, so the option has no use for this
        // choice.
        EXPECT_FALSE(dialog.findChild<QCheckBox*>("matchCase")->isEnabled());
        dialog.findChild<QLineEdit*>("find")->setText("Book");
        dialog.findChild<StyledTextEntry*>()->textView().setPlainText("Novel");
        dialog.findChild<QPushButton*>("change")->click();
        // Checked right after the click: the message has been shown and the dialog is still there
        // for the user to correct the name.
        EXPECT_TRUE(dialog.isVisible());
        // Since the dialog stays open, it has to be closed here for run to return.
        dialog.reject();
    });
    ASSERT_TRUE(run("edit.changeText", window()));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"“Novel” is not the name of a reference type."));
    EXPECT_EQ(RecordOf(ids[1]).GetReferenceType(), RefType::Book);
}

// A cancel undoes all of the change until it is stored; from then on the window offers none, or, as a change
// of many is stored aside, is gone.
TEST_F(ChangeText, CancelUndoesTheChangeUntilItIsStoredAndIsNotOfferedAfter)
{
    ILibraryWindow& library = launchWithLibrary();
    const RecordId first = ImportCells(library, 60'000)->GetRecordIDs().front();

    // The user clicks Cancel, or Escape, as the change shows its progress, or once the list hears of it.
    struct Run {
        bool cancelDuringChange = false, cancelOnceStored = false;
        bool cancelled = false, cancelOffered = false;
    };
    // Plays the user and listens to the database at once, since the news of changed records is the
    // sign that the change has been stored.
    struct User : CDatabaseNotificationClient {
        void OnRecordsChanged(const OVServices::RecordChanges&) override
        {
            // Reads the flag and clears it in one step, so that only the first notice leads to a
            // cancel, however many follow.
            if (std::exchange(run.cancelOnceStored, false))
                cancel();
        }
        void cancel()
        {
            run.cancelled = true;
            // The window may have gone by now. That counts as a cancel tried but not offered, and
            // cancelOffered stays false.
            if (QDialog* window = ProgressWindow()) {
                run.cancelOffered = window->findChild<QPushButton*>()->isVisible();
                window->reject();
            }
        }
        Run run;
    } user;
    CDatabaseNotificationHelper::RegisterClient(library.getDatabase().get(), &user);
    std::vector<std::wstring> texts;
    // Once the change is confirmed: the search that finds what it changes shows the same progress first.
    std::optional<OnceProgressShows> cancel;
    const ScopedAlertPresenter presenter([&](const Alert& alert) {
        // Kept before the test of the size, so that the question, the first alert of a run, is the
        // one that finds it at 1.
        texts.push_back(alert.text);
        if (texts.size() == 1 && user.run.cancelDuringChange)
            cancel.emplace([&](QDialog&) { user.cancel(); },
                           OnceProgressShows::Window{.title = "Searching References..."});
        return AlertAnswer{0}; // OK, Yes
    });
    const QMProgressWindowController::ShowDelay atOnce(std::chrono::milliseconds(0));

    // The order matters: the cancelled change leaves "Cell 0" as it was, so the second run finds
    // the same text to replace.
    const struct {
        bool duringChange;
        std::string title;
        std::vector<std::wstring> texts;
    } cases[] = {
        // Nothing is lost, so nothing is asked: the question says that what was done can't be undone.
        {true, "Cell 0", {}},
        {false, "Tissue 0", {L"60,000 changes made in 60,000 references."}},
    };
    for (const auto& [duringChange, title, told] : cases) {
        // Exactly one of the two moments is chosen, and the assignment also sets what the last run
        // recorded back to false.
        user.run = {.cancelDuringChange = duringChange, .cancelOnceStored = !duringChange};
        // Takes away the watcher of the run before, so that it can't cancel this one.
        cancel.reset();
        texts.clear();
        answer("Title", "Cell", "Tissue");
        ASSERT_TRUE(run("edit.changeText", window()));
        EXPECT_TRUE(user.run.cancelled);
        EXPECT_EQ(user.run.cancelOffered, duringChange);
        // The question is there in both cases. The cancelled run has no further alert, 1 in all,
        // and the stored one adds its summary, which makes 2.
        ASSERT_EQ(texts.size(), 1 + told.size());
        for (std::size_t i = 0; i < told.size(); ++i)
            EXPECT_THAT(texts[1 + i], HasSubstr(told[i]));
        EXPECT_EQ(TextOf(first, Field::Title), title);
    }
    CDatabaseNotificationHelper::UnregisterClient(&user);
}
