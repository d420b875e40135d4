/*
 * Drives the window of term lists and the dialogs that it opens against a library opened for the
 * test, and checks both what the widgets show and what the library has stored. The fixture holds
 * that library and one window, which open() points at a list and a tab. A modal dialog holds up
 * the call that opens it, so what is to happen inside is registered beforehand, and the answers to
 * alerts and file panels are likewise given before the call that asks for them. What the alerts
 * said is taken afterwards, and taking it clears the way for the next check. Some tests build a
 * second window of their own, where the size at first showing matters.
 */
#include "desktop/editor/table/QMRefItemTable.h"
#include "desktop/search/rows/FieldPlayingTV.h"
#include "desktop/search/rows/SearchTermView.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/popups/PopupLoaders.h"
#include "desktop/terms/QMAddTermsFromFieldsController.h"
#include "desktop/terms/QMCustomNSTableView.h"
#include "desktop/terms/QMJournalListUpdateController.h"
#include "desktop/terms/QMLinkFieldsWithTermListsController.h"
#include "desktop/terms/QMNewTermController.h"
#include "desktop/terms/QMTLNameController.h"
#include "desktop/terms/QMTermListDialogController.h"
#include "desktop/terms/TermTableModel.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/CFileUtils.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/ITermLists.h"
#include "support/ApplicationFont.h"
#include "support/Mnemonics.h"
#include "support/NextDialog.h"
#include "support/OnceProgressShows.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/frames/WindowFrame.h"
#include "widgets/progress/QMProgressWindowController.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTableWidget>

#include <gmock/gmock.h>

#include <numeric>
#include <set>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// GoogleTest builds a new fixture for each test, so lists, terms and selections made in one test
// are not there in the next.
class TermLists : public ApplicationTest {
protected:
    // The window member is constructed before this runs, when the test's library isn't open yet.
    // Its pop-ups are therefore loaded here, after the launch, and a test that opens another
    // library has to load them again.
    void SetUp() override
    {
        library = &launchWithLibrary();
        window.loadPopups();
    }

    // Stores a reference straight in the database and then has the library window display the
    // whole set again, as storing alone goes past the window. The id returned is what a test needs
    // to open the reference.
    RecordId add(FieldTexts fields)
    {
        const RecordId id = StoreXML(*library->getDatabase(), {}, MakeRecord(fields), false);
        CBasePtr<OVServices::IRecordList> all;
        FailOnError(library->getDatabase()->GetAllRecords(all));
        library->displayRecordList(all, nullptr);
        settle();
        return id;
    }

    // Asks the database anew at each call, so a check made through it sees what is stored and not
    // what the window remembers. The result is empty when no list has the name, so a test that
    // goes on to use a list it isn't sure of must assert it first.
    CBasePtr<Quillmark::ITermList> list(std::string_view name)
    {
        return GetTermLists(library->getDatabase().get())->GetListByName(name);
    }

    // The list is chosen by its index, and the index can be looked up only once the window knows
    // the library's lists. So the first initDialog() loads them, at index 0, and the second goes
    // to the list wanted: "Keywords" among Authors, Journals and Keywords is index 2. A name that
    // isn't there gives -1.
    void open(std::string_view name, QMTermListDialogController::Tab tab, ITermSource* source = nullptr)
    {
        window.initDialog(0, source, tab, library);
        window.initDialog(static_cast<int>(window.termListNames().indexOf(QString::fromUtf8(name))), source,
                          tab, library);
    }

    // Reads the model and not the painted cells, so terms scrolled out of view are included, in
    // the order of the rows. The cast is unchecked: it holds as long as the view's model is a
    // TermTableModel.
    QStringList shownTerms() const
    {
        QStringList terms;
        const auto* model = static_cast<TermTableModel*>(window.termsView().model());
        for (int row = 0; row < model->rowCount(); ++row)
            terms << model->termText(row);
        return terms;
    }

    void selectTerms(std::initializer_list<int> rows) { selectTerms(window, rows); }

    // Through the selection model, not selectRow(), which extends the selection while Shift is held, as
    // QGuiApplication::keyboardModifiers() says it is after any key click of QTest's with Shift: the
    // Shift release it sends still carries Shift.
    static void selectTerms(QMTermListDialogController& lists, std::initializer_list<int> rows)
    {
        // Without this, rows selected by an earlier call would stay selected beside the new ones.
        // The rows given need not be neighbours, and the Rows flag widens each index in column 0
        // to its whole row.
        lists.termsView().clearSelection();
        for (const int row : rows)
            lists.termsView().selectionModel()->select(lists.termsView().model()->index(row, 0),
                                                       QItemSelectionModel::Select |
                                                           QItemSelectionModel::Rows);
    }

    // Does this in the next modal dialog, which must be a T.
    template <class T>
    static void inDialog(std::function<void(T&)> act)
    {
        // A dialog still open after the act would keep its event loop running and the test would
        // hang, so it is rejected. One that the act has closed itself, as with a click on OK, is
        // left alone, and its result stands.
        OnNextDialog<T>([act = std::move(act)](T& dialog) {
            act(dialog);
            if (dialog.isVisible())
                dialog.reject();
        });
    }

    // Names the new list and presses OK, leaving the journal box as it is. The handler comes
    // before onCreateList(), which returns only after the dialog has closed.
    static void createList(QMTermListDialogController& window, const QString& name)
    {
        inDialog<QMTLNameController>([name](QMTLNameController& names) {
            names.nameField().setText(name);
            names.okButton().click();
        });
        window.onCreateList();
    }

