/*
 * Tests the content manager and its picker for styles, filters and connections, through the
 * windows, the table's data and the files on disk. The tests share one path: launch() starts the
 * application, openManager() shows the window of a kind and returns its controller, and the file
 * list that ContentManagerFactory keeps for that kind tells what became current or a favorite. A
 * second launch() stands for a restart, so what is read after it must have been stored. Pickers
 * are modal, hence what is to happen in one is handed to OnNextDialog() before it opens.
 */
#include "bibstyle/BibStyleRec.h"
#include "bibstyle/StyleFile.h"
#include "desktop/content/ContentManagerFactory.h"
#include "desktop/content/StylePopup.h"
#include "desktop/content/manager/ContentManagerController.h"
#include "desktop/content/manager/ContentManagerWindow.h"
#include "desktop/content/manager/StyleTableDataSource.h"
#include "foundation/files/CFileUtils.h"
#include "platform/Folders.h"
#include "support/AlertScript.h"
#include "support/ApplicationFont.h"
#include "support/Mnemonics.h"
#include "support/NextDialog.h"
#include "support/TemporaryFolder.h"
#include "support/WithoutShippedStyles.h"
#include "support/application/ApplicationTest.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/commands/EditCommands.h"
#include "widgets/forms/NarrowPopup.h"
#include "widgets/tables/QMKeyFriendlyTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTextBrowser>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class ContentManager : public ApplicationTest {
protected:
    static ContentFiles& files(ContentKind kind = ContentKind::Style)
    {
        return ContentManagerFactory::shared().files(kind);
    }

    // Activates the window too, since the tests send keys to it. The kind's window must be able to
    // open: the pointer is used at once.
    static ContentManagerController& openManager(ContentKind kind = ContentKind::Style)
    {
        ContentManagerWindow* window = ContentManagerFactory::shared().showManager(kind);
        activate(window);
        return window->controller();
    }

    static CPath copyStyle(const QString& original, const QString& name)
    {
        const CPath folder = Common::Preferences::strStylesFolder.value();
        std::filesystem::create_directories(folder.native());
        // The extension is added to the name as text, so a name with periods keeps them: "J. Exp.
        // Biol. v1.2" becomes "J. Exp. Biol. v1.2.qms".
        const CPath copy = folder / (name + ".qms");
        EXPECT_TRUE(CFileUtils::copy(files().pathOf(original), copy, true));
        return copy;
    }

    // Reads the rows in the order of the data source, so the result follows the sorting and holds
    // just the rows that a search has left.
    static QStringList shownNames(const ContentManagerController& manager)
    {
        QStringList names;
        for (int row = 0; row < manager.dataSource().rowCount(); ++row)
            names << manager.dataSource().itemAt(row).name;
        return names;
    }

    static void search(ContentManagerController& manager, const QString& text)
    {
        QTest::keyClicks(manager.findChild<QLineEdit*>(), text);
    }
};

TEST_F(ContentManager, EveryKeyOfTheWindowGoesToOneControlOrMenu)
{
    launch();
    for (const ContentKind kind : {ContentKind::Style, ContentKind::Filter, ContentKind::Connection}) {
        QWidget& window = *openManager(kind).window();
        EXPECT_THAT(SharedMnemonics(window), testing::IsEmpty());
        EXPECT_THAT(ContextMenuFaults(window), testing::IsEmpty());
    }
}

TEST_F(ContentManager, BeginsWithTheShippedStylesAsFavoritesAndRemembersTheCurrentOne)
{
    launch();
    EXPECT_EQ(files().getFavorites().size(), 9);
    EXPECT_EQ(files().currentItem(), "Annotated");

    // Made before the choice, so that it has to follow the change rather than read the style as it
    // is built.
    const StylePopup popup;
    EXPECT_TRUE(choose("edit.outputStyles", "Vancouver"));
    EXPECT_EQ(popup.currentText(), "Vancouver");
    launch();
    EXPECT_EQ(files().currentItem(), "Vancouver");
}

