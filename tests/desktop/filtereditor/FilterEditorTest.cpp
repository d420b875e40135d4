/*
 * Drives the filter and connection editor windows as a user would, then checks what reached the
 * open document, the saved file or an imported record. A test launches the application, opens an
 * editor through the shared feature, brings up a page by its title, works the controls or calls
 * the page's LoadData and StoreData, and reads the document behind the window. Controls are looked
 * up on the page now shown, so the page has to be chosen first. Answers to alerts and dialogs are
 * lined up before the command that raises them. Windows stay open until closed, so tests clear the
 * modified flag or line up an answer before a window goes.
 */
#include "desktop/content/ContentManagerFactory.h"
#include "desktop/content/manager/ContentManagerController.h"
#include "desktop/content/manager/ContentManagerWindow.h"
#include "desktop/filtereditor/FilterEditorFeature.h"
#include "desktop/filtereditor/pages/ConnectionSearchAttributes.h"
#include "desktop/filtereditor/pages/FilterFieldEditPage.h"
#include "desktop/filtereditor/pages/FilterTemplates.h"
#include "desktop/filtereditor/pages/SearchAttributeRows.h"
#include "desktop/filtereditor/pages/TemplateRows.h"
#include "desktop/filtereditor/window/QMFilterEditorController.h"
#include "desktop/shell/editing/ReferenceCommands.h"
#include "desktop/shell/features/Providers.h"
#include "desktop/shell/library/ImportMessages.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/text/QtText.h"
#include "gateway/RecordExchange.h"
#include "platform/settings/Keychain.h"
#include "support/ApplicationFont.h"
#include "support/Mnemonics.h"
#include "support/NextDialog.h"
#include "support/Permissions.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/tables/QMEditableTable.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <set>

using Quillmark::FilterParameter;
using Quillmark::TemplateRow;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

// A button's title as it reads, without the mark of its key.
QString shownTitle(const QAbstractButton* button)
{
    // text() returns a copy, so taking the ampersands out leaves the button and its key as they
    // are.
    return button->text().remove('&');
}

// Helpers for finding and working the editors. They hold no state of their own: the open windows
// are kept by the application's feature, and alerts, folder and filePanels come from
// ApplicationTest.
class FilterEditor : public ApplicationTest {
protected:
    static FilterEditorFeature& editors()
    {
        // The result of the cast is used at once, so the application has to be launched and its
        // registered IContentEditors has to be a FilterEditorFeature.
        return *dynamic_cast<FilterEditorFeature*>(Providers::application().find<IContentEditors>());
    }

    // Relies on windows() listing the newest window last. The reference is good until that window
    // is closed, so fetch it again after opening or closing another.
    static QMFilterEditorController& newestEditor()
    {
        EXPECT_FALSE(editors().windows().empty());
        return *editors().windows().back();
    }

    // Opens by name, or by path as documents allow, and returns the last window of the list. When
    // the document is already open no window is added, and the last one may then be another
    // document's.
    static QMFilterEditorController& edit(ContentKind kind, const QString& name)
    {
        editors().edit(kind, name);
        return newestEditor();
    }

    // Pages are nested in the tree, hence the recursive search, and the title has to match exactly
    // one item. Choosing the item is what makes currentPanel() the page, so references to controls
    // of the page are taken after this call. A failed assertion leaves this helper but not the
    // test that called it.
    static void showPage(QMFilterEditorController& window, const QString& title)
    {
        const auto found = window.pageTree().findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << title.toStdString();
        window.pageTree().setCurrentItem(found.front());
    }

    // Finds a control by its object name, "parameter" followed by the number of the
    // FilterParameter, and by its class. The search covers the current panel alone, so showPage
    // comes first; a control of another class under the same name is not found.
    template <class Control>
    static Control& control(const QMFilterEditorController& window, FilterParameter parameter)
    {
        auto* found = window.currentPanel()->findChild<Control*>(
            QString("parameter%1").arg(static_cast<int>(parameter)));
        EXPECT_TRUE(found);
        return *found;
    }

    // As the user picks it.
    static void choose(QComboBox& popup, const QString& title)
    {
        // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the
        // user. Pages that listen for that signal would miss the choice, so it is emitted by hand
        // after the index has changed.
        const int index = popup.findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        popup.setCurrentIndex(index);
        emit popup.activated(index);
    }

    // Selecting everything first makes the keys replace the old text. A line edit reports
    // editingFinished on Return or when it loses focus, neither of which happens here, so the
    // signal is emitted to let the page take the value.
    static void type(QLineEdit& field, const QString& text)
    {
        field.selectAll();
        QTest::keyClicks(&field, text);
        emit field.editingFinished();
    }

    // Compares the tag in column 0 and returns the first row that has it, or -1 when there is
    // none, so callers check the result before they use it as an index.
    static int rowWithTag(const QAbstractItemModel& rows, const QString& tag)
    {
        for (int row = 0; row < rows.rowCount(); ++row) {
            if (rows.index(row, 0).data().toString() == tag)
                return row;
        }
        return -1;
    }

    static CPath userFolder(ContentKind kind) { return TraitsOf(kind).folder.value(); }

    // Answers the next Save As with a name.
    static void nameInSaveAs(const QString& name)
    {
        // Has to be called before the command that opens the sheet. The name is captured by value
        // because the lambda runs after this function has returned, when the caller's string may
        // be gone.
        OnNextDialog([name](QDialog& sheet) {
            sheet.findChild<QLineEdit*>("name")->setText(name);
            sheet.accept();
        });
    }

    // A closed window leaves the feature's list later, through the event loop, so the list is
    // polled. The wait is for an empty list and therefore needs this to be the one editor open. A
    // modified document asks before it closes: clear its flag or line up an answer first. The
    // reference is dead afterwards.
    static void closeAndForget(QMFilterEditorController& window)
    {
        window.close();
        EXPECT_TRUE(QTest::qWaitFor([] { return editors().windows().empty(); }));
    }
};

} // namespace

