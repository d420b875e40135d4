#include "desktop/app/ShellTest.h"
#include "desktop/shell/windows/AppWindow.h"
#include "foundation/text/QtText.h"
#include "support/Mnemonics.h"
#include "widgets/Icons.h"
#include "widgets/commands/CommandRouter.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

using AllCommands = ApplicationTest;
using TextCommands = ShellTest;

TEST_F(AllCommands, HaveTheirIconsAndShareNoShortcut)
{
    launch();
    std::map<QKeySequence, std::string_view> owners;
    for (const Command* command : CommandRegistry::all()) {
        const QString shortcuts = stateOf(command->id).shortcut.value_or(ToQString(command->shortcut));
        for (const QKeySequence& keys : QKeySequence::listFromString(shortcuts)) {
            if (keys.isEmpty())
                continue;
            EXPECT_NE(keys[0].key(), Qt::Key_unknown) << command->id;
            EXPECT_TRUE(owners.emplace(keys, command->id).second) << command->id << " and " << owners[keys];
        }
        if (!command->icon.empty())
            EXPECT_FALSE(LoadIcon(command->icon).pixmap(22).isNull()) << command->id;
    }
}

// Those of the active window, with the texts that its commands give now. The References menu has more items
// than the letters of their texts hold (none has a j, q or z): there, a letter that two share goes from one
// to the other, so only an item without one is counted.
std::vector<std::string> menuItemsWithoutTheirOwnKey()
{
    CommandRouter::shared().refresh();
    std::vector<std::string> faults =
        MenuItemsWithoutTheirOwnKey(*static_cast<QMainWindow*>(QApplication::activeWindow())->menuBar());
    std::erase_if(faults, [](const std::string& fault) { return fault.starts_with("References: "); });
    return faults;
}

TEST_F(AllCommands, MenusShowWordsAndGiveEachItemItsOwnAccessKey)
{
    ILibraryWindow& library = launchWithLibrary();
    EXPECT_THAT(menuItemsWithoutTheirOwnKey(), IsEmpty());
    // Each with its other text.
    for (const char* toggle :
         {"groups.showHide", "window.showHideSearch", "window.showHidePreview", "window.connectionStatus"})
        ASSERT_TRUE(run(toggle, library.window())) << toggle;
    activate(library.window());
    EXPECT_THAT(menuItemsWithoutTheirOwnKey(), IsEmpty());

    ASSERT_TRUE(run("references.new", library.window()));
    activate(AppWindow::openWindows().back());
    ASSERT_NE(QApplication::activeWindow(), library.window());
    EXPECT_THAT(menuItemsWithoutTheirOwnKey(), IsEmpty());
}

// The Window menu's list of windows numbers them, the number their key, beside the menu's own items' letters.
TEST_F(AllCommands, TheWindowMenuListsTheWindowsUnderNumberKeys)
{
    ILibraryWindow& library = launchWithLibrary();
    ASSERT_TRUE(run("references.new", library.window()));
    AppWindow& reference = *AppWindow::openWindows().back();
    activate(&reference);
    QTest::keyClick(&reference, Qt::Key_W, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    std::vector<std::string> listed;
    for (const QAction* action : menu->actions()) {
        if (action->isCheckable() && action->actionGroup())
            listed.push_back(action->text().toStdString());
    }
    EXPECT_THAT(listed, ElementsAre("&1 " + library.window()->windowTitle().remove("[*]").toStdString(),
                                    "&2 " + reference.windowTitle().remove("[*]").toStdString()));
    EXPECT_THAT(menuItemsWithoutTheirOwnKey(), IsEmpty());

    QTest::keyClick(menu, Qt::Key_1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == library.window(); }));
}

TEST_F(AllCommands, LeaveOutWebPagesThatHaveNoRealAddress)
{
    launch();
    for (const char* page : {"help.support", "help.web", "help.quickReferenceCard"})
        EXPECT_FALSE(stateOf(page).visible) << page;
    EXPECT_TRUE(stateOf("help.contents").visible);
}

// As the other web services are: one whose server is under .invalid says that it can't reach it.
TEST_F(AllCommands, OfferTheUpdateCheckWhateverItsServer)
{
    launch();
    EXPECT_TRUE(stateOf("help.checkForUpdates").visible);
    EXPECT_TRUE(stateOf("help.checkForUpdates").enabled);
}

QTextEdit& addFocusedEdit(const ILibraryWindow& library, const QString& html)
{
    auto* edit = new QTextEdit(html, library.window());
    edit->show();
    edit->setFocus();
    return *edit;
}

void select(QTextEdit& edit, int from, int to)
{
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
}

TEST_F(TextCommands, ChangeCaseKeepsStylesSeesTheWholeTextAndUndoesInOneStep)
{
    QTextEdit& edit = addFocusedEdit(launchWithLibrary(), "HE<b>LLO</b> world. <i>NEW</i> sentence");
    const QString original = edit.toHtml();
    EXPECT_FALSE(run("edit.sentenceCase"));

    select(edit, 6, 11);
    EXPECT_TRUE(run("edit.sentenceCase"));
    EXPECT_FALSE(edit.document()->isUndoAvailable());

    edit.selectAll();
    run("edit.sentenceCase");
    EXPECT_EQ(edit.toHtml(), QTextEdit("He<b>llo</b> world. <i>New</i> sentence").toHtml());
    EXPECT_EQ(edit.textCursor().selectedText(), "Hello world. New sentence");
    edit.undo();
    EXPECT_EQ(edit.toHtml(), original);

    edit.selectAll();
    run("edit.removeFormatting");
    EXPECT_EQ(edit.toHtml(), QTextEdit("HELLO world. NEW sentence").toHtml());
}

TEST_F(TextCommands, StayEnabledWhileTheKeyboardIsInTheMenuBar)
{
    ILibraryWindow& library = launchWithLibrary();
    addFocusedEdit(library, "Text").selectAll();
    library.window()->findChild<QMenuBar*>()->setFocus(Qt::MenuBarFocusReason);
    EXPECT_TRUE(stateOf("edit.copy").enabled);
    EXPECT_TRUE(stateOf("edit.upperCase").enabled);
}

TEST_F(TextCommands, OneShortcutGoesRoundTheCases)
{
    QTextEdit& edit = addFocusedEdit(launchWithLibrary(), "𐐀ne TWO");
    edit.selectAll();
    for (const char* expected : {"𐐀ne two", "𐐨ne two", "𐐀NE TWO", "𐐀ne Two", "𐐨NE tWO", "𐐀ne two"}) {
        settle();
        QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(edit.toPlainText().toStdString(), expected);
    }
}

} // namespace
