#include "desktop/app/ShellTest.h"
#include "desktop/content/ContentManagerFactory.h"
#include "desktop/shell/groups/GroupInfo.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/WindowMessages.h"
#include "desktop/shell/windows/AppWindow.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IDatabaseService.h"
#include "services/IRefTypeService.h"
#include "support/ButtonLayoutStyle.h"
#include "support/Mnemonics.h"
#include "support/NextDialog.h"
#include "support/engine/TestLibrary.h"
#include "widgets/Icons.h"
#include "widgets/QuillmarkStyle.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/files/FileDialog.h"
#include "widgets/frames/WindowFrame.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFontDatabase>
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

// Fills the submenus of `menu` as they are filled when they open.
void fillSubmenus(const QWidget& menu)
{
    for (const QAction* action : menu.actions()) {
        if (action->menu()) {
            emit action->menu()->aboutToShow();
            fillSubmenus(*action->menu());
        }
    }
}

// Those of the active window, with the texts that its commands give now, and those of the submenus that are
// filled as they open, whose names of libraries, fonts, sizes, styles and term lists show as they stand. The
// References menu has more items than the letters of their texts hold (none has a j, q or z): there, a
// letter that two share goes from one to the other, so only an item without one is counted.
std::vector<std::string> menuItemsWithoutTheirOwnKey()
{
    CommandRouter::shared().refresh();
    QMenuBar& menus = *static_cast<QMainWindow*>(QApplication::activeWindow())->menuBar();
    fillSubmenus(menus);
    QStringList names = QFontDatabase::families(QFontDatabase::Latin) +
                        ContentManagerFactory::shared().files(ContentKind::Style).getFavorites();
    names << "Test.qmk" << "No Groups Yet";
    std::vector<std::string> faults = MenuItemsWithoutTheirOwnKey(menus);
    std::erase_if(faults, [&](const std::string& fault) {
        const QString item = QString::fromStdString(fault).section(" > ", -1);
        bool number = false;
        item.toInt(&number);
        return fault.starts_with("References: ") || number || names.contains(item) ||
               item.endsWith(" Term List");
    });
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
    // Both, or the first alone for a command that takes one reference.
    static void selectFor(std::string_view command, ILibraryWindow& library, const std::vector<RecordId>& ids)
    {
        const std::size_t count = command == "references.recordSummary" ? 1 : ids.size();
        library.selectRecords(*GetDatabaseService()->CreateRecordList(std::span(ids).first(count)));
        if (command.starts_with("groups.")) // The row of the pane, not the selected references.
            focusGroups(library);
    }
};

CommandDialogs::Faults CommandDialogs::faultsOfWhatOpens(std::string_view command, QWidget* window,
                                                         const std::function<Faults(QWidget&)>& look)
{
    QWidgetList before = QApplication::topLevelWidgets();
    before.removeIf([](const QWidget* shown) { return !shown->isVisible(); });
    std::optional<std::vector<std::string>> faults;
    {
        // A modal dialog is looked at in its loop, which the command runs; a window stays up once it returns.
        const OnEachDialog<QDialog> dialogs([&](QDialog& dialog) {
            if (!faults)
                faults = look(dialog);
            dialog.reject();
        });
        if (!run(command, window))
            return {"The command is off"};
        QCoreApplication::sendPostedEvents();
    }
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
             {"edit.changeText",          "edit.preferences",          "file.compressedLibrary",
              "file.openSharedLibrary",   "groups.createFromGroups",   "groups.createSmart",
              "groups.venuefit",          "help.customizer",           "help.inkwell",
              "references.attachFigure",  "references.findDuplicates", "references.goTo",
              "references.recordSummary", "tools.changeAndMoveFields", "tools.defineTermLists",
              "tools.librarySummary",     "tools.linkTermLists",       "tools.onlineSearch",
              "tools.sortLibrary",        "tools.subjectBibliography"}) {
            activate(library.window());
            selectFor(command, library, ids);
            EXPECT_THAT(buttonsThatTabMissesIn(command, library.window()), IsEmpty())
                << command << " in layout " << order;
        }
    }
    QApplication::setStyle(style);
}