    // Set by SetUp(). A test that closes the library and opens it again has to assign this anew
    // before it uses the helpers above.
    ILibraryWindow* library = nullptr;
    // Stays hidden unless a test shows it: most checks call its methods directly, and those on
    // keyboard focus or on laid out widths show it first.
    QMTermListDialogController window;
};

} // namespace

// A laptop's screen of 800 pixels at a large font: the delimiters stand in two rows.
TEST_F(TermLists, FitASmallScreenAtALargeFont)
{
    constexpr int kScreenHeight = 800;
    // 10 points are 10/72 of an inch, which at 170 dots comes to 23.6, so 24. The font has to be
    // in place before the dialog is built, and stays until the test ends.
    const ApplicationFont large(24); // 10 points at 170 dots to the inch
    QMTermListDialogController dialog;
    dialog.findChild<QTabWidget*>()->setCurrentIndex(1);
    dialog.show();
    QApplication::processEvents();
    // Boxes that stand side by side have the same y and count once in the set, so its size is the
    // number of rows. The positions are mapped to the dialog to be comparable whatever widget a
    // box sits in.
    std::set<int> rows;
    for (const QCheckBox* box : dialog.findChild<QGroupBox*>()->findChildren<QCheckBox*>())
        rows.insert(box->mapTo(&dialog, QPoint()).y());
    EXPECT_EQ(rows.size(), 2u);
    // The size hint covers the inside of the window alone, so the height of the title bar is added
    // before comparing with the screen.
    EXPECT_LE(dialog.minimumSizeHint().height() + dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight),
              kScreenHeight);
}

// A long name of a library, in their pop-up of libraries, leaves the term lists' window and the dialog that
// links the lists within the screen, where either grew as wide as the name, past the screen's edge.
TEST_F(TermLists, ALongNameOfALibraryLeavesTheirWindowsWithinTheScreen)
{
    ILibraryWindow& named =
        newLibrary("Hip Fracture Rehabilitation in Older Adults Living in the Community, "
                   "with the Pilot Study, the Main Trial and the Follow-Up at Two Years.qmk");
    // SetUp() filled the pop-up when one library was open, so it is filled again to take in the
    // second.
    window.loadPopups();
    QMLinkFieldsWithTermListsController link(&named, nullptr);
    for (QDialog* dialog : std::initializer_list<QDialog*>{&window, &link})
        EXPECT_LE(dialog->minimumSizeHint().width(), dialog->screen()->availableSize().width())
            << dialog->windowTitle().toStdString();
    // Named without the extension, the front one first.
    for (const QComboBox* libraries : {&window.libraries(), &link.libraries()}) {
        // Asserted, since the items read next exist only if both libraries are listed.
        ASSERT_EQ(libraries->count(), 2);
        // The extension ".qmk" has four characters, which chopped(4) takes off the display name.
        EXPECT_EQ(libraries->itemText(0), named.displayName().chopped(4));
        EXPECT_EQ(libraries->itemText(1), "Test");
    }
}

// Goes the whole way from an empty list to its terms. The order matters: the link made in the
// second dialog decides which field the third one offers.
TEST_F(TermLists, AListIsMadeLinkedAndFilledFromTheReferences)
{
    // "Oslo; Bergen" splits at the semicolon into two terms, and "Lund" makes the third. The
    // keyword "mice" is there to be left out, as its field isn't linked to Places.
    add({{Field::PlacePublished, L"Oslo; Bergen"}});
    add({{Field::PlacePublished, L"Lund"}, {Field::Keywords, L"mice"}});
    open("Authors", QMTermListDialogController::ListsTab);
    createList(window, "Places");
    EXPECT_THAT(window.termListNames(), ElementsAre("Authors", "Journals", "Keywords", "Places"));
    ASSERT_TRUE(window.currentList());
    EXPECT_EQ(window.currentList()->GetName(), "Places");
    EXPECT_TRUE(window.delimiterBox(Quillmark::TermDelimiters::Semicolon).isChecked());

    inDialog<QMLinkFieldsWithTermListsController>([](QMLinkFieldsWithTermListsController& links) {
        // The rows are searched by their label, so the test doesn't depend on the order of the
        // fields. Choice 4 is Places, the fourth list by name, so the lists are counted from 1
        // here and not from 0 as in termListNames().
        for (int row = 0; row < links.table().rowCount(); ++row) {
            if (links.table().item(row, 0)->text() == "Place Published")
                links.setChoice(row, 4);
        }
        links.okButton().click();
    });
    window.onLinkLists();
    EXPECT_EQ(list("Places")->GetLinkedFields(), std::vector{Field::PlacePublished});

    inDialog<QMAddTermsFromFieldsController>([](QMAddTermsFromFieldsController& fields) {
        // The dialog comes with the linked field already chosen, so Return is enough to start the
        // update.
        EXPECT_EQ(fields.fieldsIDs(), std::vector{Field::PlacePublished});
        QTest::keyClick(&fields, Qt::Key_Return); // which presses Update
    });
    window.onUpdateList();
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"3 terms inserted into the \"Places\" term list."));

    window.tabs().setCurrentIndex(QMTermListDialogController::TermsTab);
    // The terms stand in alphabetical order and not in that of the references, where Oslo came
    // first.
    EXPECT_THAT(shownTerms(), ElementsAre("Bergen", "Lund", "Oslo"));
    EXPECT_EQ(window.countText().text(), " 3 Terms in the Places List.");
    // The match disregards case and needs just the beginning of a term: "lu" finds Lund, at row 1
    // between Bergen and Oslo.
    window.scrollToMatch("lu");
    EXPECT_EQ(window.termsView().currentIndex().row(), 1);
}

