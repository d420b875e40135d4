/*
 * Drives the add-in's settings dialogs through the macros that open them, and checks what they
 * leave in the document, the preferences and the key bindings. A test queues the user's part with
 * dialogs.answer before it calls run, since the dialog is worked while the macro is still running;
 * where one dialog opens another, the answers are queued in the order in which the dialogs open.
 * Expectations inside an answer look at the open dialog, and those after run look at what was
 * stored. An answer that never presses OK leaves the settings as they were, and several tests rely
 * on that.
 */
#include "addin/commands/ActiveServer.h"
#include "addin/commands/format/SettingsCommands.h"
#include "addin/commands/preferences/PreferencesCommand.h"
#include "addin/dialogs/records/RecordListPane.h"
#include "addin/document/Fields.h"
#include "addin/messages/Failures.h"
#include "addin/prefs/QMPrefs.h"
#include "citation/IServer.h"
#include "foundation/text/QtText.h"
#include "platform/settings/PreferenceDomain.h"
#include "support/Mnemonics.h"
#include "support/Permissions.h"
#include "support/addin/AddinTest.h"
#include "wordapi/Keys.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

// Setting the text alone changes the index without the activated signal, which Qt sends only for a
// user's choice. The signal is therefore emitted by hand, so that the dialog reacts as it would to
// a click.
void choose(QComboBox& popUp, const QString& title)
{
    popUp.setCurrentText(title);
    emit popUp.activated(popUp.currentIndex());
}

// Plays a drop on a top-level row without a real drag, entering first as a drag would. Both events
// are delivered before sendEvent returns, so the caller's data need only live until this function
// ends.
void drop(QTreeWidget& list, int row, const QMimeData& data)
{
    // Just inside the row's top left corner, so that the point belongs to this row and not to the
    // one above.
    const QPoint at = list.visualItemRect(list.topLevelItem(row)).topLeft() + QPoint(4, 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(list.viewport(), &enter);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(list.viewport(), &dropped);
}

} // namespace

// Each test starts with a document of two citations that are not yet formatted, so a test that
// needs references in the dialog formats first.
class SettingsTest : public AddinTest {
protected:
    SettingsTest() { write(L"{Smith, 2000 #1} and {Jones, 1999 #2}"); }

    // Read anew at each call from the document that the fixture holds at that moment: a test that
    // assigns another document reads that one's layout.
    WT::LayoutSpec layout() const { return model()->settings().GetLayoutSpec(); }
    std::wstring macroOf(int keyCode) const
    {
        // A key without a binding gives the empty string, so comparing with L"" checks that the
        // key is free.
        const Word::KeyBindingPtr binding = word.application()->KeyBindings()->Key(keyCode);
        return binding ? binding->Command() : L"";
    }
};

TEST_F(SettingsTest, BibliographySettingsAreCheckedAndStored)
{
    // Neither value is touched in the dialog below. They are there to show that OK keeps a font
    // that isn't installed and an indent that three decimals of an inch can't hold: 565 / 1440 is
    // 0.392 in, which would come back as 564.
    formatWith(L"Author-Date", [](auto& spec) {
        spec.FontName = L"No Such Font";
        spec.HangingIndent = 565;
    });
    // Each OK with a bad value raises one alert and leaves the dialog open for the next
    // correction. Five presses thus give four alerts, and the last one, with every field valid,
    // stores the settings.
    dialogs.answer([](Dialog dialog) {
        dialog.type("Right:", "{");
        dialog.press("OK");
        dialog.type("Right:", "}");
        dialog.type("First line indent:", "9 in");
        dialog.press("OK");
        dialog.type("First line indent:", "1 cm");
        dialog.type("Start with number:", "");
        dialog.press("OK");
        dialog.type("Start with number:", "10000");
        dialog.press("OK");
        // The lowest number of the allowed range; it has to pass as a number and not be taken for
        // a blank field.
        dialog.type("Start with number:", "0");
        dialog.press("OK");
    });
    run("QMFormatBibliographyDlg");
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(L"The left and right delimiter cannot be blank and must be unique.",
                            L"The value should be between 0.000 and 8.000 in.",
                            L"Please enter an integer between 0 and 9999.",
                            L"Please enter an integer between 0 and 9999."));
    EXPECT_EQ(layout().StartingRefnum, 0);
    // 1 cm is 1440 / 2.54 = 566.9 units, and the fraction is dropped, not rounded.
    EXPECT_EQ(layout().FirstLineIndent, 566);
    EXPECT_EQ(layout().HangingIndent, 565);
    EXPECT_EQ(layout().FontName, L"No Such Font");
}