// A style's pop-up, as the preview's and Export's, cuts a name wider than itself short with an ellipsis,
// where the name was cut off at its edge, and its tooltip names the style whole. It asks for no more room
// than a short name needs, where a dialog that held it, as Export's, grew as wide as the longest name.
TEST_F(ContentManager, TheStylePopupCutsALongNameShortAndItsTooltipHoldsItWhole)
{
    launch();
    const QString name = "Annotated with Abstracts and Keywords for the International Journal of Long Names";
    copyStyle("Annotated", name);
    StylePopup popup(name);
    ASSERT_EQ(popup.currentText(), name);
    const int nameWidth = popup.fontMetrics().horizontalAdvance(name);
    EXPECT_LT(popup.minimumSizeHint().width(), nameWidth / 2);
    EXPECT_LT(popup.sizeHint().width(), nameWidth / 2);
    // The pop-up's own hint is added as room for its frame and arrow. With a name of 600 pixels
    // and a hint of 120, it shows whole at 720 and ends in an ellipsis, U+2026, at 240.
    const int wide = nameWidth + popup.sizeHint().width();
    for (const auto& [width, whole] : {std::pair{wide, true}, std::pair{wide / 3, false}}) {
        popup.resize(width, popup.sizeHint().height());
        EXPECT_EQ(ShownPopupText(popup) == name, whole) << width;
        EXPECT_EQ(ShownPopupText(popup).endsWith(QChar(0x2026)), !whole) << width;
        EXPECT_EQ(popup.toolTip(), name);
    }
}

TEST_F(ContentManager, OpensWithTheCurrentFileSelectedOrNone)
{
    launch();
    for (const ContentKind kind : {ContentKind::Style, ContentKind::Filter, ContentKind::Connection}) {
        // Closes the window after the reading, so that the next call opens it again and its
        // selection is made from the current item of that moment.
        const auto selectedOnOpening = [kind] {
            ContentManagerController& manager = openManager(kind);
            const QStringList selected = manager.selectedItems();
            manager.window()->close();
            return selected;
        };
        const QStringList names = shownNames(openManager(kind));
        // With two names the last isn't the first row, so a window that just selected its first
        // row would fail below.
        ASSERT_GE(names.size(), 2);
        const QString current = files(kind).currentItem();
        // The current name of a kind may have no row, and then no other row may be selected in its
        // place.
        if (names.contains(current))
            EXPECT_THAT(selectedOnOpening(), ElementsAre(current));
        else
            EXPECT_THAT(selectedOnOpening(), IsEmpty());

        files(kind).setCurrentItem(names.last());
        EXPECT_THAT(selectedOnOpening(), ElementsAre(names.last()));
        files(kind).setCurrentItem("Gone");
        EXPECT_THAT(selectedOnOpening(), IsEmpty());
    }
}

TEST_F(ContentManager, SearchesSortsAndKeepsAMarkOverARestart)
{
    launch();
    // A name cut at its first period would come back as "J", and one cut at its last as "J. Exp.
    // Biol. v1".
    copyStyle("Vancouver", "J. Exp. Biol. v1.2");
    ContentManagerController& manager = openManager();
    EXPECT_THAT(manager.selectedItems(), ElementsAre("Annotated"));

    // Turning the order round moves the rows; the selection has to go with the name and not stay
    // at its row number.
    manager.table().sortByColumn(StyleTableDataSource::NameColumn, Qt::DescendingOrder);
    EXPECT_EQ(shownNames(manager).first(), "Vancouver");
    EXPECT_THAT(manager.selectedItems(), ElementsAre("Annotated"));

    // Capitals against "Biol." in the middle of the name: the search must ignore case and not look
    // at beginnings alone.
    search(manager, "BIOL");
    ASSERT_THAT(shownNames(manager), ElementsAre("J. Exp. Biol. v1.2"));
    // The search has left one row, so row 0 is the copied style; its check box is the favorite's
    // mark.
    manager.dataSource().setData(manager.dataSource().index(0, 0), Qt::Checked, Qt::CheckStateRole);
    launch();
    EXPECT_TRUE(files().getFavorites().contains("J. Exp. Biol. v1.2"));
}

TEST_F(ContentManager, ShowsTheCommentsAndPreviewOfAStyleKnownOnlyFromTheCache)
{
    launch();
    // The angle brackets and the ampersand would be lost if the name were taken as HTML or XML
    // without being escaped.
    copyStyle("APA 6th", "R&D <draft>");
    // The first run takes the copy into its list, and the launch after it has to show the style
    // from what was kept.
    files().gather();
    launch();
    ContentManagerController& manager = openManager();
    manager.OnToggleInfo();
    manager.selectItems({"R&D <draft>"});
    EXPECT_FALSE(manager.findChild<QTextBrowser*>("comments")->toPlainText().isEmpty());
    EXPECT_TRUE(manager.findChild<QTextBrowser*>("stylePreviewText")
                    ->toPlainText()
                    .contains("Alvarez, M. T., & Chen, W. (2019)."));
}

