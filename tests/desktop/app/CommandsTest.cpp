#include "desktop/app/ShellTest.h"
#include "foundation/text/QtText.h"
#include "widgets/Icons.h"
#include "widgets/commands/CommandRouter.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QRegularExpression>

namespace {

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

// Each shown item of `menu` and of its submenus, under the names of the menus that lead to it.
void walk(const QWidget& menu, const QString& path,
          const std::function<void(QAction&, const QString&)>& visit)
{
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        visit(*action, path);
        if (action->menu())
            walk(*action->menu(), path + " > " + action->text(), visit);
    }
}

TEST_F(AllCommands, MenusShowWordsAndGiveEachItemItsOwnAccessKey)
{
    ILibraryWindow& library = launchWithLibrary();
    CommandRouter::shared().refresh();
    const QRegularExpression rawKey("^(IDS?_|[a-z]+\\.[a-z])");
    std::map<QString, std::map<QChar, QString>> keysByMenu;
    walk(*static_cast<QMainWindow*>(library.window())->menuBar(), "",
         [&](QAction& action, const QString& path) {
             const QString text = action.text();
             EXPECT_FALSE(text.isEmpty() || rawKey.match(text).hasMatch())
                 << path.toStdString() << " > " << text.toStdString();
             const qsizetype amp = QString(text).replace("&&", "").indexOf('&');
             EXPECT_TRUE(amp >= 0 || path != " > &Edit") << path.toStdString() << " > " << text.toStdString();
             if (amp < 0)
                 return;
             const QChar key = QString(text).replace("&&", "").at(amp + 1).toLower();
             const auto [earlier, isNew] = keysByMenu[path].emplace(key, text);
             EXPECT_TRUE(isNew) << path.toStdString() << ": " << text.toStdString() << " and "
                                << earlier->second.toStdString();
         });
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