TEST_F(SettingsTest, TheSettingsGoToTheDocumentThatWasChosen)
{
    // Keeps hold of the document with the citations, as the next write makes a new one the active
    // document.
    const Word::DocumentPtr other = document;
    write(L"Active");
    const auto chooseOther = [&](Dialog dialog) {
        choose(dialog.field<QComboBox>("Format document:"), ToQString(other->Name()));
        dialog.type("Start with number:", "7");
    };
    // The first round chooses and types but never presses OK, so nothing may be stored, not even a
    // mark that the active document is the add-in's.
    dialogs.answer(chooseOther);
    run("QMFormatBibliographyDlg");
    EXPECT_FALSE(model()->settings().IsInkwDocument());

    dialogs.answer([&](Dialog dialog) {
        chooseOther(dialog);
        dialog.press("OK");
    });
    run("QMFormatBibliographyDlg");
    // After OK the active document still has no layout. The number went to the chosen document,
    // which is read once the fixture is pointed at it.
    EXPECT_FALSE(model()->settings().HasLayoutSpec());
    document = other;
    EXPECT_EQ(layout().StartingRefnum, 7);
    // OK formats the chosen document as well as storing its settings.
    EXPECT_THAT(citations(), ElementsAre(L"(Smith 2000)", L"(Jones 1999)"));
}

// The documents' pop-up is dim where only the document being formatted can be configured, and its label
// with it, where it stayed lit beside a control that took no choice.
TEST_F(SettingsTest, TheDocumentsLabelIsAsDimAsItsPopUp)
{
    // Gives whether the label is enabled, then whether the pop-up is. The label is found as the
    // one whose buddy is the pop-up, so the test doesn't depend on the dialog's layout.
    const auto lit = [](Dialog dialog) {
        const auto& popUp = dialog.field<QComboBox>("Format document:");
        for (const QLabel* label : popUp.window()->findChildren<QLabel*>())
            if (label->buddy() == &popUp)
                return std::pair(label->isEnabled(), popUp.isEnabled());
        ADD_FAILURE() << "The pop-up has no label";
        return std::pair(false, false);
    };
    std::pair<bool, bool> all, onlyThis;
    dialogs.answer([&](Dialog dialog) { all = lit(dialog); });
    run("QMFormatBibliographyDlg");
    dialogs.answer([&](Dialog dialog) { onlyThis = lit(dialog); });
    // Called directly with one document, the dialog offers no choice of another. The answer
    // presses nothing, so the dialog ends unconfirmed, which reaches the caller as a
    // CUserException.
    EXPECT_THROW(DoBibliographySetupDlg(model(), layout()), CUserException);
    EXPECT_EQ(all, std::pair(true, true));
    EXPECT_EQ(onlyThis, std::pair(false, false));
}

TEST_F(SettingsTest, AnUnknownStyleLeadsToTheSettingsAndTheBrowser)
{
    // Answers the settings, which open because the style is unknown. Its press of Browse… opens
    // the browser, which the second answer works, and OK comes only after that browser has closed.
    dialogs.answer([](Dialog dialog) {
        dialog.press("Browse…");
        dialog.press("OK");
    });
    dialogs.answer([](Dialog browser) {
        EXPECT_THAT(browser.labels(), testing::ContainsRegex("Showing [0-9]+ Styles from ."));
        // With no style selected, Choose must do nothing and leave the browser open, so that the
        // same answer can go on to pick one.
        browser.find<QTreeWidget>().clearSelection();
        browser.press("Choose");
        EXPECT_TRUE(browser.isOpen());
        // Selects the row by typing its name, so the test doesn't depend on where the style stands
        // in the list.
        browser.find<QTreeWidget>().keyboardSearch("Vancouver");
        browser.press("Choose");
    });
    formatWith(L"No Such Style");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"No Such Style")));
    EXPECT_EQ(layout().Style, L"Vancouver");
    EXPECT_THAT(WT::IServer::CreateInstance()->GetStyleList(), Contains(L"Vancouver"));
    EXPECT_THAT(citations(), ElementsAre(HasSubstr(L"1"), HasSubstr(L"2")));
}