TEST_F(TermLists, NamesAreCheckedAsTheyAreTyped)
{
    CBasePtr<Quillmark::ITermList> made;
    // Made before the dialog is, so that its name is among those already taken when the cases
    // below are typed.
    FailOnError(GetTermLists(library->getDatabase().get())->CreateList("Résumés", false, made));
    QMTLNameController names(GetTermLists(library->getDatabase().get()), {}, nullptr);
    // The first two cases stand on either side of the limit: 31 characters fit and 32 don't.
    // "KEYWORDS" is refused because a name that differs from Keywords in case alone counts as the
    // same, while "Resumes" without its accents is a name of its own.
    const struct {
        QString name;
        bool fit;
    } cases[] = {{QString(31, 'n'), true},
                 {QString(32, 'n'), false},
                 {"KEYWORDS", false},
                 {"", false},
                 // As the library names them: its accents as letters or as combining marks, as pasted from
                 // another system, in either case.
                 {QString::fromUtf8("RE\u0301SUME\u0301S"), false},
                 {"Resumes", true},
                 // Pasted from lines, which a list's name can't hold.
                 {"Key\nwords", false},
                 {"Key\twords", false}};
    for (const auto& [name, fit] : cases) {
        names.nameField().setText(name);
        EXPECT_EQ(names.okButton().isEnabled(), fit) << name.size();
    }
    // One alert for eight names: the name of 32 characters is reported, while the other unfit ones
    // merely disable OK.
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"Length of Term has exceeded Maximum characters allowed."));
}

// A list made with the journal box ticked holds journals, with their abbreviations; one made without it
// holds plain terms.
TEST_F(TermLists, ANewListHoldsJournalsWhenItsBoxIsTicked)
{
    open("Authors", QMTermListDialogController::ListsTab);
    for (const bool journals : {true, false}) {
        const QString name = journals ? "Serials" : "Places";
        // Capturing by reference is sound here because the handler runs inside onCreateList()
        // below, while the name and the flag of this pass still exist.
        inDialog<QMTLNameController>([&](QMTLNameController& names) {
            names.nameField().setText(name);
            names.findChild<QCheckBox*>()->setChecked(journals);
            names.okButton().click();
        });
        window.onCreateList();
        // Stops the test if the list wasn't made, as the next line would otherwise go through an
        // empty pointer.
        ASSERT_TRUE(list(name.toStdString())) << journals;
        EXPECT_EQ(list(name.toStdString())->IsJournalList(), journals);
        // A journal list's entries are split by their columns, not by delimiters.
        EXPECT_EQ(window.delimiterBox(Quillmark::TermDelimiters::Semicolon).isEnabled(), !journals);
    }
}

// A list with terms is deleted only when the user agrees; the list before the last takes its place, and with
// no list left nothing can be done to one.
TEST_F(TermLists, AListIsDeletedWithItsTermsOnlyWhenTheUserAgrees)
{
    open("Keywords", QMTermListDialogController::ListsTab);
    int added = 0;
    // Two terms are enough to bring up the question, which states their number.
    FailOnError(window.currentList()->AddTerms(std::vector<Quillmark::Term>{{"mice"}, {"rats"}}, added));

    alerts.answer(L"Cancel");
    window.onDeleteList();
    EXPECT_THAT(window.termListNames(), ElementsAre("Authors", "Journals", "Keywords"));
    EXPECT_THAT(
        alerts.takeTexts(),
        ElementsAre(L"The term list “Keywords” holds 2 terms.\r\rDo you want to delete it with its terms?"));

    alerts.answer(L"OK");
    // Keywords stood last, at index 2, so the selection moves to index 1, Journals. The checks
    // that follow look at the current list, at the row in the view and at the library itself,
    // which must agree.
    window.onDeleteList();
    EXPECT_THAT(window.termListNames(), ElementsAre("Authors", "Journals"));
    ASSERT_TRUE(window.currentList());
    EXPECT_EQ(window.currentList()->GetName(), "Journals");
    EXPECT_EQ(window.listsView().currentRow(), 1);
    EXPECT_FALSE(list("Keywords"));

    // Lists without terms go without a question.
    alerts.takeTexts();
    // The first call deletes Journals and the second Authors. The question about Keywords was
    // taken just before, so whatever is found next would come from these two calls.
    window.onDeleteList();
    window.onDeleteList();
    EXPECT_THAT(alerts.takeTexts(), IsEmpty());
    EXPECT_THAT(window.termListNames(), IsEmpty());
    EXPECT_FALSE(window.currentList());
    // These commands work on the current list, and there is none any more. Create List needs none
    // and has to stay, or the library could get no list again.
    for (const char* name : {"Rename List", "Delete List", "Update List", "Export List", "Link List"})
        EXPECT_FALSE(window.button(name).isEnabled()) << name;
    EXPECT_TRUE(window.button("Create List").isEnabled());
}

// A library holds 31 lists at most: Create List is there up to the 31st and not after it.
TEST_F(TermLists, CreateListStopsAtTheLastListThatALibraryHolds)
{
    open("Authors", QMTermListDialogController::ListsTab);
    // Starts from the three lists of a new library and stops one short of the limit. Putting the
    // present count in the name keeps the names distinct: "List 3" is made first and "List 29"
    // last, which makes 30 lists.
    while (window.termListNames().size() < Quillmark::ITermLists::kMaxLists - 1)
        createList(window, QString("List %1").arg(window.termListNames().size()));
    EXPECT_TRUE(window.button("Create List").isEnabled());
    createList(window, "The last");
    EXPECT_EQ(window.termListNames().size(), Quillmark::ITermLists::kMaxLists);
    EXPECT_FALSE(window.button("Create List").isEnabled());
}