// Follows one edit all the way: changed in the window of a shipped filter, saved under a new name,
// read back from disk, and at last used by an import whose record shows both changes.
TEST_F(FilterEditor, ACopyOfAShippedFilterKeepsItsChangesAndImportsByThem)
{
    ILibraryWindow& library = launchWithLibrary();
    // The bytes of the shipped file are kept to prove, after Save As, that the copy alone was
    // written.
    const CPath shipped = ContentManagerFactory::shared().files(ContentKind::Filter).pathOf("RIS");
    const auto original = CFileUtils::read(shipped);
    QMFilterEditorController& window = edit(ContentKind::Filter, "RIS");
    // "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it as set, whether or
    // not the mark is shown, so the state itself is read from isWindowModified().
    EXPECT_EQ(window.windowTitle(), "RIS[*]");
    EXPECT_EQ(window.pageTree().currentItem()->text(0), "About This Filter");
    EXPECT_FALSE(window.isWindowModified());

    showPage(window, "Templates");
    QAbstractItemModel& rows = *dynamic_cast<FilterTemplates&>(*window.currentPanel()).table().model();
    // The two spaces belong to the tag as the filter stores it. The row found here serves again
    // below as the index of the stored template.
    const int title = rowWithTag(rows, "TI  -");
    ASSERT_GE(title, 0);
    EXPECT_EQ(rows.index(title, 1).data().toString(), "Title");
    rows.setData(rows.index(title, 1), "Short Title");
    EXPECT_TRUE(window.isWindowModified());
    // A shipped filter can't be saved over even when modified; Save As is the way to keep the
    // changes.
    EXPECT_FALSE(stateOf("file.save", &window).enabled);

    showPage(window, "Author Parsing");
    // The shipped filter separates authors by a text of its own, so that field starts enabled.
    // Choosing a named separator has to disable it, as its text no longer counts.
    EXPECT_TRUE(control<QLineEdit>(window, FilterParameter::AuthorSeparatorText).isEnabled());
    choose(control<QComboBox>(window, FilterParameter::AuthorSeparator), "Semicolon");
    EXPECT_FALSE(control<QLineEdit>(window, FilterParameter::AuthorSeparatorText).isEnabled());

    nameInSaveAs("RIS Mine");
    ASSERT_TRUE(run("file.saveAs", &window));
    EXPECT_EQ(window.windowTitle(), "RIS Mine[*]");
    EXPECT_FALSE(window.isWindowModified());
    EXPECT_EQ(CFileUtils::read(shipped), original);
    closeAndForget(window);

    // Opened anew after the first window has gone, so the values come from the file and not from a
    // document still in memory.
    const FilterEditorDocument& copy = edit(ContentKind::Filter, "RIS Mine").document();
    EXPECT_EQ(copy.path(), userFolder(ContentKind::Filter) / "RIS Mine.qmf");
    // 2 is what the page stores for the choice "Semicolon".
    EXPECT_EQ(copy.GetParamInt(FilterParameter::AuthorSeparator), 2);
    // The page was showing the Generic type when the row was changed, so the template is stored
    // under Generic, at the same row number as in the grid.
    EXPECT_EQ(copy.GetParam(FilterParameter::TemplateText, TemplateRow(RefType::Generic, title)),
              "Short Title");

    // Both authors stand on one AU line, so they come apart into "Li, Bo" and "Chen, Wei" only by
    // the semicolon chosen above. The TI line has to land in Short Title and leave Title empty.
    const CPath file =
        folder.write("paper.ris", "TY  - JOUR\nAU  - Li, Bo; Chen, Wei\nTI  - A paper\nER  - \n");
    library.messages().Send(ImportRequest{.spec = {Quillmark::ImportOption::Filter, file, "RIS Mine"}});
    // Takes away whatever alerts the import raised; they are not what is tested here.
    alerts.takeTexts();
    EXPECT_THAT(TextsOf(*library.currentRecordList(), Field::ShortTitle), ElementsAre("A paper"));
    EXPECT_THAT(TextsOf(*library.currentRecordList(), Field::Title), ElementsAre(""));
    EXPECT_THAT(TextsOf(*library.currentRecordList(), Field::Author), ElementsAre("Li, Bo\rChen, Wei"));
}

// Fills in a connection's settings, saves them as a copy and opens that copy. The password has to
// be back in the reopened document although the file must not contain it.
TEST_F(FilterEditor, AConnectionKeepsItsServerAndSearchFieldsAndItsPasswordOutOfTheFile)
{
    launch();
    QMFilterEditorController& window = edit(ContentKind::Connection, "Library of Congress");
    showPage(window, "Connection Settings");
    // The password can be typed only once its check box is ticked, which click() does below along
    // with the signals a user's click would send.
    EXPECT_FALSE(control<QLineEdit>(window, FilterParameter::Password).isEnabled());
    type(control<QLineEdit>(window, FilterParameter::Host), "z3950.example.org");
    type(control<QLineEdit>(window, FilterParameter::Port), "7090");
    type(control<QLineEdit>(window, FilterParameter::Database), "Books");
    control<QCheckBox>(window, FilterParameter::UsePassword).click();
    ASSERT_TRUE(control<QLineEdit>(window, FilterParameter::Password).isEnabled());
    type(control<QLineEdit>(window, FilterParameter::Password), "s3cret-pass");
    EXPECT_TRUE(window.isWindowModified());
    // Records in any other syntax than SUTRS are MARC.
    const FilterEditorDocument& document = window.document();
    QComboBox& syntax = control<QComboBox>(window, FilterParameter::RecordSyntax);
    // SUTRS comes first on purpose: it empties the delimiter, so the "$" after XML must have been
    // set by that choice and can't be left from before. The document is read without a StoreData
    // in between, so choosing a syntax has to reach it at once.
    for (const auto& [chosen, delimiter] :
         {std::pair("SUTRS", ""), std::pair("XML", "$"), std::pair("MARC 21", "$")}) {
        choose(syntax, chosen);
        EXPECT_EQ(document.GetParam(FilterParameter::MarcDelimiter), delimiter) << chosen;
    }

    showPage(window, "Search Attributes");
    QAbstractItemModel& rows =
        *dynamic_cast<ConnectionSearchAttributes&>(*window.currentPanel()).table().model();
    // The count before the insertion is the index of the new last row, in the grid now and among
    // the stored search fields later.
    const int last = rows.rowCount();
    ASSERT_TRUE(rows.insertRow(last));
    // The asterisk parts the name from its suffix: "Shelf Mark*Call Number" is stored as the name
    // "Shelf Mark" and the suffix "Call Number".
    rows.setData(rows.index(last, 0), "Shelf Mark*Call Number");
    // Column 1 holds the value of attribute type 1. With the other five left empty, the row is
    // stored as "/1/16/2//3//4//5//6/", all six types written out.
    rows.setData(rows.index(last, 1), "16");

    const CPath copy = userFolder(ContentKind::Connection) / "LoC Mine.qmz";
    nameInSaveAs("LoC Mine");
    ASSERT_TRUE(run("file.saveAs", &window));
    const auto written = CFileUtils::read(copy);
    ASSERT_TRUE(written);
    // Finding the host first shows that the settings did reach the file, without which the missing
    // password would prove nothing.
    EXPECT_THAT(*written, HasSubstr("z3950.example.org"));
    EXPECT_THAT(*written, Not(HasSubstr("s3cret-pass")));
    closeAndForget(window);

    const FilterEditorDocument& reopened = edit(ContentKind::Connection, "LoC Mine").document();
    EXPECT_EQ(reopened.GetParam(FilterParameter::Host), "z3950.example.org");
    EXPECT_EQ(reopened.GetParamInt(FilterParameter::Port), 7090);
    EXPECT_EQ(reopened.GetParam(FilterParameter::Database), "Books");
    // Since the file was just seen to lack the password, this value has to come from where the
    // application keeps it apart from the file.
    EXPECT_EQ(reopened.GetParam(FilterParameter::Password), "s3cret-pass");
    EXPECT_EQ(reopened.GetParam(FilterParameter::SearchFieldName, last), "Shelf Mark");
    EXPECT_EQ(reopened.GetParam(FilterParameter::SearchFieldSuffix, last), "Call Number");
    EXPECT_EQ(reopened.GetParam(FilterParameter::SearchAttributes, last), "/1/16/2//3//4//5//6/");
}