// Every control of the bibliography's settings has a key that reaches it, the style's pop-up too, whose
// label reached nothing; the dialog's own buttons answer Return, Escape and F1.
TEST_F(SettingsTest, TheBibliographysSettingsReachEachControlByAKey)
{
    dialogs.answer([](Dialog dialog) {
        // The search starts from the dialog's window rather than the tab widget, as the buttons
        // lie outside the tabs. The subset allows those three to have no key but doesn't demand
        // it.
        QWidget& window = *dialog.find<QTabWidget>().window();
        EXPECT_THAT(ControlsWithoutKeys(window),
                    testing::IsSubsetOf({"QPushButton OK", "QPushButton Cancel", "QPushButton Help"}));
        EXPECT_THAT(SharedMnemonics(window), testing::IsEmpty());
        dialog.press("Cancel");
    });
    run("QMFormatBibliographyDlg");
}

// Each page of the add-in's preferences reaches every control by a key, the desktop application's choice
// among the servers too, which only the arrows from the online one reached.
TEST_F(SettingsTest, ThePreferencesReachEachControlByAKey)
{
    dialogs.answer([](Dialog dialog) {
        auto& tabs = dialog.find<QTabWidget>();
        for (int page = 0; page < tabs.count(); ++page) {
            // Each page is made current before it is checked, and its title goes into the message,
            // since the same two checks repeat for every page.
            tabs.setCurrentIndex(page);
            EXPECT_THAT(ControlsWithoutKeys(*tabs.window()),
                        testing::IsSubsetOf({"QPushButton OK", "QPushButton Cancel", "QPushButton Help"}))
                << tabs.tabText(page).toStdString();
            EXPECT_THAT(SharedMnemonics(*tabs.window()), testing::IsEmpty())
                << tabs.tabText(page).toStdString();
        }
        dialog.press("Cancel");
    });
    run("QMPreferences");
}

TEST_F(SettingsTest, ADocumentThatIsLookedAfterWithoutALayoutAsksForOne)
{
    dialogs.answer([](Dialog dialog) {
        // The box starts ticked, so one press clears it. OK then stores live formatting settings
        // in a document that still has no layout.
        dialog.press("Check for citation changes");
        dialog.press("OK");
    });
    run("QMConfigureLiveFormattingDlg");
    EXPECT_FALSE(model()->settings().GetLiveFormatSpec().ScanChanges);

    // Formatting needs a layout and finds none, so it asks for one first; accepting the settings
    // as offered formats in the default style.
    dialogs.answer([](Dialog settings) { settings.press("OK"); });
    run("QMFormatBibliography");
    EXPECT_THAT(citations(), ElementsAre(L"(Smith 2000)", L"(Jones 1999)"));
}