TEST_F(ContentManager, MoreInfoKeepsTheWindowWithinTheScreenAtALargeFont)
{
    // Set before the launch so that the windows are laid out with it, and as a local declared
    // first it lasts to the end of the test.
    const ApplicationFont large(64);
    launch();
    ContentManagerController& manager = openManager();
    manager.OnToggleInfo();
    settle();
    const QWidget& window = *manager.window();
    EXPECT_TRUE(manager.findChild<QTextBrowser*>("comments")->isVisible());
    // height() leaves out the title bar, so the style's height for it is added: on a screen with
    // 1000 pixels to spare and a bar of 30, the window may be 970 high.
    EXPECT_LE(window.height() + window.style()->pixelMetric(QStyle::PM_TitleBarHeight),
              window.screen()->availableSize().height());
}

// The window opens as wide as the names of its files need, as far as the screen has room, and the names take
// what the other columns leave, where a long style's name was cut short in half the table.
TEST_F(ContentManager, OpensAsWideAsTheNamesNeedWithinTheScreen)
{
    const QString longName = "Annotated with Abstracts and Keywords for the International Journal of "
                             "Extraordinarily Long Names";
    // The second name is twice the first and a little more, too long for the screen: then the
    // window stops at the screen's width and the name is cut short.
    for (const auto& [name, whole] :
         {std::pair{longName, true}, std::pair{longName + ", " + longName, false}}) {
        launch();
        const CPath copy = copyStyle("Annotated", name);
        ContentManagerController& manager = openManager();
        settle();
        const QWidget& window = *manager.window();
        // Two references to one table: QTableView makes sizeHintForColumn() protected, while its
        // base class offers it publicly.
        const QAbstractItemView& view = manager.table();
        const QTableView& table = manager.table();
        const int row = manager.dataSource().indexFromName(name);
        ASSERT_GE(row, 0) << name.toStdString();
        const int needs =
            view.sizeHintForIndex(manager.dataSource().index(row, StyleTableDataSource::NameColumn)).width();
        EXPECT_EQ(table.columnWidth(StyleTableDataSource::NameColumn) >= needs, whole) << name.toStdString();
        EXPECT_LE(window.width(), window.screen()->availableSize().width()) << name.toStdString();
        EXPECT_GE(table.columnWidth(StyleTableDataSource::CategoryColumn),
                  view.sizeHintForColumn(StyleTableDataSource::CategoryColumn));
        manager.window()->close();
        // The application ends before the file goes, and the second pass then launches without the
        // first pass's style.
        end();
        std::filesystem::remove(copy.native());
    }
}

TEST_F(ContentManager, TheInfoPaneShowsWhenAStyleWasModifiedInTheLocalesLongForm)
{
    launch();
    const CPath copy = copyStyle("APA 6th", "Dated");
    const QDateTime modified(QDate(2026, 12, 29), QTime(22, 49, 18));
    QFile file(copy.qstring());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite) &&
                file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
    files().gather();
    ContentManagerController& manager = openManager();
    manager.OnToggleInfo();
    manager.selectItems({"Dated"});
    // Finds the row by the text of its label and returns what stands beside it. "no row" makes a
    // missing title show in the failure's message.
    const auto value = [&](const QString& title) {
        for (auto* form : manager.findChildren<QFormLayout*>()) {
            for (int row = 0; row < form->rowCount(); ++row) {
                auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
                if (label && label->text() == title)
                    return qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::FieldRole)->widget())->text();
            }
        }
        return QString("no row");
    };
    EXPECT_EQ(value("Modified:").toStdString(),
              QLocale().toString(modified, QLocale::LongFormat).toStdString());
}

TEST_F(ContentManager, DeletingAsksFirstAndMovesOnToTheNextStyle)
{
    launch();
    const CPath file = copyStyle("Vancouver", "Mine");
    files().setCurrentItem("Mine");
    ContentManagerController& manager = openManager();

    // No answer has been given in advance for this first question, and the file must survive it.
    QTest::keyClick(&manager.table(), Qt::Key_Delete);
    EXPECT_TRUE(file.exists());
    alerts.answer(L"OK");
    QTest::keyClick(&manager.table(), Qt::Key_Delete);
    EXPECT_THAT(alerts.takeTexts(), testing::Each(L"Are you sure you want to delete \"Mine\"?"));
    EXPECT_FALSE(file.exists());
    EXPECT_FALSE(shownNames(manager).contains("Mine"));
    EXPECT_FALSE(files().getFavorites().contains("Mine"));
    EXPECT_EQ(files().currentItem(), "Annotated");
}