// A number typed out of its field's range and saved before the field is left is saved as the field will
// show it, where it went into the file as typed: a port of 70000, 99 spaces of indentation.
TEST_F(FilterEditor, ANumberSavedWhileItIsTypedIsSavedAsItsFieldWillShowIt)
{
    // Runs the same steps on a port and on an indentation, in a copy that may be saved: type a
    // number out of range, save with the field still being edited, and compare both the document
    // and the file with the value from before.
    launch();
    const struct {
        ContentKind kind;
        const char* name;
        const char* page;
        const char* typed;
        FilterParameter parameter;
    } cases[] = {
        {ContentKind::Connection, "Library of Congress", "Connection Settings", "70000",
         FilterParameter::Port},
        {ContentKind::Filter, "RIS", "Continuation Lines", "99", FilterParameter::Indentation},
    };
    for (const auto& [kind, name, page, typed, parameter] : cases) {
        QMFilterEditorController& window = edit(kind, name);
        if (kind == ContentKind::Filter) {
            // Lines indented by 4 spaces, where the field takes a number.
            window.document().SetParamInt(FilterParameter::ContinuationMode, 4);
            window.document().SetParamInt(FilterParameter::Indentation, 4);
        }
        // Save is disabled for a shipped document, so a copy is made first. The save further down
        // then writes that copy.
        nameInSaveAs("Wrapped");
        ASSERT_TRUE(run("file.saveAs", &window));
        showPage(window, page);
        // The port's field is found by its parameter, the indentation's as the first line edit on
        // its page.
        auto& field = parameter == FilterParameter::Port ? control<QLineEdit>(window, parameter)
                                                         : *window.currentPanel()->findChild<QLineEdit*>();
        const int before = window.document().GetParamInt(parameter);
        // The keys are typed with the field focused and editingFinished is not emitted, unlike in
        // type(). The save itself has to bring the unfinished number into the document.
        field.setFocus();
        field.selectAll();
        QTest::keyClicks(&field, typed);
        // The field must let the number in as typed; if it blocked the keys, the case would pass
        // without testing anything.
        ASSERT_EQ(field.text(), typed) << name;
        EXPECT_TRUE(run("file.save", &window));
        // The number out of range gives way to the value before it: with an indentation of 4,
        // typing 99 and saving leaves 4, in the document here and in the reopened file below.
        EXPECT_EQ(window.document().GetParamInt(parameter), before) << name;
        closeAndForget(window);
        EXPECT_EQ(edit(kind, "Wrapped").document().GetParamInt(parameter), before) << name;
        closeAndForget(newestEditor());
    }
}

// At a large font the pages give up their width first: the topics keep the width of their names, where the
// list was squeezed and cut them short, "About This..." and "Continuati...".
TEST_F(FilterEditor, ShowsTheTopicsWholeAtALargeFont)
{
    // Set before the launch, so the windows are laid out in the large font from the start.
    const ApplicationFont font(16);
    launch();
    for (const auto& [kind, name] :
         {std::pair(ContentKind::Filter, "RIS"), std::pair(ContentKind::Connection, "PubMed (NLM)")}) {
        QMFilterEditorController& window = edit(kind, name);
        // Lets the pending layout finish; rectangles measured before that would be those of a
        // window not yet arranged.
        QApplication::processEvents();
        const QTreeWidget& topics = window.pageTree();
        // The iterator visits nested items too. It takes a pointer to a tree that isn't const,
        // hence the cast; nothing is changed through it.
        for (QTreeWidgetItemIterator each(const_cast<QTreeWidget*>(&topics)); *each; ++each) {
            const QRect shown = topics.visualItemRect(*each);
            // The left edge of an item includes its indentation, so a nested name needs more room:
            // one that starts at 40 and is 150 wide needs a viewport of at least 190.
            EXPECT_LE(shown.left() + topics.fontMetrics().horizontalAdvance((*each)->text(0)),
                      topics.viewport()->width())
                << name << ": " << (*each)->text(0).toStdString();
        }
        closeAndForget(window);
    }
}

// A port the file holds comes back when the field is emptied or given one beyond the range; a file without
// one keeps the standard port, where a port beyond the range became 0.
TEST_F(FilterEditor, AnEmptiedPortGetsBackItsValueAndAMissingOneStaysTheStandardOne)
{
    // "loaded" says whether the file holds a port. What the field shows at first, a number or
    // nothing, is what it must show again after either kind of input.
    launch();
    const struct {
        const char* name;
        bool loaded;
        const char* typed;
    } cases[] = {
        {"Library of Congress", true, ""},
        {"Library of Congress", true, "70000"},
        {"PubMed (NLM)", false, ""},
        {"PubMed (NLM)", false, "70000"},
    };
    for (const auto& [name, loaded, typed] : cases) {
        QMFilterEditorController& window = edit(ContentKind::Connection, name);
        showPage(window, "Connection Settings");
        QLineEdit& port = control<QLineEdit>(window, FilterParameter::Port);
        const QString shown = port.text();
        // Guards the table: if a shipped connection gains or loses its port, the case stops here
        // instead of testing the wrong thing.
        ASSERT_EQ(shown.isEmpty(), !loaded) << name;
        port.selectAll();
        // Typing an empty string sends no keys, so the field is emptied by Backspace. Without it
        // the cases that type nothing would leave the old port standing.
        QTest::keyClick(&port, Qt::Key_Backspace);
        QTest::keyClicks(&port, typed);
        emit port.editingFinished();
        window.currentPanel()->StoreData(window.document());
        EXPECT_EQ(port.text(), shown) << name << " " << typed;
        // For a file without a port, shown is empty, so the document must still hold no port:
        // neither 0 nor a number filled in for it.
        EXPECT_EQ(window.document().GetParam(FilterParameter::Port), shown) << name << " " << typed;
        // *typed is the first character, which is the terminating zero for an empty string. So
        // 70000 is answered by one alert, and an emptied field is put right silently.
        EXPECT_EQ(alerts.takeTexts().size(), *typed ? 1 : 0) << name << " " << typed;
        window.document().setDocumentEdited(false);
        closeAndForget(window);
    }
}

// The first half changes a field and reverts, the second makes a new change and closes the window
// twice, once cancelled and once without saving.
TEST_F(FilterEditor, RevertDropsTheEditsAndClosingAsksFirst)
{
    launch();
    QMFilterEditorController& window = edit(ContentKind::Filter, "Refer");
    showPage(window, "Record Layout");
    // This reference is used again after the revert, so reverting has to reload the values into
    // the page's existing controls and not build new ones.
    QLineEdit& firstTag = control<QLineEdit>(window, FilterParameter::FirstTag);
    const QString before = firstTag.text();
    const auto tagsButton = [&] {
        const auto buttons = window.currentPanel()->findChildren<QRadioButton*>();
        // Compares titles without their key marks through shownTitle. The result is used
        // unchecked, so the button has to be on the page shown.
        return *std::ranges::find(buttons, "Begins and ends with these tags", shownTitle);
    };
    EXPECT_FALSE(firstTag.isEnabled());
    tagsButton()->click();
    ASSERT_TRUE(firstTag.isEnabled());
    type(firstTag, "%Z");
    ASSERT_TRUE(run("file.revert", &window));
    // Both the text and the enabled state have to return, which shows that the choice of the radio
    // button was reverted as well as the tag.
    EXPECT_EQ(firstTag.text(), before);
    EXPECT_FALSE(firstTag.isEnabled());
    EXPECT_FALSE(window.isWindowModified());

    tagsButton()->click();
    // Cancel has to keep the window open with its edits, so that the next answer is given to a
    // second question about the same change.
    alerts.answer(L"Cancel");
    window.close();
    EXPECT_TRUE(window.isVisible());
    alerts.answer(L"Don't Save");
    closeAndForget(window);
    // These are the alerts of the whole test, so the revert can't have raised one with another
    // text.
    EXPECT_THAT(alerts.takeTexts(), testing::Each(HasSubstr(L"save the changes you made to \"Refer\"")));
}