TEST_F(SettingsTest, ReferencesAreDraggedIntoANewCategory)
{
    run("QMFormatBibliography");
    dialogs.answer([](Dialog dialog) {
        QTreeWidget& list = dialog.find<QTreeWidget>();
        // Adds a category and types its name in the editor that opens within the row, ending with
        // Return to keep it or Escape to drop it. Events are processed afterwards so that the
        // editor's closing has taken effect before the rows are counted.
        const auto name = [&](Qt::Key end, const QString& text) {
            dialog.press("Add Category");
            QWidget* const editor = list.indexWidget(list.currentIndex());
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, end);
            QApplication::processEvents();
        };
        name(Qt::Key_Escape, "Never");
        name(Qt::Key_Return, "Birds");
        // Return and Escape must end the editor only and not reach the dialog's own OK and Cancel.
        ASSERT_TRUE(dialog.isOpen());
        // Two headings, the two groups of all and of uncategorized references, two categories that
        // were there before, and Birds at row 6. Had Escape kept its row there would be eight.
        ASSERT_EQ(list.topLevelItemCount(), 7);

        list.setCurrentItem(list.topLevelItem(2));
        const QAbstractItemModel* const records = dialog.find<QTableView>().model();
        // The model hands over a new object that the caller owns, so the unique_ptr frees it once
        // the drop is done. This is the second reference, Smith.
        drop(list, 6, *std::unique_ptr<QMimeData>(records->mimeData({records->index(1, 0)})));
        EXPECT_EQ(list.topLevelItem(6)->text(1), "(1)");
        // The group of uncategorized references held two, and the dragged one has left it.
        EXPECT_EQ(records->rowCount(), 1);

        QMimeData category;
        // A category is dragged under a data type of its own, which tells it from dragged
        // references. Dropped on row 4, Birds takes that place.
        category.setData("QuillmarkCategorPasteBoardDataType", "4");
        drop(list, 4, category);
        EXPECT_EQ(list.topLevelItem(4)->text(0), "Birds");
        dialog.press("OK");
    });
    run("QMConfigureReferenceCategoriesDlg");
    // The reference of no category leads, under no heading of its own.
    EXPECT_THAT(fieldsTagged(kRefListTag).at(0)->Result()->Text(),
                testing::AllOf(StartsWith(L"Jones"),
                               testing::EndsWith(L" drive.\rBirds\rSmith, A. 2000. Zebra finch song.\r")));
}

// F2 renames the selected category, as it does a name in any list, where only a double click or the list's
// menu did.
TEST_F(SettingsTest, F2RenamesTheSelectedCategory)
{
    dialogs.answer([](Dialog dialog) {
        QTreeWidget& list = dialog.find<QTreeWidget>();
        const auto type = [&](const QString& text) {
            QWidget* const editor = list.indexWidget(list.currentIndex());
            ASSERT_TRUE(editor);
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
            QApplication::processEvents();
        };
        dialog.press("Add Category");
        type("Birds");
        // The name's editor had the focus, and F2 has to be pressed in the list itself.
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_F2);
        type("Owls");
        // Owls and not BirdsOwls: what is typed after F2 replaces the old name.
        EXPECT_EQ(list.currentItem()->text(0), "Owls");
        EXPECT_TRUE(dialog.isOpen());
        dialog.press("Cancel");
    });
    run("QMConfigureReferenceCategoriesDlg");
}

// A reference's category reads in the list of references as it does in the list of categories, where a
// paragraph mark or a line break in its name ran the words together there.
TEST_F(SettingsTest, TheCategoryOfAReferenceIsShownAsItsNameIsTyped)
{
    run("QMFormatBibliography");
    dialogs.answer([](Dialog dialog) {
        QTreeWidget& list = dialog.find<QTreeWidget>();
        dialog.press("Add Category");
        QWidget* const editor = list.indexWidget(list.currentIndex());
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, "Birds^pOwls^lBats");
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        const int category = list.topLevelItemCount() - 1;
        ASSERT_EQ(list.topLevelItem(category)->text(0), "Birds^pOwls^lBats");

        constexpr int kAll = 1, kCategoryColumn = 4;
        // The list of all references keeps a reference that is given a category, so its new
        // category can be read there after the drop.
        list.setCurrentItem(list.topLevelItem(kAll));
        const QAbstractItemModel* const records = dialog.find<QTableView>().model();
        drop(list, category, *std::unique_ptr<QMimeData>(records->mimeData({records->index(0, 0)})));
        QStringList shown;
        for (int row = 0; row < records->rowCount(); ++row)
            shown << records->index(row, kCategoryColumn).data().toString();
        EXPECT_THAT(shown, testing::Contains("Birds^pOwls^lBats"));
        dialog.press("Cancel");
    });
    run("QMConfigureReferenceCategoriesDlg");
}