TEST_F(ContentManager, UnmarkAllTakesOnlyTheShownRowsOfEachKind)
{
    launch();
    for (const ContentKind kind : {ContentKind::Style, ContentKind::Filter, ContentKind::Connection}) {
        ContentManagerController& manager = openManager(kind);
        manager.dataSource().allFavorites();
        const QStringList all = shownNames(manager);
        // Narrows the shown rows to the first name. Of A, B and C, all marked, unmarking then
        // clears A, and the favorites left are B and C in the order shown.
        manager.dataSource().refreshWithIndexSet({all.first()});
        manager.dataSource().noneFavorites();
        EXPECT_EQ(files(kind).getFavorites(), all.mid(1));
    }
}

TEST_F(ContentManager, SelectAllTurnsIntoUnselectAllOnceEveryRowIsSelected)
{
    launch();
    ContentManagerController& manager = openManager();
    QMKeyFriendlyTable& table = manager.table();
    const auto selected = [&table] { return table.selectionModel()->selectedRows().size(); };
    const auto title = [&table] { return CommandRouter::shared().state(kEditSelectAll.id, &table).title; };
    table.selectRow(0);
    EXPECT_NE(title(), "Unselect &All");
    CommandRouter::shared().run(kEditSelectAll.id, &table);
    EXPECT_EQ(selected(), manager.dataSource().rowCount());
    EXPECT_EQ(title(), "Unselect &All");
    CommandRouter::shared().run(kEditSelectAll.id, &table);
    EXPECT_EQ(selected(), 0);
}

TEST_F(ContentManager, ThePickerMakesTheChosenStyleCurrentAndCancelChangesNothing)
{
    launch();
    // Escape comes first, while "Annotated" is still the current style; after Return it would be
    // "Numbered", and the cancelled pass would find that instead.
    for (const auto& [key, chosen] : {std::pair{Qt::Key_Escape, ""}, std::pair{Qt::Key_Return, "Numbered"}}) {
        OnNextDialog([key](QDialog& picker) {
            auto* field = picker.findChild<QLineEdit*>();
            QTest::keyClicks(field, "numb");
            QTest::keyClick(field, key);
        });
        EXPECT_EQ(ContentManagerFactory::shared().showPicker(ContentKind::Style, nullptr), chosen);
        EXPECT_EQ(files().currentItem(), *chosen ? chosen : "Annotated");
    }
}

// A filter far too large to read was missing from the picker without a word: it is listed, and choosing it
// says why it can't be used and leaves the picker open.
TEST_F(ContentManager, AFilterTooLargeToReadIsListedAndChoosingItSaysWhy)
{
    launch();
    const CPath folder = Common::Preferences::strFiltersFolder.value();
    std::filesystem::create_directories(folder.native());
    QFile huge((folder / "Huge.qmf").qstring());
    // 200 << 20 is 209,715,200 bytes, 200 MiB. resize() gives the file that length without the
    // test writing it all out.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.write("<filter>") > 0 && huge.resize(200 << 20));
    huge.close();
    AlertScript alerts;
    bool stayedOpen = false;
    OnNextDialog([&stayedOpen](QDialog& picker) {
        auto* field = picker.findChild<QLineEdit*>();
        QTest::keyClicks(field, "Huge");
        QTest::keyClick(field, Qt::Key_Return);
        // Read in here, because showPicker() returns after the picker has closed.
        stayedOpen = picker.isVisible();
        picker.reject();
    });
    EXPECT_EQ(ContentManagerFactory::shared().showPicker(ContentKind::Filter, nullptr), "");
    EXPECT_TRUE(stayedOpen);
    const auto texts = alerts.takeTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_THAT(texts.front(), testing::StartsWith(L"\"Huge\" can't be used."));
    EXPECT_THAT(texts.front(), testing::HasSubstr(L"far larger than any file of its kind"));
}

