#include "desktop/app/ShellTest.h"
#include "desktop/shell/windows/AppWindow.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IDatabaseService.h"
#include "support/ButtonLayoutStyle.h"
#include "support/Mnemonics.h"
#include "support/engine/TestLibrary.h"
#include "widgets/Icons.h"
#include "widgets/QuillmarkStyle.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/files/FileDialog.h"

#include <QDialog>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>

#include <functional>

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

class CommandDialogs : public ApplicationTest {
protected:
    using Faults = std::vector<std::string>;

    // Runs the command, and gives the faults that `look` finds in the dialog that it opens, or in the window;
    // the dialog is cancelled, the window closed.
    static Faults faultsOfWhatOpens(std::string_view command, QWidget* window,
                                    const std::function<Faults(QWidget&)>& look);
    // What keeps the buttons of its rows from Tab (ButtonsThatTabMisses).
    static Faults buttonsThatTabMissesIn(std::string_view command, QWidget* window)
    {
        return faultsOfWhatOpens(command, window, ButtonsThatTabMisses);
    }
};

CommandDialogs::Faults CommandDialogs::faultsOfWhatOpens(std::string_view command, QWidget* window,
                                                         const std::function<Faults(QWidget&)>& look)
{
    QWidgetList before = QApplication::topLevelWidgets();
    before.removeIf([](const QWidget* shown) { return !shown->isVisible(); });
    std::optional<std::vector<std::string>> faults;
    QTimer poll;
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (++tries == 50)
                poll.stop();
            return;
        }
        poll.stop();
        faults = look(*dialog);
        dialog->reject();
    });
    poll.start(10);
    if (!run(command, window))
        return {"The command is off"};
    while (poll.isActive())
        QTest::qWait(10);
    for (QWidget* opened : QApplication::topLevelWidgets()) {
        if (faults || !opened->isVisible() || before.contains(opened) || qobject_cast<QMenu*>(opened))
            continue;
        faults = look(*opened);
        opened->close();
    }
    return faults.value_or(std::vector<std::string>{"Nothing opened"});
}

// Tab reaches every button of the rows of the dialogs and windows that a library window's commands open, as
// KDE and GNOME lay the rows out, where it went past those before the button that Qt made the row's focus
// proxy in all but the dialogs that asked for it.
TEST_F(CommandDialogs, LetTabReachEveryButtonOfTheirRows)
{
    ILibraryWindow& library = launchWithLibrary();
    std::vector<RecordId> ids;
    for (const wchar_t* title : {L"Cell death", L"Cell death."})
        ids.push_back(StoreXML(*library.getDatabase(), {},
                               MakeRecord({{Field::Author, L"Li, Bo"}, {Field::Title, title}}), false));
    const QString style = QApplication::style()->name();
    for (const auto order : {QDialogButtonBox::KdeLayout, QDialogButtonBox::GnomeLayout}) {
        QApplication::setStyle(new ButtonLayoutStyle(order));
        for (const char* command :
             {"edit.changeText", "edit.preferences", "file.compressedLibrary", "file.openSharedLibrary",
              "groups.createFromGroups", "groups.createSmart", "groups.venuefit", "help.customizer",
              "references.attachFigure", "references.findDuplicates", "references.goTo",
              "references.recordSummary", "tools.changeAndMoveFields", "tools.defineTermLists",
              "tools.librarySummary", "tools.linkTermLists", "tools.onlineSearch", "tools.sortLibrary",
              "tools.subjectBibliography"}) {
            activate(library.window());
            library.selectRecords(*GetDatabaseService()->CreateRecordList(ids));
            EXPECT_THAT(buttonsThatTabMissesIn(command, library.window()), IsEmpty())
                << command << " in layout " << order;
        }
    }
    QApplication::setStyle(style);
}