// Once references have been dragged into a category, the one after them is selected, where the selection
// went to the row at which the drag over them had ended, past the references that had followed them. From the
// list of all references, which keeps them, they stay selected.
TEST_F(SettingsTest, TheReferenceAfterThoseDraggedIntoACategoryIsSelected)
{
    // The desktop application is stopped before the library is reopened to add a record, and
    // started again on the closed library. The new record is the fourth, which the #4 below cites.
    desktop.reset();
    library.reopen();
    library.add({{Field::Author, L"Adams, Kim"}, {Field::Year, L"2005"}, {Field::Title, L"Owls"}});
    library.close();
    desktop.emplace(library.path());
    write(L"{Smith, 2000 #1}, {Jones, 1999 #2}, {Brown, 2010 #3} and {Adams, 2005 #4}");
    run("QMFormatBibliography");
    dialogs.answer([](Dialog dialog) {
        QTreeWidget& list = dialog.find<QTreeWidget>();
        dialog.press("Add Category");
        QWidget* const editor = list.indexWidget(list.currentIndex());
        QTest::keyClicks(editor, "Birds");
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        const int birds = list.indexOfTopLevelItem(list.findItems("Birds", Qt::MatchExactly).value(0));
        // A category that isn't found gives row -1, which stops the test here; a new one comes
        // after the groups in rows 1 and 2.
        ASSERT_GT(birds, 2);

        QTableView& table = dialog.find<QTableView>();
        // One model serves every group, so this reference shows the records of whichever group is
        // selected.
        const QAbstractItemModel& records = *table.model();
        // The names of the selected rows after the first two have been dragged, from the top down, into
        // Birds.
        const auto dragFirstTwo = [&](int group) {
            list.setCurrentItem(list.topLevelItem(group));
            using Selection = QItemSelectionModel;
            // Selects row 0 alone and then adds row 1, which becomes the current row, as a drag
            // over the two would leave them.
            table.selectionModel()->setCurrentIndex(records.index(0, 0),
                                                    Selection::ClearAndSelect | Selection::Rows);
            table.selectionModel()->setCurrentIndex(records.index(1, 0), Selection::Select | Selection::Rows);
            drop(list, birds,
                 *std::unique_ptr<QMimeData>(records.mimeData({records.index(0, 0), records.index(1, 0)})));
            QStringList names;
            for (const QModelIndex& row : table.selectionModel()->selectedRows())
                names.append(row.data().toString());
            // The selection model promises no order for its rows, so the names are sorted before
            // they are compared.
            names.sort();
            return names;
        };
        constexpr int kAll = 1, kNoCategory = 2;
        list.setCurrentItem(list.topLevelItem(kNoCategory));
        ASSERT_EQ(records.rowCount(), 4);
        // Read before the drag, because the rows move up: of rows 0 to 3 the first two leave, and
        // the old row 2 becomes row 0, which should then be selected.
        const QString third = records.index(2, 0).data().toString();
        EXPECT_THAT(dragFirstTwo(kNoCategory), ElementsAre(third));
        EXPECT_EQ(records.rowCount(), 2);

        list.setCurrentItem(list.topLevelItem(kAll));
        ASSERT_EQ(records.rowCount(), 4);
        // Read anew, since the group of all references may list them in another order than the
        // previous group did.
        QStringList firstTwo = {records.index(0, 0).data().toString(), records.index(1, 0).data().toString()};
        firstTwo.sort();
        EXPECT_EQ(dragFirstTwo(kAll), firstTwo);
        EXPECT_EQ(records.rowCount(), 4);
        dialog.press("Cancel");
    });
    run("QMConfigureReferenceCategoriesDlg");
}