TEST_F(ContentManager, TabReachesTheSearchFieldThePopupTheListAndTheButtonsOfThePickerAndTheManager)
{
    launch();
    for (const ContentKind kind : {ContentKind::Connection, ContentKind::Style}) {
        std::vector<std::string> faults;
        std::vector<std::string> missed;
        std::vector<std::string> order;
        OnNextDialog([&](QDialog& picker) {
            activate(&picker);
            // The class is noted before Tab is pressed, so the first entry is the control that has
            // the keyboard as the picker opens.
            for (int step = 0; step < 7; ++step) {
                order.push_back(QApplication::focusWidget()->metaObject()->className());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            faults = KeyboardFaults(picker);
            missed = ButtonsThatTabMisses(picker);
            picker.close();
        });
        ContentManagerFactory::shared().showPicker(kind, nullptr);
        EXPECT_THAT(faults, IsEmpty()) << static_cast<int>(kind);
        EXPECT_THAT(missed, IsEmpty()) << static_cast<int>(kind);
        // From the list, which has the keyboard at first, down to the buttons and round from the window's
        // top.
        ASSERT_GE(order.size(), 2u);
        EXPECT_EQ(order[1], "QPushButton") << static_cast<int>(kind);
        // Buttons are left out of the comparison of the order. Seven steps less the four controls
        // expected here leave three stops on buttons.
        std::erase(order, "QPushButton");
        EXPECT_THAT(order, ElementsAre("QMKeyFriendlyTable", "QLineEdit", "QComboBox", "QMKeyFriendlyTable"))
            << static_cast<int>(kind);
        EXPECT_THAT(KeyboardFaults(*openManager(kind).window()), IsEmpty()) << static_cast<int>(kind);
        // The manager's Mark, beside the pop-up, comes before the list below them.
        EXPECT_THAT(TabOrderJumps(*openManager(kind).window()), IsEmpty()) << static_cast<int>(kind);
    }
}

TEST_F(ContentManager, ThePickerOpensOverItsWindowWhereverTheManagerWas)
{
    QWidget* library = launchWithLibrary().window();
    ContentManagerWindow* manager = ContentManagerFactory::shared().showManager(ContentKind::Style);
    // Put well away from the library before it closes, so that a picker that took the manager's
    // old place would be far from the library's centre.
    manager->move(library->geometry().bottomRight() + QPoint(200, 200));
    manager->close();

    QPoint pickerCentre;
    OnNextDialog([&pickerCentre](QDialog& picker) {
        pickerCentre = picker.geometry().center();
        picker.close();
    });
    ContentManagerFactory::shared().showPicker(ContentKind::Style, library);
    // manhattanLength() adds the two distances: 15 across and 20 down make 35, which is near
    // enough.
    EXPECT_LT((pickerCentre - library->geometry().center()).manhattanLength(), 40);
}

// Runs in a copy of this program whose shipped content has no styles; the test below starts it.
class ContentManagerWithoutShippedStyles : public ContentManager {};

TEST_F(ContentManagerWithoutShippedStyles, OpensOnTheUsersFolderAndRefusesWithNeither)
{
    const QString userStyles = qEnvironmentVariable("QM_USER_STYLES");
    if (userStyles.isEmpty())
        GTEST_SKIP() << "The test of a suite without shipped styles starts this.";
    // Makes sure that this program really runs without shipped styles, as the rest would otherwise
    // prove nothing.
    ASSERT_FALSE(Orvane::StyleUtils::BuiltInStylesFolder().exists());
    AlertScript alerts;
    Common::Preferences::strStylesFolder = userStyles;
    launch();
    EXPECT_EQ(files().currentItem(), "Mine");
    ASSERT_TRUE(files().setFolder());
    ContentManagerController& manager = openManager();
    EXPECT_THAT(shownNames(manager), ElementsAre("Mine"));
    Orvane::BibStyleRec style;
    EXPECT_TRUE(Orvane::StyleUtils::GetStyleWithName(L"Mine", style));
    EXPECT_THAT(alerts.takeTexts(), IsEmpty());

    // With neither folder there is nothing to open, and the user is told why.
    Common::Preferences::strStylesFolder = userStyles + "/missing";
    // Asked of the factory itself, since openManager() would go on to use the window that isn't
    // there.
    EXPECT_EQ(ContentManagerFactory::shared().showManager(ContentKind::Style), nullptr);
    EXPECT_EQ(alerts.takeTexts().size(), 1u);
}

TEST_F(ContentManager, WithoutShippedStylesTheManagerOpensOnTheUsersOwn)
{
    const TemporaryFolder suite;
    suite.write("My Styles/Mine.qms",
                ContentsOf(QDir(Platform::Folders::resources()).filePath("Styles/Annotated.qms")));
    // The pattern picks the fixture above by its name, so that name and this string have to change
    // together.
    RunWithoutShippedStyles(suite.path().qstring(), "ContentManagerWithoutShippedStyles.*");
}

} // namespace