// Covers the ways a filter gets into an editor: new and selected from the manager, and a file
// opened from any folder.
TEST_F(FilterEditor, TheManagerMakesNewFiltersAndOpensTheSelectedOnes)
{
    launch();
    ContentManagerWindow* manager = ContentManagerFactory::shared().showManager(ContentKind::Filter);
    activate(manager);
    auto buttons = manager->findChildren<QPushButton*>();
    const auto button = [&](const QString& title) {
        // The lambda takes the title without its key mark as the value to compare, since the text
        // of a button holds an ampersand where it has a key.
        const auto found =
            std::ranges::find(buttons, title, [](QPushButton* b) { return b->text().remove('&'); });
        EXPECT_NE(found, buttons.end()) << title.toStdString();
        return found == buttons.end() ? nullptr : *found;
    };
    button("New...")->click();
    EXPECT_EQ(newestEditor().windowTitle(), "Untitled Filter[*]");
    // A new filter has a title but no path until it is saved for the first time.
    EXPECT_TRUE(newestEditor().document().path().empty());

    manager->controller().selectItems({"PubMed (NLM)"});
    button("Edit...")->click();
    EXPECT_EQ(newestEditor().windowTitle(), "PubMed (NLM)[*]");
    // The second click asks for a filter that is already open and must bring up its window again:
    // the count stays at 2, the untitled filter and this one.
    button("Edit...")->click();
    EXPECT_EQ(editors().windows().size(), 2);

    const CPath file = folder / "Lab.qmf";
    ASSERT_TRUE(
        CFileUtils::copy(ContentManagerFactory::shared().files(ContentKind::Filter).pathOf("RIS"), file));
    documents().openDocumentWithContentsOfFile(file);
    EXPECT_EQ(newestEditor().document().path(), file);
    // Outside the filter folders a file is written only when the user agrees.
    newestEditor().document().setDocumentEdited(true);
    const auto saved = CFileUtils::read(file);
    ASSERT_TRUE(run("file.save", &newestEditor()));
    // The alert has to come up before anything is written. The window that is still modified
    // afterwards shows that the save did not go through.
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"outside the folders")));
    EXPECT_TRUE(newestEditor().isWindowModified());
    // The windows are left open at the end, so their flags are cleared to let them close without a
    // question.
    for (QMFilterEditorController* window : editors().windows())
        window->document().setDocumentEdited(false);
}

// Needs no application, since both functions turn a string into attributes or back.
TEST(SearchAttributeRows, ReadsPairsInAnyOrderAndWritesAllSixTypes)
{
    using SearchAttributeRows::Attributes;
    // A stored string is a run of "/type/value" pairs, and types 1 to 6 fill places 0 to 5. So
    // "/4/1/1/21" puts "1" at place 3 and "21" at place 0. Other types are dropped with their
    // values, and of two values for one type the later wins: "/7/9/1/5/12/3/1/6" leaves just "6".
    // An empty piece where a type is due is skipped alone, so "/1/4//2/3" still reads type 2 as 3.
    // A type at the end without a value counts as empty.
    const struct {
        const char* stored;
        Attributes attributes;
    } cases[] = {
        {"/1/4/2/3/3/3/4/1/5/100/6/1", {"4", "3", "3", "1", "100", "1"}},
        {"/4/1/1/21", {"21", "", "", "1", "", ""}},
        {"/1/4/2//3//4//5//6/", {"4", "", "", "", "", ""}},
        {"/7/9/1/5/12/3/1/6", {"6", "", "", "", "", ""}},
        {"/1/4//2/3", {"4", "3", "", "", "", ""}},
        {"//1/4/3", {"4", "", "", "", "", ""}},
        {"", {}},
    };
    for (const auto& [stored, attributes] : cases) {
        EXPECT_EQ(SearchAttributeRows::Parse(stored), attributes) << stored;
        // Formatting need not give back the stored string, as it puts the types in order and
        // writes empty ones too. What has to survive the round trip is the attributes.
        EXPECT_EQ(SearchAttributeRows::Parse(SearchAttributeRows::Format(attributes)), attributes) << stored;
    }
}

// Writes a value into the document, loads the page from it and stores the page back. A value the
// page can show has to return unchanged, and the table names what the others become.
TEST_F(FilterEditor, PagesShowStoredChoicesAtTheirPlacesAndStoreThemBack)
{
    launch();
    editors().newDocument(ContentKind::Filter);
    QMFilterEditorController& window = newestEditor();
    FilterEditorDocument& document = window.document();
    // Values that match no choice fall to one: "9" for the parentheses comes back as "1", a layout
    // of "7" as "0", a start column of "5" as "8". An empty delimiter is a valid value and stays
    // empty, while an empty accession setting comes back as "false".
    const struct {
        const char* page;
        FilterParameter parameter;
        const char* stored;
        const char* storedBack;
    } cases[] = {
        {"Author Parsing", FilterParameter::AuthorNameOrder, "", "1"},
        {"Author Parsing", FilterParameter::AuthorSeparator, "5", "5"},
        {"Editor Parsing", FilterParameter::EditorParentheses, "2", "2"},
        {"Editor Parsing", FilterParameter::EditorParentheses, "9", "1"},
        {"Record Layout", FilterParameter::RecordLayout, "1", "1"},
        {"Record Layout", FilterParameter::RecordLayout, "7", "0"},
        {"MARC Records", FilterParameter::MarcDelimiter, "", ""},
        {"MARC Records", FilterParameter::MarcDelimiter, "#", "#"},
        {"MARC Records", FilterParameter::MarcStartColumn, "5", "8"},
        {"MARC Records", FilterParameter::MarcStartColumn, "6", "6"},
        {"MARC Records", FilterParameter::MarcAccession, "", "false"},
        {"Source Parsing", FilterParameter::SourceTag, "XX", "XX"},
        {"Reference Type", FilterParameter::DefaultReferenceType, "17", "17"},
    };
    for (const auto& [page, parameter, stored, storedBack] : cases) {
        showPage(window, page);
        // Sets the document behind the page's back, so LoadData has to follow before the controls
        // show the value.
        document.SetParam(parameter, stored);
        window.currentPanel()->LoadData(document);
        window.currentPanel()->StoreData(document);
        EXPECT_EQ(document.GetParam(parameter), storedBack) << page << " " << static_cast<int>(parameter);
    }

    showPage(window, "Continuation Lines");
    // In mode 4 a stored 255 is shown as an empty field, in mode 1 as the number. Either way the
    // 255 has to be stored back, so the empty field must not turn into 0.
    const struct {
        int mode, spaces;
        const char* shown;
    } continuations[] = {{4, 255, ""}, {4, 4, "4"}, {1, 255, "255"}};
    for (const auto& [mode, spaces, shown] : continuations) {
        document.SetParamInt(FilterParameter::ContinuationMode, mode);
        document.SetParamInt(FilterParameter::Indentation, spaces);
        window.currentPanel()->LoadData(document);
        EXPECT_EQ(window.currentPanel()->findChild<QLineEdit*>()->text(), shown);
        window.currentPanel()->StoreData(document);
        EXPECT_EQ(document.GetParamInt(FilterParameter::ContinuationMode), mode);
        EXPECT_EQ(document.GetParamInt(FilterParameter::Indentation), spaces);
    }
    document.setDocumentEdited(false);
}