// Tab reaches every control of each tab and of the dialogs that the buttons open, and goes on from the last
// field of Link Term Lists to its buttons; no two controls share a key, and Escape closes each dialog.
TEST_F(TermLists, EachTabAndEachOfItsDialogsIsWorkedByTheKeyboardAlone)
{
    // Keyboard focus goes to visible windows, so the window has to be shown before Tab can be
    // tried in it.
    window.show();
    for (const char* list : {"Authors", "Journals", "Keywords"}) {
        for (const auto tab : {QMTermListDialogController::TermsTab, QMTermListDialogController::ListsTab}) {
            open(list, tab);
            EXPECT_THAT(KeyboardFaults(window), IsEmpty()) << list << " " << tab;
        }
    }
    // Update List is here twice because it opens another dialog for a journal list than for a list
    // of plain terms.
    const struct {
        const char* list;
        void (QMTermListDialogController::*open)();
    } dialogs[] = {
        {"Keywords", &QMTermListDialogController::onCreateList},
        {"Keywords", &QMTermListDialogController::onLinkLists},
        {"Keywords", &QMTermListDialogController::onUpdateList},
        {"Journals", &QMTermListDialogController::onUpdateList},
        {"Journals", &QMTermListDialogController::onNewTerm},
    };
    for (const auto& [list, start] : dialogs) {
        open(list, QMTermListDialogController::ListsTab);
        bool closed = false;
        // Asks for a plain QDialog, so that one handler serves whichever dialog the row's command
        // opens.
        inDialog<QDialog>([&](QDialog& dialog) {
            EXPECT_THAT(KeyboardFaults(dialog), IsEmpty()) << dialog.windowTitle().toStdString();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            // Noted here, before inDialog() rejects a dialog that is still open, which would
            // otherwise hide that Escape did nothing. The flag also stays false if no dialog
            // opened at all.
            closed = !dialog.isVisible();
        });
        (window.*start)();
        EXPECT_TRUE(closed) << list;
    }
}

TEST_F(TermLists, OneTermIsCountedInTheSingular)
{
    // Two lists get one term, and Authors gets two to show the plural beside them. The names there
    // contain commas and still count as one term to a line.
    const struct {
        const char* list;
        const char* file;
        const wchar_t* inserted;
        const char* count;
        const wchar_t* question;
    } cases[] = {
        {"Keywords", "mice\n", L"1 term inserted into the \"Keywords\" term list.",
         " 1 Term in the Keywords List.",
         L"The term list “Keywords” holds 1 term.\r\rDo you want to delete it with its terms?"},
        {"Journals", "Nature\n", L"1 term inserted into the \"Journals\" term list.",
         " 1 Journal in the Journals List.",
         L"The term list “Journals” holds 1 term.\r\rDo you want to delete it with its terms?"},
        {"Authors", "Li, Bo\nOkafor, N.\n", L"2 terms inserted into the \"Authors\" term list.",
         " 2 Terms in the Authors List.",
         L"The term list “Authors” holds 2 terms.\r\rDo you want to delete it with its terms?"},
    };
    for (const auto& row : cases) {
        open(row.list, QMTermListDialogController::ListsTab);
        // The panel's answer is queued before the import asks for a file. Each row works on a
        // different list, which is empty until then, so the count shown equals the number just
        // imported.
        filePanels.answer(folder.write("terms.txt", row.file));
        window.onImportList();
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(row.inserted));
        window.tabs().setCurrentIndex(QMTermListDialogController::TermsTab);
        EXPECT_EQ(window.countText().text(), row.count);
        window.tabs().setCurrentIndex(QMTermListDialogController::ListsTab);
        // Cancelling lets the question be read while the list and its term stay. The journal list
        // is needed again after the loop.
        alerts.answer(L"Cancel");
        window.onDeleteList();
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(row.question));
    }
    // A journal list under a name of its own.
    FailOnError(list("Journals")->Rename("Serials"));
    open("Serials", QMTermListDialogController::TermsTab);
    EXPECT_EQ(window.countText().text(), " 1 Journal in the Serials List.");
}

TEST_F(TermLists, JournalsComeAndGoThroughFilesAndTheClipboard)
{
    // A tab parts the name from its abbreviation. The colon in the name is there because it parts
    // columns on the clipboard, and the second journal has no abbreviation at all.
    const CPath in = folder.write("in.txt", "Journal of Cell: Biology\tJ. Cell Biol.\r\nNature\r\n");
    open("Journals", QMTermListDialogController::ListsTab);
    filePanels.answer(in);
    window.onImportList();
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"2 terms inserted into the \"Journals\" term list."));
    window.tabs().setCurrentIndex(QMTermListDialogController::TermsTab);
    EXPECT_EQ(window.countText().text(), " 2 Journals in the Journals List.");
    // One column for the full name and three for the abbreviations.
    EXPECT_EQ(window.termsView().model()->columnCount(), 4);

    filePanels.answer(folder / "out.txt");
    window.onExportList();
    // Lines end in a bare line feed whatever the imported file had, and empty abbreviations at the
    // end of a line leave no tabs behind.
    EXPECT_EQ(ContentsOf(folder / "out.txt"), "Journal of Cell: Biology\tJ. Cell Biol.\nNature\n");

    selectTerms({0});
    window.copyTermsToPasteboard();
    // On the clipboard a colon stands between the four columns, three to a journal, even where the
    // columns are empty: hence the two at the end. The colon within the name is escaped with a
    // backslash to tell it from those.
    EXPECT_EQ(QApplication::clipboard()->text(), "Journal of Cell\\: Biology:J. Cell Biol.::");
    // Takes the journal out so that pasting has to bring it back, with its name unescaped and its
    // abbreviation in the first place. Nature is left in the list, and Science is pasted without
    // any colons.
    FailOnError(list("Journals")->DeleteTerms(std::vector{0}, nullptr));
    QApplication::clipboard()->setText("Journal of Cell\\: Biology:J. Cell Biol.::\r\nScience\r\n");
    EXPECT_TRUE(window.insertTermsFromPasteboard());
    EXPECT_THAT(shownTerms(), ElementsAre("Journal of Cell: Biology", "Nature", "Science"));
    EXPECT_EQ(list("Journals")->GetTerm(0).abbreviations[0], "J. Cell Biol.");
}