// No two controls of a dialog or window that a library window's commands open share an access key, nor two
// items of the menu that a right click on one of them opens, each of which has one.
TEST_F(CommandDialogs, GiveEachControlItsOwnKey)
{
    ILibraryWindow& library = launchWithLibrary();
    std::vector<RecordId> ids;
    for (const wchar_t* title : {L"Cell death", L"Cell death."})
        ids.push_back(StoreXML(*library.getDatabase(), {},
                               MakeRecord({{Field::Author, L"Li, Bo"}, {Field::Title, title}}), false));
    const auto shared = [](QWidget& window) {
        Faults faults = SharedMnemonics(window);
        std::ranges::move(ContextMenuFaults(window), std::back_inserter(faults));
        return faults;
    };
    for (const char* command : {"edit.changeText",
                                "edit.preferences",
                                "file.compressedLibrary",
                                "file.openSharedLibrary",
                                "groups.createFromGroups",
                                "groups.createSmart",
                                "groups.venuefit",
                                "help.customizer",
                                "help.inkwell",
                                "references.attachFigure",
                                "references.findDuplicates",
                                "references.goTo",
                                "references.recordSummary",
                                "tools.changeAndMoveFields",
                                "tools.defineTermLists",
                                "tools.librarySummary",
                                "tools.linkTermLists",
                                "tools.onlineSearch",
                                "tools.sortLibrary",
                                "tools.subjectBibliography",
                                "window.connectionStatus",
                                "references.new"}) {
        activate(library.window());
        selectFor(command, library, ids);
        EXPECT_THAT(faultsOfWhatOpens(command, library.window(), shared), IsEmpty()) << command;
    }
}

// Tab goes through the dialogs and windows that a library window's commands open as the eye reads them, down
// each column and on to the top of the next, where Sort Library's went from its buttons back up to the
// language. The styled text's Insert Special, above the text, comes after the text that it serves.
TEST_F(CommandDialogs, TakeTabAsTheEyeReadsThem)
{
    ILibraryWindow& library = launchWithLibrary();
    std::vector<RecordId> ids;
    for (const wchar_t* title : {L"Cell death", L"Cell death."})
        ids.push_back(StoreXML(*library.getDatabase(), {},
                               MakeRecord({{Field::Author, L"Li, Bo"}, {Field::Title, title}}), false));
    const auto jumps = [](QWidget& window) {
        Faults faults = TabOrderJumps(window);
        std::erase(faults, "Tab goes up from QTextEdit styledText to QComboBox insertSpecial");
        return faults;
    };
    for (const char* command :
         {"edit.changeText",          "edit.preferences",          "file.compressedLibrary",
          "file.openSharedLibrary",   "groups.createFromGroups",   "groups.createSmart",
          "groups.venuefit",          "help.customizer",           "help.inkwell",
          "references.attachFigure",  "references.findDuplicates", "references.goTo",
          "references.recordSummary", "tools.changeAndMoveFields", "tools.defineTermLists",
          "tools.librarySummary",     "tools.linkTermLists",       "tools.onlineSearch",
          "tools.sortLibrary",        "tools.subjectBibliography", "window.connectionStatus"}) {
        activate(library.window());
        selectFor(command, library, ids);
        EXPECT_THAT(faultsOfWhatOpens(command, library.window(), jumps), IsEmpty()) << command;
    }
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
                                "help.inkwell",
                                "window.connectionStatus"}) {
        activate(library.window());
        selectFor(command, library, ids);
        EXPECT_THAT(faultsOfWhatOpens(command, library.window(), tooLarge), IsEmpty()) << command;
    }
}