// A source that no row matches goes whole into the field that the page shows, so the page shows none until
// the filter names one.
TEST_F(FilterEditor, TheFieldForAWholeSourceShowsNoneUntilOneIsChosen)
{
    launch();
    editors().newDocument(ContentKind::Filter);
    QMFilterEditorController& window = newestEditor();
    FilterEditorDocument& document = window.document();
    // Set before the page is shown: the field popup has to be enabled for the checks below.
    document.SetParamInt(FilterParameter::KeepUnparsedSource, 1);
    showPage(window, "Source Parsing");
    auto& field = control<QComboBox>(window, FilterParameter::UnparsedSourceField);
    // One value is missing and the other matches no item of the popup. Both show no choice, and
    // storing must leave them as they were, so that merely showing the page does not rewrite a
    // filter.
    for (const char* stored : {"", "9999"}) {
        document.SetParam(FilterParameter::UnparsedSourceField, stored);
        window.currentPanel()->LoadData(document);
        EXPECT_TRUE(field.isEnabled());
        EXPECT_EQ(field.currentIndex(), -1) << stored;
        EXPECT_EQ(field.currentText(), "") << stored;
        window.currentPanel()->StoreData(document);
        EXPECT_EQ(document.GetParam(FilterParameter::UnparsedSourceField), stored);
    }

    // The title is looked up by the field's number, so the test does not depend on how the popup
    // words it.
    const QString notes = field.itemText(field.findData(static_cast<int>(Field::Notes)));
    document.SetParamInt(FilterParameter::UnparsedSourceField, static_cast<int>(Field::Notes));
    window.currentPanel()->LoadData(document);
    EXPECT_EQ(field.currentText(), notes);
    // Emptied and loaded again first, so the value stored at the end can come from the user's
    // choice alone and not from the line that set it above.
    document.SetParam(FilterParameter::UnparsedSourceField, "");
    window.currentPanel()->LoadData(document);
    choose(field, notes);
    window.currentPanel()->StoreData(document);
    EXPECT_EQ(document.GetParamInt(FilterParameter::UnparsedSourceField), static_cast<int>(Field::Notes));
    document.setDocumentEdited(false);
}

TEST_F(FilterEditor, TemplateRowsKeepTheirPlacesAndTheTypesWithRowsAreMarked)
{
    launch();
    editors().newDocument(ContentKind::Filter);
    QMFilterEditorController& window = newestEditor();
    FilterEditorDocument& document = window.document();
    // The row without a tag is stored in its place, so three rows are counted and the third keeps
    // index 2. Loading leaves it out and returns the first and the third.
    TemplateRows::Store(document, RefType::Book, {{"A", "Title"}, {"", "Year"}, {"C", "Year"}});
    EXPECT_EQ(document.GetParamInt(FilterParameter::TemplateRowCount, static_cast<int>(RefType::Book)), 3);
    EXPECT_EQ(document.GetParam(FilterParameter::TemplateTag, TemplateRow(RefType::Book, 1)), "");
    EXPECT_THAT(TemplateRows::Load(document, RefType::Book),
                ElementsAre(QStringList{"A", "Title"}, QStringList{"C", "Year"}));
    // A type without stored rows loads as one empty row, which gives the user a row to type in.
    EXPECT_THAT(TemplateRows::Load(document, RefType::Thesis), ElementsAre(QStringList{"", ""}));
    // Rows pasted from another type's grid are translated to the names of this one.
    EXPECT_EQ(TemplateRows::Translate("Secondary Title, Volume(Number) {IGNORE}", RefType::Generic,
                                      RefType::JournalArticle),
              "Journal, Volume(Issue) {IGNORE}");
    // The way back. The "Title" after the colon is a field of its own and stays, apart from the
    // one inside "Secondary Title".
    EXPECT_EQ(TemplateRows::Translate("Journal: Title", RefType::JournalArticle, RefType::Generic),
              "Secondary Title: Title");

    showPage(window, "Templates");
    auto& page = dynamic_cast<FilterTemplates&>(*window.currentPanel());
    QComboBox& types = page.referenceTypes();
    // The popup marks a type that has rows through the check state of its item.
    const auto marked = [&](const QString& type) {
        return types.itemData(types.findText(type), Qt::CheckStateRole).toInt() == Qt::Checked;
    };
    EXPECT_TRUE(marked("Book"));
    EXPECT_FALSE(marked("Thesis"));
    // Leaving a type stores its rows. The tag typed for Thesis therefore has to be in the
    // document, and Thesis marked, once Book is chosen again.
    choose(types, "Thesis");
    page.table().model()->setData(page.table().model()->index(0, 0), "T1");
    choose(types, "Book");
    EXPECT_TRUE(marked("Thesis"));
    EXPECT_EQ(document.GetParam(FilterParameter::TemplateTag, TemplateRow(RefType::Thesis, 0)), "T1");
    // The filter's default reference type stands in bold, looked up by its number. Book is
    // compared as one that is not the default of a new filter.
    const QString standard =
        types.itemText(types.findData(document.GetParamInt(FilterParameter::DefaultReferenceType)));
    EXPECT_TRUE(types.itemData(types.findText(standard), Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(types.itemData(types.findText("Book"), Qt::FontRole).value<QFont>().bold());
    document.setDocumentEdited(false);
}

// The same command does two things by what the clipboard holds: rows copied from a grid are
// inserted as rows, other text goes into the cell being typed in.
TEST_F(FilterEditor, PasteAsPlainTextInACellTakesTheGridsCopiedRowsOrElseTheText)
{
    launch();
    editors().newDocument(ContentKind::Filter);
    QMFilterEditorController& window = newestEditor();
    showPage(window, "Templates");
    QMEditableTable& grid = dynamic_cast<FilterTemplates&>(*window.currentPanel()).table();
    QAbstractItemModel& rows = *grid.model();
    rows.setData(rows.index(0, 0), "T1");
    rows.setData(rows.index(0, 1), "Title");
    grid.selectRow(0);
    grid.copy();
    // The command is sent to the widget with the focus, which is the cell's editor while a cell is
    // edited, and it has to be enabled there.
    const auto pasteAsPlainText = [&] {
        EXPECT_TRUE(CommandRouter::shared().state(kEditPasteAsPlainText.id, window.focusWidget()).enabled);
        CommandRouter::shared().run(kEditPasteAsPlainText.id, window.focusWidget());
    };

    // Typing in the row's template: the copied row goes in below it, and the row stays.
    grid.editCell(0, 1);
    pasteAsPlainText();
    // A new filter starts with one row, so two means the copied one was inserted once. Its tag is
    // in row 1, and the template under edit in row 0 is unchanged.
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.index(1, 0).data().toString(), "T1");
    EXPECT_EQ(rows.index(0, 1).data().toString(), "Title");

    // Replaces the copied rows on the clipboard, so the next paste finds plain text alone.
    QApplication::clipboard()->setText("Year");
    grid.editCell(1, 1);
    auto* cell = qobject_cast<QLineEdit*>(grid.indexWidget(rows.index(1, 1)));
    ASSERT_TRUE(cell);
    // With all of the cell selected, the pasted text replaces "Title" instead of joining it.
    cell->selectAll();
    pasteAsPlainText();
    EXPECT_EQ(cell->text(), "Year");
    EXPECT_EQ(rows.rowCount(), 2);
    window.document().setDocumentEdited(false);
}

TEST_F(FilterEditor, InsertFieldHoldsItsTitleAndArrowInALargeFont)
{
    // Works out the room for the title from the style's own measures, since a title cut short
    // can't be read from the button's text.
    launch();
    editors().newDocument(ContentKind::Filter);
    QMFilterEditorController& window = newestEditor();
    QFont large = window.font();
    large.setPointSize(30);
    // Set on the window before the page is shown, so the page and its buttons come up in the large
    // font.
    window.setFont(large);
    showPage(window, "Templates");
    const auto buttons = window.currentPanel()->findChildren<QPushButton*>();
    const auto found = std::ranges::find(buttons, "Insert Field", shownTitle);
    ASSERT_NE(found, buttons.end());
    QPushButton& insert = **found;
    ASSERT_TRUE(insert.menu());
    // The size hint is what a layout goes by, so the button is measured at the size it asks for
    // itself and not at one that a wide window happens to give it.
    insert.resize(insert.sizeHint());
    QStyleOptionButton option;
    option.initFrom(&insert);
    // initFrom copies the general state of a widget but knows nothing of menus. Without this flag
    // the style would measure a button that has no arrow.
    option.features |= QStyleOptionButton::HasMenu;
    const int room = insert.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &insert).width() -
                     insert.style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, &insert);
    // The contents less the arrow have to hold the title: contents of 300 with an arrow of 30
    // leave 270 for it. The title is measured without its key mark, which takes no width.
    EXPECT_GE(room, insert.fontMetrics().horizontalAdvance(shownTitle(&insert)));
}