// The dialogs and windows that a new user opens most fit a laptop's 1366 x 768 screen at 170 dots to the
// inch, 771 x 433 as Qt scales it, under a title bar: what their layouts can't be shrunk below, where buttons
// would fall off its edge.
TEST_F(CommandDialogs, FitASmallScreenAtALargeScale)
{
    const QSize room(1366 * 96 / 170, 768 * 96 / 170);
    const ScopedFilePanelPresenter panels(RunFileDialog); // New Library's and Import's, with their controls
    const QString style = QApplication::style()->name();
    QApplication::setStyle(new QuillmarkStyle); // The programs' own, whose rows are taller.
    const auto restore = qScopeGuard([&] { QApplication::setStyle(style); });
    ILibraryWindow& library = launchWithLibrary();
    std::vector<RecordId> ids;
    for (const wchar_t* title : {L"Cell death", L"Cell death."})
        ids.push_back(StoreXML(*library.getDatabase(), {},
                               MakeRecord({{Field::Author, L"Li, Bo"}, {Field::Title, title}}), false));
    const auto tooLarge = [room](QWidget& window) -> Faults {
        if (window.layout())
            window.layout()->activate();
        const int titleBar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
        const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
        if (least.width() <= room.width() && least.height() + titleBar <= room.height())
            return {};
        return {QString("%1 needs %2 x %3")
                    .arg(window.windowTitle())
                    .arg(least.width())
                    .arg(least.height())
                    .toStdString()};
    };
    for (const char* command : {"file.new",
                                "file.import",
                                "file.export",
                                "edit.preferences",
                                "edit.changeText",
                                "references.new",
                                "references.findDuplicates",
                                "references.goTo",
                                "tools.changeAndMoveFields",
                                "tools.sortLibrary",
                                "tools.onlineSearch",
                                "groups.createSmart",
                                "file.compressedLibrary",
                                "tools.subjectBibliography",
                                "tools.linkTermLists",
                                "tools.defineTermLists",
                                "tools.librarySummary",
                                "references.recordSummary",
                                "groups.createFromGroups",
                                "references.attachFigure",
                                "file.openSharedLibrary",
                                "groups.venuefit",
                                "help.customizer",
                                "window.connectionStatus"}) {
        activate(library.window());
        library.selectRecords(*GetDatabaseService()->CreateRecordList(ids));
        EXPECT_THAT(faultsOfWhatOpens(command, library.window(), tooLarge), IsEmpty()) << command;
    }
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

// The References menu has more items than the letters of their texts: the most used have a key of their own,
// which runs them at once, as a key does that an item shares with one that is off; pressing a key that two
// items share, which are on, goes from one to the other.
TEST_F(AllCommands, TheReferencesMenuKeysReachEachItem)
{
    ILibraryWindow& library = launchWithLibrary();
    const RecordId id =
        StoreXML(*library.getDatabase(), {},
                 MakeRecord({{Field::Title, L"Tides"}, {Field::Url, L"https://example.org"}}), false);
    library.selectRecords(*ListOf({id}));
    activate(library.window());
    QTest::keyClick(library.window(), Qt::Key_R, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    std::map<QChar, std::vector<QAction*>> byKey;
    for (QAction* action : menu->actions()) {
        if (const QString text = action->text(); action->isVisible() && text.contains('&'))
            byKey[text[text.indexOf('&') + 1].toLower()].push_back(action);
    }
    std::vector<std::string> shared;
    for (const auto& [key, actions] : byKey) {
        if (actions.size() > 1)
            shared.push_back(
                QString(actions[0]->text() + " / " + actions[1]->text()).remove('&').toStdString());
    }
    EXPECT_THAT(shared, ElementsAre("Find Reference Updates... / Figure", "Copy to Local Library / URL",
                                    "Citation Index Links / Record Summary...",
                                    "Resolve Sync Conflicts... / Empty Trash"));
    for (const char* single : {"Mark as Read", "Mark as Unread", "Rating", "Previous Reference"}) {
        EXPECT_TRUE(std::ranges::any_of(byKey, [single](const auto& entry) {
            return entry.second.size() == 1 && entry.second[0]->text().remove('&') == single;
        })) << single;
    }

    int pairsOn = 0;
    for (const auto& [key, actions] : byKey) {
        std::vector<QAction*> on;
        std::ranges::copy_if(actions, std::back_inserter(on), &QAction::isEnabled);
        if (on.size() < 2)
            continue;
        ++pairsOn;
        for (std::size_t press = 0; press < 3; ++press) {
            QTest::keyClick(menu, key.toLatin1());
            EXPECT_EQ(menu->activeAction(), on[press % on.size()]) << key.toLatin1() << press;
        }
    }
    EXPECT_GE(pairsOn, 1) << "Find Reference Updates... and Figure are both on";
    // Copy to Local Library, which shares the key, is off in a library's own view.
    QAction& url = *byKey['l'].back();
    ASSERT_FALSE(byKey['l'].front()->isEnabled());
    QTest::keyClick(menu, Qt::Key_L);
    EXPECT_TRUE(url.menu()->isVisible());
    QTest::keyClick(url.menu(), Qt::Key_Escape);

    QTest::keyClick(menu, Qt::Key_K);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(RecordOf(id).GetField(Field::ReadStatus).text(), L"1");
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