// A field that the user renamed to a long label leaves the dialogs that choose a field within the screen, the
// pop-ups as wide as a short name, where they grew as wide as the label.
TEST_F(CommandDialogs, FitTheScreenWhateverTheFieldsLabels)
{
    ILibraryWindow& library = launchWithLibrary();
    const std::string label =
        "The title of the work as it was given by its publisher, in its own language and "
        "script, before any translation or transliteration of it";
    ASSERT_EQ(GetRefTypeService()->SetFieldLabel(RefType::Generic, Field::Title, label), Status::Ok);
    const auto tooLarge = [](QWidget& window) -> Faults {
        if (window.layout())
            window.layout()->activate();
        const QRect room = RoomOnScreen(window);
        const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
        if (room.width() >= std::max(least.width(), window.width()))
            return {};
        return {QString("%1 needs %2")
                    .arg(window.windowTitle())
                    .arg(std::max(least.width(), window.width()))
                    .toStdString()};
    };
    for (const char* command : {"edit.changeText", "tools.sortLibrary", "tools.changeAndMoveFields"}) {
        activate(library.window());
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

// The items of the References menu, which `menu` shows, by the letter of their access key.
std::map<QChar, std::vector<QAction*>> itemsByKey(const QMenu& menu)
{
    std::map<QChar, std::vector<QAction*>> byKey;
    for (QAction* action : menu.actions()) {
        if (const QString text = action->text(); action->isVisible() && text.contains('&'))
            byKey[text[text.indexOf('&') + 1].toLower()].push_back(action);
    }
    return byKey;
}

// The keys that items which are on share, as "i: Find Reference Updates... / Figure".
std::vector<std::string> keysOfItemsThatAreOnTogether(const QMenu& menu)
{
    std::vector<std::string> shared;
    for (const auto& [key, actions] : itemsByKey(menu)) {
        QStringList on;
        for (const QAction* action : actions) {
            if (action->isEnabled())
                on << QString(action->text()).remove('&');
        }
        if (on.size() > 1)
            shared.push_back((QString(key) + ": " + on.join(" / ")).toStdString());
    }
    return shared;
}

// The References menu has two items more than the letters of their texts (none has a j, q or z): just two
// pairs share a letter, each never on in one window at one time, a reference window's Next Reference with
// the library's Edit References, and Copy to Local Library of the online view with Restore to Library of the
// Trash. So each item that is on runs at its key, in a library window and in a reference window alike, as a
// key does that an item shares with one that is off.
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
    std::vector<std::string> shared;
    for (const auto& [key, actions] : itemsByKey(*menu)) {
        if (actions.size() > 1)
            shared.push_back(
                QString(actions[0]->text() + " / " + actions[1]->text()).remove('&').toStdString());
    }
    EXPECT_THAT(shared, ElementsAre("Copy to Local Library / Restore to Library",
                                    "Edit References / Next Reference"));
    EXPECT_THAT(keysOfItemsThatAreOnTogether(*menu), IsEmpty());
    QTest::keyClick(menu, Qt::Key_L);
    QMenu* url = itemsByKey(*menu)['l'].front()->menu();
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->isVisible());
    QTest::keyClick(url, Qt::Key_Escape);
    QTest::keyClick(menu, Qt::Key_K);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(RecordOf(id).GetField(Field::ReadStatus).text(), L"1");

    // The closed menu may be the active window by now (activate).
    activate(library.window());
    QTest::keyClick(library.window(), Qt::Key_R, Qt::AltModifier);
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QTest::keyClick(menu, Qt::Key_E);
    EXPECT_FALSE(menu->isVisible()) << "Edit References, which is on, runs, as Next Reference is off";
    ASSERT_TRUE(QTest::qWaitFor([] { return AppWindow::openWindows().size() == 2; }));
    QWidget* reference = AppWindow::openWindows().back();
    ASSERT_NE(reference, library.window());
    // Shown after the menu, it is activated after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == reference; }));
    QTest::keyClick(reference, Qt::Key_R, Qt::AltModifier);
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    EXPECT_THAT(keysOfItemsThatAreOnTogether(*menu), IsEmpty());
    QTest::keyClick(menu, Qt::Key_Escape);
}

// What MenuItemsWithoutTheirOwnKey finds in the menu that a right click on the `className` in `window` opens.
std::vector<std::string> faultsOfContextMenu(const QWidget& window, const char* className)
{
    const auto areas = window.findChildren<QAbstractScrollArea*>();
    const auto area =
        std::ranges::find_if(areas, [&](const QWidget* shown) { return shown->inherits(className); });
    if (area == areas.end())
        return {std::string("No ") + className};
    std::vector<std::string> faults{"No menu"};
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            faults = MenuItemsWithoutTheirOwnKey(*menu);
            menu->close();
        }
    });
    QWidget& viewport = *(*area)->viewport();
    const QPoint point = viewport.rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, viewport.mapToGlobal(point));
    QApplication::sendEvent(&viewport, &event);
    return faults;
}

// The items of the list's menu, in a group and in the Trash, where Move References to Trash gives way to
// Delete References from Trash, and of a reference's, each have a key of their own, also those that the
// menu bar's menus hold too.
TEST_F(AllCommands, ContextMenusGiveEachItemItsOwnAccessKey)
{
    ILibraryWindow& library = launchWithLibrary();
    const RecordId id = StoreXML(*library.getDatabase(), {}, MakeRecord({{Field::Title, L"Tides"}}), false);
    const RecordId trashed =
        StoreXML(*library.getDatabase(), {}, MakeRecord({{Field::Title, L"Ebb"}}), false);
    library.selectRecords(*ListOf({id}));
    EXPECT_THAT(faultsOfContextMenu(*library.window(), "QMLibraryView"), IsEmpty());
    EXPECT_THAT(faultsOfContextMenu(*library.window(), "QMRefItemTable"), IsEmpty()) << "Quick Edit";
    ASSERT_TRUE(library.messages().Send(AddToTrash{.records = ListOf({trashed})}));
    ASSERT_TRUE(library.providers().find<ILibraryGroups>()->selectGroup(kTrashId));
    library.selectRecords(*ListOf({trashed}));
    EXPECT_THAT(faultsOfContextMenu(*library.window(), "QMLibraryView"), IsEmpty()) << "The Trash";
    ASSERT_TRUE(library.providers().find<ILibraryGroups>()->selectGroup(kAllReferencesId));
    library.selectRecords(*ListOf({id}));
    ASSERT_TRUE(run("references.edit", library.window()));
    EXPECT_THAT(faultsOfContextMenu(*AppWindow::openWindows().back(), "QMRefItemTable"), IsEmpty());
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