// The field name takes the place of what is selected in the template being typed, or goes in at the
// insertion point, also into a template that is still empty.
TEST_F(FilterEditor, InsertFieldReplacesTheSelectionOfTheTemplateBeingTyped)
{
    launch();
    editors().newDocument(ContentKind::Filter);
    QMFilterEditorController& window = newestEditor();
    showPage(window, "Templates");
    auto& page = dynamic_cast<FilterTemplates&>(*window.currentPanel());
    QMEditableTable& grid = page.table();
    QAbstractItemModel& rows = *grid.model();
    const auto buttons = page.findChildren<QPushButton*>();
    QPushButton& insert = **std::ranges::find(buttons, "Insert Field", shownTitle);
    // Triggers the menu's action without opening the menu.
    const auto insertField = [&](const QString& name) {
        const auto actions = insert.menu()->actions();
        const auto found = std::ranges::find(actions, name, &QAction::text);
        ASSERT_NE(found, actions.end()) << name.toStdString();
        (*found)->trigger();
    };
    // Gives null while no editor is open in the template column of the row, which the checks below
    // use to tell when typing has ended.
    const auto typing = [&](int row) {
        return qobject_cast<QLineEdit*>(grid.indexWidget(rows.index(row, 1)));
    };

    // The name has 5 characters, so the cursor ends at start + 5. In "abcdef" a selection from 3
    // over 3 characters is "def", which gives "abcTitle" and 8; with nothing selected at 2 the
    // name goes in between, giving "abTitlecdef" and 7.
    const struct {
        QString before;
        int start, length;
        QString after;
        int cursor;
    } cases[] = {
        {"", 0, 0, "Title", 5},
        {"abcdef", 3, 3, "abcTitle", 8},
        {"abcdef", 2, 0, "abTitlecdef", 7},
    };
    for (const auto& each : cases) {
        rows.setData(rows.index(0, 0), "T1");
        rows.setData(rows.index(0, 1), each.before);
        // With no template being typed there is nowhere to insert, so the button has to be
        // disabled until the cell is edited.
        EXPECT_FALSE(insert.isEnabled());
        grid.editCell(0, 1);
        QLineEdit* cell = typing(0);
        ASSERT_TRUE(cell);
        EXPECT_TRUE(insert.isEnabled());
        cell->setSelection(each.start, each.length);
        // An empty selection does not say where to type, so the insertion point is placed
        // explicitly.
        if (each.length == 0)
            cell->setCursorPosition(each.start);
        insertField("Title");
        // Fetched again, as the insertion may have closed the editor and opened another; the old
        // pointer is not relied on.
        cell = typing(0);
        ASSERT_TRUE(cell) << each.before.toStdString();
        EXPECT_EQ(cell->text(), each.after);
        EXPECT_EQ(cell->cursorPosition(), each.cursor);
        EXPECT_FALSE(cell->hasSelectedText());
        // As the editor ends when the user leaves it.
        emit grid.itemDelegate()->commitData(cell);
        // Comes after commitData, which writes the text into the model; closing first would lose
        // it. The editor goes later through the event loop, so its end is waited for.
        emit grid.itemDelegate()->closeEditor(cell);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !typing(0) && !insert.isEnabled(); }));
        EXPECT_EQ(rows.index(0, 1).data().toString(), each.after);
    }
    window.document().setDocumentEdited(false);
}

// The page shows the settings of one field at a time. Choosing another field has to store those of
// the field left and load those of the new one.
TEST_F(FilterEditor, EachFieldKeepsItsCaseAndOmittedItemsWhenAnotherIsChosen)
{
    launch();
    editors().newDocument(ContentKind::Filter);
    QMFilterEditorController& window = newestEditor();
    showPage(window, "Field Editing");
    auto& page = dynamic_cast<FilterFieldEditPage&>(*window.currentPanel());
    // The popup for the case is reached by its place, second among the page's combo boxes, so
    // adding a popup before it would break the test.
    const auto popups = page.findChildren<QComboBox*>();
    QComboBox& casing = *popups.at(1);
    choose(casing, "Sentence");
    auto* item = page.findChild<QLineEdit*>();
    // Four additions make three items: the two blanks are refused, while the repeated " ;" is
    // taken twice.
    for (const QString& text : {" ;", "  ", " ;", "[1]"}) {
        item->setText(text);
        page.OnBtnClickedAdd();
    }
    auto* list = page.findChild<QListWidget*>();
    EXPECT_EQ(list->count(), 3);
    // Row 2 is "[1]", the one item without a twin, so its removal leaves two. Removing either " ;"
    // then takes both.
    list->setCurrentRow(2);
    page.OnBtnClickedRemove();
    EXPECT_EQ(list->count(), 2);
    list->setCurrentRow(0);
    page.OnBtnClickedRemove();
    EXPECT_EQ(list->count(), 0) << "Both equal items go.";
    item->setText(" ;");
    page.OnBtnClickedAdd();

    choose(page.fields(), "Author");
    EXPECT_FALSE(casing.isEnabled());
    const FilterEditorDocument& document = window.document();
    const auto title = static_cast<std::uint32_t>(Field::Title);
    EXPECT_EQ(document.GetParam(FilterParameter::FieldCase, title), "S");
    // An omitted item is stored with its leading space and ended by a carriage return, so " ;"
    // becomes " ;\r". The case "Sentence" is stored as "S". Both are kept under the number of the
    // Title field, which the page showed first.
    EXPECT_EQ(document.GetParam(FilterParameter::OmittedItems, title), " ;\r");
    EXPECT_EQ(list->count(), 0);
    // Going back has to read the case from the document again, since Author had disabled the popup
    // and emptied the list in the meantime.
    choose(page.fields(), "Title");
    EXPECT_TRUE(casing.isEnabled());
    EXPECT_EQ(casing.currentText(), "Sentence");
    window.document().setDocumentEdited(false);
}