// With no group selected, as after a Control-click on the one that was, the list is empty, its search field
// and Find button off, and nothing over it asks for a search. A search that finds nothing in a group names
// what was searched.
TEST_F(SettingsTest, TheRecordsOfNoGroupAskForNoSearch)
{
    run("QMFormatBibliography");
    dialogs.answer([](Dialog dialog) {
        QTreeWidget& list = dialog.find<QTreeWidget>();
        const QTableView& table = dialog.find<QTableView>();
        const QLineEdit& field = *dialog.find<RecordListPane>().searchField();
        // The text of the label that lies over the empty table, or an empty string while it is
        // hidden, so that no label and a hidden one count alike.
        const auto banner = [&] {
            const QLabel* const label = table.viewport()->findChild<QLabel*>();
            return label && label->isVisibleTo(table.viewport()) ? label->text().toStdString()
                                                                 : std::string();
        };
        ASSERT_GT(table.model()->rowCount(), 0);
        EXPECT_EQ(banner(), "");

        dialog.search("nowhere");
        EXPECT_EQ(table.model()->rowCount(), 0);
        EXPECT_THAT(banner(), HasSubstr("nowhere"));

        // Kept so that the group can be selected again once the click below has left none
        // selected.
        QTreeWidgetItem* const selected = list.currentItem();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list.visualItemRect(selected).center());
        ASSERT_TRUE(list.selectedItems().isEmpty());
        EXPECT_EQ(table.model()->rowCount(), 0);
        EXPECT_FALSE(field.isEnabled());
        const auto* const find = dialog.find<RecordListPane>().findChild<QPushButton*>();
        EXPECT_FALSE(find->isEnabled());
        list.setCurrentItem(selected);
        EXPECT_TRUE(find->isEnabled());
        // With the group selected again, no message is left over from the search or from the empty
        // list.
        EXPECT_EQ(banner(), "");
        dialog.press("Cancel");
    });
    run("QMConfigureReferenceCategoriesDlg");
}