// Copy takes the rows from the first selected to the last. Copying more than 100 and deleting more than 500
// show their progress; a copy cancelled leaves the clipboard as it was, and a cut the terms.
TEST_F(TermLists, ManyTermsCopiedOrDeletedShowTheirProgress)
{
    // Padding the numbers to four digits makes the alphabetical order that of the numbers, so row
    // 1 holds "term 0001" and the rows can be told from the text. 1100 terms are enough for the
    // two large deletions at the end.
    std::vector<Quillmark::Term> terms;
    for (int number = 0; number < 1100; ++number)
        terms.push_back({QString("term %1").arg(number, 4, 10, QChar('0')).toStdString()});
    int added = 0;
    FailOnError(list("Keywords")->AddTerms(terms, added));
    open("Keywords", QMTermListDialogController::TermsTab);
    // Rows 2 and 3 are not selected, yet they are copied along with the ends.
    selectTerms({1, 4});
    window.copyTermsToPasteboard();
    EXPECT_EQ(QApplication::clipboard()->text(), "term 0001\nterm 0002\nterm 0003\nterm 0004");

    // With no delay the progress window appears however fast the work is done, so the test doesn't
    // depend on the speed of the machine.
    const QMProgressWindowController::ShowDelay atOnce(std::chrono::milliseconds(0));
    QStringList prompts;
    // Labels without text are skipped, so that the list holds just the prompts and can be compared
    // as a whole at the end.
    const auto readPrompt = [&](QDialog& progress) {
        for (const QLabel* label : progress.findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                prompts.push_back(label->text());
        }
    };
    // Selects the rows as one range from 0 to count - 1, in place of hundreds of single
    // selections. The count must be at least 1.
    const auto selectFirst = [&](int count) {
        window.termsView().clearSelection();
        const QAbstractItemModel& model = *window.termsView().model();
        window.termsView().selectionModel()->select(
            QItemSelection(model.index(0, 0), model.index(count - 1, 0)),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    selectTerms({0, 101});
    QApplication::clipboard()->setText("before");
    {
        // The block ends this handler before the next one is set up. It reads the prompt first,
        // while the labels are still there, and then cancels.
        const OnceProgressShows cancel([&](QDialog& progress) {
            readPrompt(progress);
            progress.reject();
        });
        window.copyTermsToPasteboard();
    }
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    {
        // A cut copies first and deletes afterwards, so cancelling the copy has to stop the
        // deletion too. This handler records no prompt.
        const OnceProgressShows cancel([&](QDialog& progress) { progress.reject(); });
        emit window.termsView().cutNotification();
    }
    EXPECT_EQ(list("Keywords")->GetTermCount(), 1100) << "a cut whose copy was cancelled deletes nothing";
    selectTerms({0, 100});
    {
        const OnceProgressShows read(readPrompt);
        window.copyTermsToPasteboard();
    }
    // Rows 0 to 100 are 101 terms, with a line feed between them and none after the last, hence
    // 100.
    EXPECT_EQ(QApplication::clipboard()->text().count('\n'), 100);

    // 501 and 500 lie on either side of the limit for showing progress on a deletion. Together
    // they take 1001 of the 1100 terms, which leaves 99.
    for (const int count : {501, 500}) {
        selectFirst(count);
        const OnceProgressShows read(readPrompt);
        window.onDeleteTerm();
    }
    EXPECT_EQ(list("Keywords")->GetTermCount(), 99);
    // "Copying Terms" comes from the cancelled copy of rows 0 to 101, and "Deleting Terms" from
    // the deletion of 501. The copy of rows 0 to 100 and the deletion of 500 add nothing to the
    // list.
    EXPECT_THAT(prompts, ElementsAre("Copying Terms", "Deleting Terms"));
}

TEST_F(TermLists, AJournalsFullNameIsShownWholeAndEachAbbreviationAsWideAsWhatItHolds)
{
    const std::string name = "Journal of the American Society for Information Science and Technology";
    int added = 0;
    FailOnError(list("Journals")
                    ->AddTerms(std::vector<Quillmark::Term>{{name, {"J Am Soc Inf Sci Technol"}}}, added));
    window.show();
    open("Journals", QMTermListDialogController::TermsTab);
    const QHeaderView& header = *window.termsView().horizontalHeader();
    // Measured in the view's own font, so that the expected width follows the platform's.
    const int nameWidth = window.termsView().fontMetrics().horizontalAdvance(QString::fromStdString(name));
    // The first size, where the screen holds it, and narrower and wider ones.
    for (const QSize size : {QSize(940, 520), QSize(480, 360), QSize(1300, 600)}) {
        window.resize(size);
        QApplication::processEvents();
        SCOPED_TRACE(size.width());
        EXPECT_GE(header.sectionSize(0), nameWidth);
        // Column 2 is the second abbreviation, which this journal lacks, so the column needs no
        // more than its heading asks for.
        EXPECT_EQ(header.sectionSize(2), header.sectionSizeHint(2));
        // The columns together fill the view at any of these sizes. Only at 480 do they go past
        // it, since the full name isn't cut, and the view then scrolls sideways.
        EXPECT_GE(header.length(), window.termsView().viewport()->width());
        EXPECT_EQ(header.length() > window.termsView().viewport()->width(), size.width() == 480);
    }
}

// A window narrower than the terms of its list opens as wide as they need, where the screen has room, and
// else as wide as the screen, its terms scrolling sideways: none is cut short, of a list of terms, of names
// or of journals, whose full name takes the room that the abbreviations leave.
TEST_F(TermLists, OpenWideEnoughForTheirTermsWithinTheScreen)
{
    const std::string term = "Programmed cell death in the developing mammalian nervous system";
    const std::string longer =
        term + " under oxidative stress, with notes on the permeability of mitochondria";
    const int room = RoomOnScreen(window).width();
    // The flag tells whether the screen has room for the text. Where it has, the window must stop
    // short of the screen's width; where it hasn't, it must take exactly that width and scroll.
    const struct {
        const char* list;
        std::string text;
        bool fits;
    } cases[] = {
        {"Keywords", term, true},
        {"Keywords", longer, false},
        {"Authors", "Montgomery-Fairweather, Alexandrina Josephine Wilhelmina Katharina", true},
        {"Journals", "Annual Review of Developmental Neurobiology", true},
        {"Journals", longer, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        int added = 0;
        // Compared as a string_view, since == between two char pointers would compare addresses
        // and not the names.
        const bool journals = row.list == std::string_view("Journals");
        FailOnError(list(row.list)->AddTerms(
            std::vector<Quillmark::Term>{{row.text, {journals ? "Abbr" : ""}}}, added));

        // A new window for each case, because the width it takes when first shown is what is
        // tested, and one shown before would bring its earlier size along.
        QMTermListDialogController dialog;
        dialog.loadPopups();
        dialog.initDialog(0, nullptr, QMTermListDialogController::TermsTab, library); // Which lists it has.
        dialog.initDialog(static_cast<int>(dialog.termListNames().indexOf(row.list)), nullptr,
                          QMTermListDialogController::TermsTab, library);
        // Narrower than any of the texts needs, so a column that is wide enough afterwards shows
        // that the window has grown by itself.
        dialog.resize(480, 400);
        dialog.show();
        QApplication::processEvents();
        const QTableView& terms = dialog.termsView();
        const QHeaderView& header = *terms.horizontalHeader();
        // Qt's styles draw an item's text inset by the focus frame's margin plus one pixel, on the
        // left and on the right. A column just as wide as the text would therefore still cut it
        // short.
        const int margin =
            2 * (terms.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &terms) + 1);
        EXPECT_GE(header.sectionSize(0),
                  terms.fontMetrics().horizontalAdvance(QString::fromStdString(row.text)) + margin);
        EXPECT_EQ(header.length() <= terms.viewport()->width(), row.fits);
        // It grows once shown, within the room that its frame leaves.
        if (row.fits)
            EXPECT_LT(dialog.width(), RoomOnScreen(dialog).width());
        else
            EXPECT_EQ(dialog.width(), RoomOnScreen(dialog).width());
        // The term's own dialog too, which scrolls where the screen is too narrow.
        selectTerms(dialog, {0});
        inDialog<QMNewTermController>([&row, room](QMNewTermController& term) {
            // Lets the dialog take its final size and layout before the field is measured.
            QApplication::processEvents();
            const QLineEdit& field = term.field(0);
            QStyleOptionFrame option;
            option.initFrom(&field);
            // The room that is left for text: the inside of the field's frame, less the two pixels
            // that QLineEdit keeps free at either end.
            const int shown =
                field.style()->subElementRect(QStyle::SE_LineEditContents, &option, &field).width() - 2 * 2;
            EXPECT_EQ(shown >= field.fontMetrics().horizontalAdvance(field.text()), row.fits);
            EXPECT_EQ(term.width() == room, !row.fits);
        });
        dialog.onEditTerm();
        // Empties the list by naming each of its rows, 0 up to the count less one. Keywords and
        // Journals come up twice in the cases, and a text left over from the first would be
        // measured with the second.
        std::vector<int> all(list(row.list)->GetTermCount());
        std::iota(all.begin(), all.end(), 0);
        FailOnError(list(row.list)->DeleteTerms(all, nullptr));
    }
}

// Of a long list, the widest term is measured wherever it sorts, and the narrowest that is longer too.
TEST_F(TermLists, OfALongListAreMeasuredWhereverTheWidestSorts)
{
    std::vector<Quillmark::Term> terms;
    for (int i = 0; i < 3000; ++i)
        terms.push_back({"mouse " + std::to_string(i)});
    // Ten characters and then 50 W's make 60. The term below has ten and then 60 - 9 = 51 i's, so
    // 61: longer by a character but far narrower. Choosing the term to measure by its length alone
    // would pick the wrong one.
    const std::string widest = "Zebrafish " + std::string(50, 'W');
    terms.push_back({widest});
    terms.push_back({"zebrafish " + std::string(widest.size() - 9, 'i')});
    int added = 0;
    FailOnError(list("Keywords")->AddTerms(terms, added));

    QMTermListDialogController dialog;
    dialog.loadPopups();
    dialog.initDialog(0, nullptr, QMTermListDialogController::TermsTab, library);
    dialog.initDialog(static_cast<int>(dialog.termListNames().indexOf("Keywords")), nullptr,
                      QMTermListDialogController::TermsTab, library);
    dialog.resize(480, 400);
    dialog.show();
    QApplication::processEvents();
    const QTableView& table = dialog.termsView();
    ASSERT_EQ(table.model()->rowCount(), 3002);
    // Makes sure that the widest term is the very last row, far from those in view when the window
    // opens. Case is disregarded in sorting, so the i's come before the W's.
    ASSERT_EQ(table.model()->index(3001, 0).data().toString(), QString::fromStdString(widest));
    const int margin = 2 * (table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1);
    EXPECT_GE(table.horizontalHeader()->sectionSize(0),
              table.fontMetrics().horizontalAdvance(QString::fromStdString(widest)) + margin);
}

TEST_F(TermLists, NewTermsAreTypedOneAfterAnother)
{
    open("Keywords", QMTermListDialogController::TermsTab);
    inDialog<QMNewTermController>([](QMNewTermController& terms) {
        // The keystrokes below go to whatever widget has the focus, which needs an active window.
        activate(&terms);
        // As the buttons stand on a desktop that puts Save first, Cancel follows it.
        QWidget::setTabOrder(&terms.saveButton(),
                             terms.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel));
        // The field isn't named when typing, so this works only if Save stores the term, empties
        // the field and gives it the focus again. Otherwise the second term would be lost or
        // joined to the first.
        for (const char* term : {"mice", "rats"}) {
            QTest::keyClicks(QApplication::focusWidget(), term);
            QTest::mouseClick(&terms.saveButton(), Qt::LeftButton);
        }
        QTest::keyClicks(QApplication::focusWidget(), "voles");
        // Return saves the last term and ends the dialog, so "voles" is stored without a click on
        // Save.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    window.onNewTerm();
    EXPECT_THAT(shownTerms(), ElementsAre("mice", "rats", "voles"));
}

TEST_F(TermLists, TermsAreEditedInOneStepAndInsertedIntoTheField)
{
    int added = 0;
    FailOnError(list("Keywords")->AddTerms(std::vector<Quillmark::Term>{{"A"}, {"B"}, {"C"}}, added));
    const RecordId id = add({{Field::Title, L"Something"}});
    library->editReferences(ListOf({id}));
    auto* editor = library->providers().find<IReferenceEditors>()->getOpenRefWinCon(id);
    activate(editor->recordView()->window());
    // A cast to a reference throws if the record view is of another type, which fails the test
    // here and not at some later use.
    auto& table = dynamic_cast<QMRefItemTable&>(*editor->recordView());
    ASSERT_TRUE(table.selectRow(Field::Keywords));

    // The field's own menu opens the list on the reference window's library.
    const CommandState state = stateOf("tools.openTermLists");
    EXPECT_TRUE(state.enabled);
    // Moves the focus out of the table to the box of reference types. The assertion after it makes
    // sure that it has really left, or the loop would prove nothing.
    table.parentWidget()->findChild<QComboBox*>()->setFocus();
    ASSERT_FALSE(table.isAncestorOf(QApplication::focusWidget()));
    for (const char* command : {"tools.openTermLists", "tools.defineTermLists", "tools.linkTermLists"})
        EXPECT_TRUE(stateOf(command).enabled) << command << " with the reference type focused";
    ASSERT_TRUE(table.selectRow(Field::Keywords));
    // The table is handed over as the source, which is where Insert Term puts the terms.
    open("Keywords", QMTermListDialogController::TermsTab, &table);
    // Row 2 is "C", the term to be renamed. "A" is refused for it as another row has it, and "Cee"
    // is free.
    selectTerms({2});
    inDialog<QMNewTermController>([](QMNewTermController& edit) {
        edit.field(0).setText("A");
        EXPECT_FALSE(edit.okButton().isEnabled()) << "A is there already";
        EXPECT_EQ(edit.note().text(), "“A” is in the list already.");
        EXPECT_FALSE(edit.saveButton().isVisible());
        edit.field(0).setText("Cee");
        EXPECT_TRUE(edit.note().text().isEmpty());
        edit.okButton().click();
    });
    // The view must show "Cee" in place of "C" and not beside it: the edit replaces the term.
    window.onEditTerm();
    EXPECT_THAT(shownTerms(), ElementsAre("A", "B", "Cee"));

    selectTerms({0, 1});
    EXPECT_TRUE(window.button("Insert Term").isEnabled());
    window.onInsertTerm();
    // The same two terms are parted by a line feed in the table's text and by a carriage return in
    // the record's field.
    EXPECT_EQ(table.getEntireTextField(), "A\nB");
    EXPECT_EQ(editor->record().GetField(Field::Keywords).text(), L"A\rB");

    // The menu acts on the field that has the keyboard, so the reference window is brought back to
    // the front and its row selected again.
    activate(editor->recordView()->window());
    ASSERT_TRUE(table.selectRow(Field::Keywords));
    inDialog<QMTermListDialogController>([](QMTermListDialogController& lists) {
        ASSERT_TRUE(lists.currentList());
        EXPECT_EQ(lists.currentList()->GetName(), "Keywords");
        EXPECT_EQ(lists.tabs().currentIndex(), QMTermListDialogController::TermsTab);
    });
    EXPECT_TRUE(choose("tools.openTermLists", "Keywords Term List"));

    // Its key opens the list of the field that has the keyboard, and the first for a field without one.
    for (const auto& [field, name] : {std::pair{Field::Keywords, "Keywords"}, {Field::Title, "Authors"}}) {
        activate(editor->recordView()->window());
        ASSERT_TRUE(table.selectRow(field));
        // The checks on the list stand inside the handler and wouldn't run if the key opened
        // nothing, so this flag shows that it did.
        bool opened = false;
        inDialog<QMTermListDialogController>([&, name](QMTermListDialogController& lists) {
            opened = true;
            ASSERT_TRUE(lists.currentList());
            EXPECT_EQ(lists.currentList()->GetName(), name);
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(opened) << name;
    }
}

// A list stored without a name, as a damaged file may hold it, is left out of the menu, and the others open
// still at their own index.
TEST_F(TermLists, AListThatCantBeReadIsLeftOutOfTheMenu)
{
    // Kept before the library is closed, since the path is needed afterwards to change the file
    // and to open it again.
    const CPath path = library->getDatabase()->GetPath();
    ASSERT_TRUE(documents().closeDocument(*library));
    settle();
    // Written while the library is closed, so that opening it reads the changed table. The
    // nameless list comes before Places, so Places is fourth in the menu but fifth among the
    // stored lists.
    RunSql(path, "INSERT INTO term_list VALUES (4, '', 0, 0, ''), (5, 'Places', 0, 0, '')");
    library = documents().openLibrary(path);
    ASSERT_TRUE(library);
    activate(library->window());
    QStringList titles;
    for (const MenuEntry& entry : CommandRouter::shared().entries("tools.openTermLists", library->window()))
        titles << entry.title;
    EXPECT_THAT(titles, testing::ElementsAre("Authors Term List", "Journals Term List", "Keywords Term List",
                                             "Places Term List"));
    // Were the place in the menu taken for the index of the list, the nameless one would be opened
    // and not Places.
    inDialog<QMTermListDialogController>([](QMTermListDialogController& lists) {
        ASSERT_TRUE(lists.currentList());
        EXPECT_EQ(lists.currentList()->GetName(), "Places");
    });
    EXPECT_TRUE(choose("tools.openTermLists", "Places Term List"));
}

TEST_F(TermLists, ASearchRowTakesTermsOfItsField)
{
    int added = 0;
    FailOnError(list("Authors")->AddTerms(std::vector<Quillmark::Term>{{"Li, Bo"}}, added));
    activate(library->window());
    ASSERT_TRUE(run("tools.search"));
    auto* row = library->window()->findChild<SearchTermView*>();
    ASSERT_NE(row, nullptr);
    // The focus tells the command which row to serve. The field of that row, Author, then decides
    // that the list is Authors.
    row->textView().setFocus();
    ASSERT_EQ(row->FieldIDForSelectedRow(), Field::Author);
    inDialog<QMTermListDialogController>([](QMTermListDialogController& lists) {
        EXPECT_EQ(lists.currentList()->GetName(), "Authors");
        selectTerms(lists, {0});
        // Inserted from within the dialog, which got its source from the command and not from the
        // test, so the text must find its way back to the row by itself.
        lists.onInsertTerm();
    });
    EXPECT_TRUE(choose("tools.openTermLists", "Authors Term List"));
    EXPECT_EQ(row->textView().toPlainText(), "Li, Bo");
}

TEST_F(TermLists, AJournalColumnLeftOutKeepsTheOthersInPlace)
{
    add({{Field::SecondaryTitle, L"Journal of Cells"}, {Field::AlternateTitle, L"J Cells"}});
    open("Journals", QMTermListDialogController::ListsTab);
    inDialog<QMJournalListUpdateController>([](QMJournalListUpdateController& columns) {
        // Pop-up 0 is the journal's name and 1 to 3 are its abbreviations. The first abbreviation
        // is left without a field and the second given one, which makes a gap in the middle.
        SelectField(columns.popup(1), Field::None);
        SelectField(columns.popup(2), Field::AlternateTitle);
        EXPECT_EQ(columns.fieldsIDs(),
                  (std::vector{Field::SecondaryTitle, Field::None, Field::AlternateTitle, Field::None}));
        QTest::keyClick(&columns, Qt::Key_Return); // which presses Update List
    });
    window.onUpdateList();
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"1 term inserted into the \"Journals\" term list."));
    const Quillmark::Term journal = list("Journals")->GetTerm(0);
    EXPECT_EQ(journal.text, "Journal of Cells");
    // "J Cells" stays in the second place. Were the gap closed up, it would become the first
    // abbreviation.
    EXPECT_EQ(journal.abbreviations, (std::array<std::string, 3>{"", "J Cells", ""}));
}

// The buttons tell what failed, and the window stays: no failure reaches the event loop.
TEST_F(TermLists, AFileThatCantBeReadOrWrittenIsReported)
{
    open("Keywords", QMTermListDialogController::ListsTab);
    filePanels.answer(folder / "missing.txt");
    // Clicked as a user would, and not called directly, so that the path from the button is
    // covered. Qt doesn't support exceptions thrown through its event handling, so the failure has
    // to end in an alert.
    EXPECT_NO_THROW(window.button("Import List").click());
    EXPECT_EQ(alerts.takeTexts().size(), 1u);
    // The folder in this path doesn't exist, so the file can't be created.
    filePanels.answer(folder / "no such folder" / "Keywords.txt");
    EXPECT_NO_THROW(window.button("Export List").click());
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(L"Service Error: Write Permission Error"));

    // A library given the name of a term list.
    const auto bytes = CFileUtils::read(library->getDatabase()->GetPath());
    ASSERT_TRUE(bytes);
    filePanels.answer(folder.write("Library.txt", *bytes));
    window.onImportList();
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(L"“Library.txt” is not a list of terms, as it is not a text file. "
                            L"Nothing was imported."));
    // Neither of the two failed imports has left a term behind.
    EXPECT_EQ(list("Keywords")->GetTermCount(), 0);
}