// Choosing the field or the reference type that a page shows, and typing an item not yet added, change no
// filter: closing asks nothing until an item is added.
TEST_F(FilterEditor, ChoosingWhatAPageShowsIsNoEdit)
{
    // Goes through choices that change just what is shown, checks that the filter is unmodified,
    // then presses Add to show that the check would notice a real edit.
    launch();
    QMFilterEditorController& window = edit(ContentKind::Filter, "RIS");
    showPage(window, "Templates");
    choose(*window.currentPanel()->findChild<QComboBox*>(), "Book");
    showPage(window, "Field Editing");
    auto& page = dynamic_cast<FilterFieldEditPage&>(*window.currentPanel());
    choose(page.fields(), "Author");
    choose(page.fields(), "Title");
    QTest::keyClicks(page.findChild<QLineEdit*>(), "[1]");
    EXPECT_FALSE(window.isWindowModified());
    const auto buttons = page.findChildren<QPushButton*>();
    (*std::ranges::find(buttons, QString("Add"), shownTitle))->click();
    // The item typed above counts as an edit from the moment it is added.
    EXPECT_TRUE(window.isWindowModified());
    window.document().setDocumentEdited(false);
    closeAndForget(window);
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
}

// Stores three lists of search fields over one another in the same document, so what is loaded
// also shows whether rows of the list before were left behind.
TEST_F(FilterEditor, SearchFieldsWithoutANameAndThoseCutAreNotStored)
{
    launch();
    editors().newDocument(ContentKind::Connection);
    FilterEditorDocument& document = newestEditor().document();
    std::vector<QStringList> rows{{"Title", "4"}, {"Author*Author", "1003"}, {"Year", "31"}};
    SearchAttributeRows::Store(document, rows);
    EXPECT_EQ(SearchAttributeRows::Load(document).size(), 3);

    // The nameless row is not stored, and the new list is shorter than the one before. Year has to
    // be the one row loaded: Author and the old Year must be gone. A full row has 7 columns, the
    // name and six attribute types.
    rows = {{"", "4"}, {"Year", "31", "", "", "", "", ""}};
    SearchAttributeRows::Store(document, rows);
    EXPECT_THAT(SearchAttributeRows::Load(document),
                ElementsAre(QStringList{"Year", "31", "", "", "", "", ""}));
    rows = {{"", "4", "", "", "", "", ""}};
    SearchAttributeRows::Store(document, rows);
    // Store leaves out the nameless row in the document but not in the caller's list, where the
    // user may still be about to name it.
    EXPECT_EQ(rows.size(), 1);
    // With nothing stored, loading gives one row of seven empty cells to type in.
    EXPECT_THAT(SearchAttributeRows::Load(document), ElementsAre(QStringList(QList<QString>(7))));
    document.setDocumentEdited(false);
}

// Return in a search field's cell keeps what was typed, opens an empty row below and types in its first
// cell; Shift-Return opens the row above.
TEST_F(FilterEditor, ReturnOpensASearchFieldBelowAndShiftReturnAbove)
{
    launch();
    QMFilterEditorController& window = edit(ContentKind::Connection, "Library of Congress");
    activate(&window);
    showPage(window, "Search Attributes");
    QMEditableTable& grid = dynamic_cast<ConnectionSearchAttributes&>(*window.currentPanel()).table();
    const QAbstractItemModel& rows = *grid.model();
    const int count = rows.rowCount();
    // Row 1 is the one edited, so there have to be at least two rows.
    ASSERT_GE(count, 2);
    const QString field = rows.index(1, 0).data().toString();
    // Each case gives the index of the new row and where the edited one ends up. Return opens row
    // 2 and leaves the edited row at 1; Shift-Return opens row 1 and pushes it down to 2.
    for (const auto& [modifiers, opened, edited] :
         {std::tuple(Qt::NoModifier, 2, 1), std::tuple(Qt::ShiftModifier, 1, 2)}) {
        // Loads the stored rows again, which drops the row that the case before opened, so both
        // cases start from the same count.
        window.currentPanel()->LoadData(window.document());
        grid.editCell(1, 3);
        QWidget* editor = grid.indexWidget(grid.currentIndex());
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, "7");
        QTest::keyClick(editor, Qt::Key_Return, modifiers);
        EXPECT_EQ(rows.rowCount(), count + 1) << modifiers;
        EXPECT_EQ(rows.index(edited, 0).data().toString(), field) << modifiers;
        EXPECT_EQ(rows.index(edited, 3).data().toString(), "7") << modifiers;
        for (int column = 0; column < rows.columnCount(); ++column)
            EXPECT_EQ(rows.index(opened, column).data().toString(), "") << modifiers;
        // The first cell of the new row has to be current and already open for typing, so that the
        // user can go on without the mouse.
        EXPECT_EQ(grid.currentIndex(), rows.index(opened, 0)) << modifiers;
        EXPECT_TRUE(grid.indexWidget(grid.currentIndex())) << modifiers;
        EXPECT_TRUE(window.isWindowModified()) << modifiers;
        // Ends the editor of the empty cell before the grid is loaded again for the next case.
        QTest::keyClick(grid.indexWidget(grid.currentIndex()), Qt::Key_Escape);
        window.document().setDocumentEdited(false);
    }
    closeAndForget(window);
}

// First opens a file whose XML breaks off, which must leave no window, then saves into a folder
// that can't be written, which must leave the edits.
TEST_F(FilterEditor, AFileThatCantBeReadOrWrittenSaysSoAndKeepsTheEdits)
{
    launch();
    editors().edit(ContentKind::Filter,
                   folder.write("Broken.qmf", "<filter version=\"1\"><parameter").qstring());
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"\"Broken.qmf\" could not be opened")));
    EXPECT_TRUE(editors().windows().empty());

    const CPath mine = userFolder(ContentKind::Filter) / "Mine.qmf";
    // The user's folder may not exist yet, and copying a file does not make it.
    std::filesystem::create_directories(userFolder(ContentKind::Filter).native());
    ASSERT_TRUE(
        CFileUtils::copy(ContentManagerFactory::shared().files(ContentKind::Filter).pathOf("Refer"), mine));
    QMFilterEditorController& window = edit(ContentKind::Filter, "Mine");
    window.document().setDocumentEdited(true);
    ASSERT_TRUE(stateOf("file.save", &window).enabled);
    // The old permissions are kept so they can be put back. Without write permission on the folder
    // no file can be created or renamed in it.
    const auto before = std::filesystem::status(userFolder(ContentKind::Filter).native()).permissions();
    std::filesystem::permissions(userFolder(ContentKind::Filter).native(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    ObeyPermissions(true);
    run("file.save", &window);
    ObeyPermissions(false);
    // Put back before the checks, so that a failing one can't leave the folder closed to the tests
    // that follow.
    std::filesystem::permissions(userFolder(ContentKind::Filter).native(), before);
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"\"Mine.qmf\" could not be saved")));
    EXPECT_TRUE(window.isWindowModified());
    window.document().setDocumentEdited(false);
}