// A right click acts on the group that it is on, and a heading is none.
TEST_F(SettingsTest, TheContextMenuOfTheCategoriesIsThatOfTheRowClicked)
{
    run("QMFormatBibliography");
    dialogs.answer([](Dialog dialog) {
        QTreeWidget& list = dialog.find<QTreeWidget>();
        // What the menu that the row's right click opens enables, by title; empty when none opens.
        const auto menuOn = [&](int row) {
            std::map<QString, bool> enabled;
            QTimer closer; // The row's records may be read meanwhile.
            QObject::connect(&closer, &QTimer::timeout, [&] {
                if (QWidget* const menu = QApplication::activePopupWidget()) {
                    // The ampersand that marks the key is taken out, so that actions can be looked
                    // up by their plain titles.
                    for (const QAction* action : menu->actions())
                        enabled[action->text().remove('&')] = action->isEnabled();
                    menu->close();
                }
            });
            closer.start(10);
            const QPoint at = list.visualItemRect(list.topLevelItem(row)).center();
            QContextMenuEvent click(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
            QApplication::sendEvent(list.viewport(), &click);
            return enabled;
        };
        EXPECT_TRUE(menuOn(4).at("Delete Category"));
        // The group of uncategorized references does open a menu, but it is no category and can't
        // be deleted.
        EXPECT_FALSE(menuOn(2).at("Delete Category"));
        // With a category selected, a menu that went by the selection and not by the row clicked
        // would open over the headings too.
        list.setCurrentItem(list.topLevelItem(4));
        for (const int heading : {0, 3})
            EXPECT_TRUE(menuOn(heading).empty()) << heading;
        dialog.press("Cancel");
    });
    run("QMConfigureReferenceCategoriesDlg");
}

// The headings take the colour of a theme that the desktop turns to while the dialog is open, where they kept
// that of the theme it opened in.
TEST_F(SettingsTest, CategoryHeadingsFollowAChangeOfTheme)
{
    run("QMFormatBibliography");
    dialogs.answer([](Dialog dialog) {
        QTreeWidget& list = dialog.find<QTreeWidget>();
        QPalette dark = list.palette();
        dark.setColor(QPalette::PlaceholderText, QColor(161, 169, 177));
        list.window()->setPalette(dark); // as a change of the application's reaches its windows
        int headings = 0;
        for (int row = 0; row < list.topLevelItemCount(); ++row) {
            // Headings are told from groups by having no flags at all: they can be neither
            // selected nor dropped on.
            if (QTreeWidgetItem* item = list.topLevelItem(row); item->flags() == Qt::NoItemFlags) {
                ++headings;
                EXPECT_EQ(item->foreground(0).color(), QColor(161, 169, 177)) << row;
            }
        }
        // Makes sure that the loop did check headings, as it would pass with none found.
        EXPECT_EQ(headings, 2);
    });
    run("QMConfigureReferenceCategoriesDlg");
}

// At a large font the lists of categories and of the commands that take shortcuts are as wide as their names,
// where they kept the width of a small font and cut "All References in Bibliography" and "Update Citations
// and Bibliography" short.
TEST_F(SettingsTest, ListsShowTheirWholeNamesAtALargeFont)
{
    run("QMFormatBibliography");
    // The font belongs to the whole application, so it is put back at the end to keep it from the
    // tests that follow.
    const QFont usual = QApplication::font();
    QFont large = usual;
    large.setPointSize(14);
    QApplication::setFont(large);
    dialogs.answer([](Dialog dialog) {
        QTreeWidget& list = dialog.find<QTreeWidget>();
        for (int row = 0; row < list.topLevelItemCount(); ++row) {
            const QTreeWidgetItem& item = *list.topLevelItem(row);
            // A row may carry a font of its own, and its name must then be measured in that one
            // and not in the list's.
            const QFont font = item.data(0, Qt::FontRole).isValid() ? item.font(0) : list.font();
            EXPECT_GE(list.header()->sectionSize(0), QFontMetrics(font).horizontalAdvance(item.text(0)))
                << item.text(0).toStdString();
        }
        dialog.press("Cancel");
    });
    run("QMConfigureReferenceCategoriesDlg");
    dialogs.answer([](Dialog dialog) {
        QListWidget& commands = dialog.find<QListWidget>();
        QTabWidget& tabs = dialog.find<QTabWidget>();
        // The list's page is found through its parent and brought to the front, so that the width
        // measured is that of a page on show.
        tabs.setCurrentIndex(tabs.indexOf(commands.parentWidget()));
        for (int row = 0; row < commands.count(); ++row) {
            const QString name = commands.item(row)->text();
            EXPECT_GE(commands.viewport()->width(), commands.fontMetrics().horizontalAdvance(name))
                << name.toStdString();
        }
        dialog.press("Cancel");
    });
    run("QMPreferences");
    QApplication::setFont(usual);
}

TEST_F(SettingsTest, ShortcutsAreMovedAndRemoved)
{
    constexpr int kControl = Word::kKeyControl, kControlShift = kControl | Word::kKeyShift;
    BindCommandKeys();
    // A key code is the character combined with the bits of its modifiers. This is the default
    // binding, before anything is reassigned.
    EXPECT_EQ(macroOf('1' | kControl), L"QMGoToQuillmark");
    dialogs.answer([](Dialog dialog) {
        QListWidget& commands = dialog.find<QListWidget>();
        QTabWidget& tabs = dialog.find<QTabWidget>();
        tabs.setCurrentIndex(tabs.indexOf(commands.parentWidget()));
        // Every command is in view at once.
        EXPECT_LE(commands.visualItemRect(commands.item(commands.count() - 1)).bottom(),
                  commands.viewport()->height());
        const auto assign = [&](const QString& command, Qt::Key key, Qt::KeyboardModifiers modifiers) {
            // Matched by the start of its text, so the names given here may be shorter than the
            // rows.
            commands.setCurrentItem(commands.findItems(command, Qt::MatchStartsWith).value(0));
            QTest::keyClick(&dialog.field<QLineEdit>("New shortcut:"), key, modifiers);
            dialog.press("Assign");
        };
        assign("Find Citation", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        assign("Help", Qt::Key_3, Qt::ControlModifier);
        // With Shift, the key arrives as what it types.
        assign("Find Figure", Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier);
        assign("Find Journals", Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
        commands.setCurrentItem(commands.findItems("Insert Note", Qt::MatchStartsWith).value(0));
        dialog.press("Remove");
        dialog.press("Hide field codes");
        dialog.press("OK");
    });
    run("QMPreferences");
    // Reset All without OK must change nothing: the checks below still find the shortcuts assigned
    // in the first round.
    dialogs.answer([](Dialog dialog) { dialog.press("Reset All"); });
    run("QMPreferences");
    // Binds once more from the stored preferences, which shows that the changes were saved and not
    // just applied to the keys.
    BindCommandKeys();

    EXPECT_EQ(macroOf('A' | kControlShift), L"QMFindCitations");
    // Find Citation moved to another shortcut, so its old key is free and doesn't run it as well.
    EXPECT_EQ(macroOf('7' | kControl), L"");
    EXPECT_EQ(macroOf('3' | kControl), L"QMHelp");
    EXPECT_EQ(macroOf('1' | kControlShift), L"QMInsertFigure");
    EXPECT_EQ(macroOf('J' | kControlShift), L"QMVenuefit");
    EXPECT_EQ(macroOf('0' | kControl), L"");
    EXPECT_FALSE(QMPrefs::bHideFieldCodes);
}

TEST_F(SettingsTest, ShortcutsRunTheCommandsOfTheLibraryThatIsCitedFrom)
{
    constexpr int kControl = Word::kKeyControl;
    // Setting the preference doesn't touch the keys; BindCommandKeys reads it and has to be called
    // after each change of library.
    QMPrefs::nActiveServer = static_cast<int>(ServerID::Online);
    BindCommandKeys();
    EXPECT_EQ(macroOf('7' | kControl), L"QMWFindCitations");
    EXPECT_EQ(macroOf('1' | kControl), L"QMWGoToQuillmark");
    EXPECT_EQ(macroOf('2' | kControl), L"") << "the online library has none";
    EXPECT_EQ(macroOf('8' | kControl), L"QMWExportEmbeddedLibrary");
    QMPrefs::nActiveServer = static_cast<int>(ServerID::Desktop);
    // Binding again replaces the online library's commands and brings back the one on 2 that it
    // lacks.
    BindCommandKeys();
    EXPECT_EQ(macroOf('7' | kControl), L"QMFindCitations");
    EXPECT_EQ(macroOf('2' | kControl), L"QMInsertSelectedCitations");
    EXPECT_EQ(macroOf('8' | kControl), L"QMExportEmbeddedLibrary");
}

TEST_F(SettingsTest, PreferencesThatCanNotBeWrittenAreToldAndGoOutWithTheNextWrite)
{
    const QString file = QMPrefs::AddinDomain().file();
    const QString folder = QFileInfo(file).path();
    // The test presses the box once and compares with this value, so it holds whichever way the
    // preference starts.
    const bool before = QMPrefs::bHideFieldCodes;
    // The folder can be read and entered but not written to, so the save fails. Both changes are
    // undone before the checks, so that a failed check can't leave the folder locked.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    ObeyPermissions(true);
    dialogs.answer([](Dialog dialog) {
        dialog.press("Hide field codes");
        dialog.press("OK");
    });
    run("QMPreferences");
    ObeyPermissions(false);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The key bindings, in a template of that folder, say so too.
    EXPECT_THAT(alerts.takeTexts(), Contains(HasSubstr(L"Your Inkwell preferences could not be saved")));
    // A new domain reads the file itself, not the value held in memory. A key that isn't in the
    // file reads as the old value too, which also means that nothing was written.
    EXPECT_EQ(PreferenceDomain(file).boolean(QMPrefs::bHideFieldCodes.key(), before), before);

    // Nothing is changed this time: OK alone has to write out the change that failed to be saved
    // before.
    dialogs.answer([](Dialog dialog) { dialog.press("OK"); });
    run("QMPreferences");
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
    // The fallback is the old value, so the opposite can only come from the file.
    EXPECT_EQ(PreferenceDomain(file).boolean(QMPrefs::bHideFieldCodes.key(), before), !before);
}