// The About page shows the name and the time of the file as saved, where it kept those of the file opened.
TEST_F(FilterEditor, TheAboutPageShowsTheFileAsSaved)
{
    launch();
    // Hides the fixture's own folder in this test: the paths below are in the user's connection
    // folder.
    const CPath folder = userFolder(ContentKind::Connection);
    std::filesystem::create_directories(folder.native());
    const CPath dated = folder / "Dated.qmz";
    ASSERT_TRUE(CFileUtils::copy(
        ContentManagerFactory::shared().files(ContentKind::Connection).pathOf("Library of Congress"), dated));
    // Far enough back that the text of the date differs from today's, which the comparison after
    // the save depends on.
    const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::days(400);
    std::filesystem::last_write_time(dated.native(), longAgo);
    // The value beside a label of the page.
    const auto shown = [](const QMFilterEditorController& window, const QString& label) {
        // Gathers the labels in the order of the page's children, where a value follows its
        // caption: with "Name:" at 0, the name is at 1. The caption has to be on the page, since a
        // missing one gives -1 and so the first text.
        QStringList texts;
        for (const QLabel* each : window.currentPanel()->findChildren<QLabel*>())
            texts << each->text();
        return texts.value(texts.indexOf(label) + 1).toStdString();
    };
    // Formats the file's own time as the page does, so the test compares two texts and does not
    // depend on the wording of a date.
    const auto modified = [](const CPath& file) {
        return LongDateText(QFileInfo(file.qstring()).lastModified()).toStdString();
    };

    QMFilterEditorController& window = edit(ContentKind::Connection, "Dated");
    // The About page is taken by its place, first in the tree, as its title varies with the kind
    // of document.
    window.pageTree().setCurrentItem(window.pageTree().topLevelItem(0));
    const std::string before = modified(dated);
    EXPECT_EQ(shown(window, "Modified:"), before);
    window.currentPanel()->findChild<QPlainTextEdit*>()->setPlainText("Checked today.");
    // Marks the document as edited by hand, so the save has something to write however the page
    // treats text set by code.
    window.document().setDocumentEdited(true);
    ASSERT_TRUE(run("file.save", &window));
    EXPECT_NE(modified(dated), before);
    EXPECT_EQ(shown(window, "Modified:"), modified(dated));

    nameInSaveAs("Dated Again");
    ASSERT_TRUE(run("file.saveAs", &window));
    EXPECT_EQ(shown(window, "Name:"), "Dated Again");
    EXPECT_EQ(shown(window, "Modified:"), modified(folder / "Dated Again.qmz"));
    closeAndForget(window);
    // The copies are in the user's folder and not in the test's own, so they are removed by hand.
    for (const char* name : {"Dated.qmz", "Dated Again.qmz"})
        std::filesystem::remove((folder / name).native());
}

// The buttons, check boxes and radio buttons of every page take keys of their own, none of them a key of the
// menus or of another control shown, where none of them had one.
TEST_F(FilterEditor, ThePagesButtonsTakeKeysOfTheirOwn)
{
    // Visits every page of the tree and gathers faults by name, so a failure tells which control
    // of which page lacks a key or shares one.
    launchWithLibrary();
    QMFilterEditorController& window = edit(ContentKind::Filter, "RIS");
    activate(&window);
    for (QTreeWidgetItemIterator page(&window.pageTree()); *page; ++page) {
        window.pageTree().setCurrentItem(*page);
        std::vector<std::string> buttons;
        for (const std::string& fault : ControlsWithoutKeys(window)) {
            // ControlsWithoutKeys names faults by class first. Those of other controls are passed
            // over here, while keys that are shared are checked for all controls below.
            if (fault.starts_with("QRadioButton") || fault.starts_with("QCheckBox") ||
                fault.starts_with("QPush"))
                buttons.push_back(fault);
        }
        EXPECT_THAT(buttons, testing::IsEmpty()) << (*page)->text(0).toStdString();
        EXPECT_THAT(SharedMnemonics(window), testing::IsEmpty()) << (*page)->text(0).toStdString();
    }
}

// The About page's keys lead to the fields that are typed into, the full name too, and none to a value that
// is only shown, as the name and the dates, where the key would put the keyboard nowhere to be seen.
TEST_F(FilterEditor, TheAboutPagesKeysLeadToItsFieldsAlone)
{
    // Works in two passes over the page: the labels with a key give the set of fields that a key
    // leads to, and the fields that can be typed into are then checked against that set.
    launchWithLibrary();
    for (const auto& [kind, name] :
         {std::pair{ContentKind::Filter, "RIS"}, std::pair{ContentKind::Connection, "Library of Congress"}}) {
        QMFilterEditorController& window = edit(kind, name);
        activate(&window);
        window.pageTree().setCurrentItem(window.pageTree().topLevelItem(0));
        const QWidget& page = *window.currentPanel();
        std::vector<std::string> faults;
        std::set<const QWidget*> keyed;
        for (const QLabel* label : page.findChildren<QLabel*>()) {
            // A hidden label, or one without a key, leads nowhere and is left out.
            if (!label->isVisible() || QKeySequence::mnemonic(label->text()).isEmpty())
                continue;
            // A key moves the keyboard to the label's buddy, so the buddy has to exist and to take
            // focus by Tab. A value merely shown fails this and is reported.
            if (label->buddy() && (label->buddy()->focusPolicy() & Qt::TabFocus))
                keyed.insert(label->buddy());
            else
                faults.push_back("a key to what takes no typing: " + label->text().toStdString());
        }
        for (const QWidget* field : page.findChildren<QWidget*>()) {
            const auto* line = qobject_cast<const QLineEdit*>(field);
            const auto* text = qobject_cast<const QPlainTextEdit*>(field);
            // Fields that are read-only or hidden need no key. For the others the class and the
            // text go into the fault, so that the field can be told from its neighbours.
            if (((line && !line->isReadOnly()) || (text && !text->isReadOnly())) && field->isVisible() &&
                !keyed.contains(field))
                faults.push_back(std::string("no key to ") + field->metaObject()->className() + " " +
                                 (line ? line->text() : text->toPlainText().left(20)).toStdString());
        }
        EXPECT_THAT(faults, testing::IsEmpty()) << name;
        closeAndForget(window);
    }
}

// On every page of a filter and of a connection Tab reaches every control, the page tree too, and goes on
// from the comments and the grids of rows, which took it for good.
TEST_F(FilterEditor, EveryPageIsWorkedByTheKeyboardAlone)
{
    // Each page is checked in the live, active window, since moving the focus by Tab needs one.
    // The page tree is part of that window and so is covered on every page.
    launchWithLibrary();
    for (const auto& [kind, name] :
         {std::pair{ContentKind::Filter, "RIS"}, std::pair{ContentKind::Connection, "Library of Congress"}}) {
        QMFilterEditorController& window = edit(kind, name);
        activate(&window);
        for (QTreeWidgetItemIterator page(&window.pageTree()); *page; ++page) {
            window.pageTree().setCurrentItem(*page);
            EXPECT_THAT(KeyboardFaults(window), testing::IsEmpty())
                << name << " " << (*page)->text(0).toStdString();
        }
        closeAndForget(window);
    }
}
