/*
 * Exercises command routing through live Qt windows: handlers are attached to objects with
 * CommandTarget, menus and toolbars are filled by CommandActions, and commands are then set off by
 * id, by key or by a triggered action. The router looks for a handler from the focused widget
 * outwards, and the filled actions take their enabled state and icon from what it finds. The
 * router and qApp outlive each test, so a test that attaches a handler to qApp removes it before
 * it ends.
 */
#include "widgets/commands/CommandRouter.h"
#include "support/AlertScript.h"
#include "widgets/commands/CommandActions.h"

#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gmock/gmock.h>

namespace {

constexpr Command kFrob{"test.frob", "Frob", "Ctrl+J"};
constexpr Command kTwiddle{"test.twiddle", "Twiddle"};

// A window around one text field, with handlers looked up in the order field, window, document,
// qApp.
class Commands : public testing::Test {
protected:
    Commands()
    {
        window.setCentralWidget(field);
        CommandTarget::of(&window).setNext(&document);
        field->setFocus();
    }

    // Declared before the window so that it is destroyed after it, as the window's target refers
    // to it.
    QObject document;
    QMainWindow window;
    QLineEdit* field = new QLineEdit;
    CommandRouter& router = CommandRouter::shared();
};

// Each pass adds a handler nearer to the focus and leaves the earlier ones in place, so the newest
// has to win: in the third pass qApp, the document and the window all have one, and the window's
// runs. The fourth shows that asking for the window starts at its focused field.
TEST_F(Commands, GoToTheNearestHandler)
{
    EXPECT_FALSE(router.state(kFrob.id, &window).enabled);
    QObject* handledBy = nullptr;
    for (QObject* owner : std::initializer_list<QObject*>{qApp, &document, &window, field}) {
        CommandTarget::of(owner).handle(kFrob, [&handledBy, owner] { handledBy = owner; });
        EXPECT_TRUE(router.run(kFrob.id, &window));
        EXPECT_EQ(handledBy, owner);
    }
    // The other owners end with the fixture, but qApp lives on, and its handler refers to a local
    // variable of this test.
    CommandTarget::of(qApp).remove(kFrob);

    const CommandRouter::HoldBack busy;
    EXPECT_FALSE(router.run(kFrob.id, &window));
}

// Presses the key once while the command is off and once straight after it is turned on. The count
// at the end covers both: 0 would mean that the second press was lost, 2 that the first ran too.
TEST_F(Commands, ShortcutsAreNeverStale)
{
    bool enabled = false;
    int runs = 0;
    CommandTarget::of(&document).handle(kFrob, [&] { ++runs; }, [&] { return enabled; });
    CommandActions::of(&window).fill(*window.menuBar(), {{"Tools", {kFrob}}});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(field, Qt::Key_J, Qt::ControlModifier);

    enabled = true;
    // The flag is a plain local that nothing watches; this call is how the router learns that the
    // answer has changed.
    router.invalidate();
    QTest::keyClick(field, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(runs, 1);
}

TEST_F(Commands, StayWithTheFieldWhileTheMenuBarHasTheKeyboard)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.menuBar()->setFocus();
    EXPECT_EQ(router.focusOf(window), field);

    // Now another window is active, so giving the menu bar the focus changes only what the
    // inactive window remembers, and the field must still be the answer.
    QLineEdit elsewhere;
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    window.menuBar()->setFocus();
    EXPECT_EQ(router.focusOf(window), field);
}

// Alt+T gives the bar the keyboard; the field's selection must outlast it, or Cut and Copy are off.
TEST_F(Commands, AFieldKeepsItsSelectionWhileTheMenuBarHasTheKeyboard)
{
    CommandTarget::of(&document).handle(kFrob, [] {});
    CommandActions::of(&window).fill(*window.menuBar(), {{"&Tools", {kFrob}}});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setText("whale song");
    field->setSelection(0, 5);
    QTest::keyClick(field, Qt::Key_T, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget(); }));
    EXPECT_EQ(field->selectedText(), "whale");
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    // The first Escape closed the menu and left the keyboard in the bar; this second one hands it
    // back to the field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(field->selectedText(), "whale");
}

TEST_F(Commands, TheKeyboardComesBackFromTheMenuBarWhenAnotherWindowTookItMeanwhile)
{
    CommandTarget::of(&document).handle(kFrob, [] {});
    CommandActions::of(&window).fill(*window.menuBar(), {{"&Tools", {kFrob}}});
    auto* after = new QLineEdit;
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    // The field moves into the column before the column becomes the central widget, as
    // setCentralWidget deletes the widget it replaces.
    layout->addWidget(field);
    layout->addWidget(after);
    window.setCentralWidget(column);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    // The menu opens, as by Alt+T; Escape closes it and leaves the keyboard in the bar, with its title lit.
    window.menuBar()->setActiveAction(window.menuBar()->actions().front());
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget(); }));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }));
    ASSERT_EQ(QApplication::focusWidget(), window.menuBar());

    QLineEdit preferences;
    preferences.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preferences));
    preferences.close();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(QApplication::focusWidget(), field);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
}

TEST_F(Commands, MenusLeaveOutWhatDoesNotExist)
{
    CommandRegistry::add({&kFrob});
    QMenu menu;
    // Nothing registers test.later, so it drops out; the first separator then has nothing above
    // it, the second nothing below it, and More is empty, which leaves Frob alone of the five
    // entries.
    CommandActions::of(&window).fill(menu, {"test.later", "-", kFrob, "-", {"More", {"test.later"}}});
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), "Frob");
}

TEST_F(Commands, ToolbarsSeparateGroupsWithALineNotAButton)
{
    CommandRegistry::add({&kFrob, &kTwiddle});
    CommandTarget::of(&document).handle(kFrob, [] {});
    QToolBar bar;
    CommandActions::of(&window).fill(bar, {kFrob, "-", kTwiddle});
    ASSERT_EQ(bar.actions().size(), 3);
    EXPECT_TRUE(bar.actions()[1]->isSeparator());
    EXPECT_EQ(qobject_cast<QToolButton*>(bar.widgetForAction(bar.actions()[1])), nullptr);
}

TEST_F(Commands, AnIconThatTheStateGivesStaysUntilItGivesNone)
{
    CommandRegistry::add({&kFrob});
    QPixmap red(8, 8);
    red.fill(Qt::red);
    const QIcon own(red);
    bool givesOwn = true;
    CommandTarget::of(&document).handle(
        kFrob, [] {},
        [&](CommandState& state) {
            if (givesOwn)
                state.icon = own;
        });
    QToolBar bar;
    CommandActions::of(&window).fill(bar, {kFrob});
    QAction& action = *CommandActions::of(&window).action(kFrob.id);
    // An icon taken from the state in one refresh must not be lost in the next, so a single
    // refresh would prove too little. Copies of a QIcon share its cache key, so equal keys mean
    // the same icon.
    for (const int refresh : {1, 2, 3}) {
        router.refresh();
        EXPECT_EQ(action.icon().cacheKey(), own.cacheKey()) << "refresh " << refresh;
    }
    givesOwn = false;
    router.refresh();
    EXPECT_TRUE(action.icon().isNull()) << "the declared icon, none, comes back";
}

TEST_F(Commands, ASubmenuIsOffWhileAllItsItemsAre)
{
    CommandRegistry::add({&kFrob, &kTwiddle});
    bool enabled = false;
    // kTwiddle has no handler and stays off, so this flag alone decides whether More has an item
    // that is on.
    CommandTarget::of(&document).handle(kFrob, [] {}, [&] { return enabled; });
    CommandActions::of(&window).fill(*window.menuBar(), {{"Tools", {{"More", {kFrob, "-", kTwiddle}}}}});
    QAction* more = window.menuBar()->actions()[0]->menu()->actions()[0];
    router.refresh();
    EXPECT_FALSE(more->isEnabled());
    EXPECT_TRUE(window.menuBar()->actions()[0]->isEnabled());

    enabled = true;
    router.refresh();
    EXPECT_TRUE(more->isEnabled());
}

// A letter goes to the items of a menu that are on and have it: the one that alone has it runs at once, and
// among several the letter goes from one to the next, for Return to run. Qt counted those that are off too.
TEST_F(Commands, AKeyGoesToTheItemsThatAreOnAndHaveIt)
{
    // Firm, Fold and Fling share F, Tweak and Wrap share W; Fold and Tweak are turned off below. F
    // therefore goes Firm, Fling, Firm, and W has only Wrap left.
    constexpr Command kFirm{"test.firm", "&Firm"}, kFold{"test.fold", "&Fold"},
        kFling{"test.fling", "&Fling"}, kTweak{"test.tweak", "T&weak"}, kWrap{"test.wrap", "&Wrap"};
    CommandRegistry::add({&kFirm, &kFold, &kFling, &kTweak, &kWrap});
    int wraps = 0;
    CommandTarget& target = CommandTarget::of(&document);
    target.handle(kFirm, [] {});
    target.handle(kFling, [] {});
    target.handle(kWrap, [&wraps] { ++wraps; });
    for (const Command* off : {&kFold, &kTweak})
        target.handle(*off, [] {}, [] { return false; });
    window.show();
    QMenu menu(&window);
    CommandActions& actions = CommandActions::of(&window);
    actions.fill(menu, {kFirm, kFold, kFling, kTweak, kWrap});
    menu.popup(window.mapToGlobal(QPoint()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    for (const Command* lit : {&kFirm, &kFling, &kFirm}) {
        QTest::keyClick(&menu, Qt::Key_F);
        EXPECT_EQ(menu.activeAction(), actions.action(lit->id)) << lit->id;
    }
    QTest::keyClick(&menu, Qt::Key_W);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(wraps, 1);
}

TEST_F(Commands, AFailureIsShownAndGoesNoFurther)
{
    // In place before the command runs, since the failure is presented during run and would
    // otherwise count as an unanswered alert.
    AlertScript alerts;
    CommandTarget::of(&window).handle(kFrob, [] { throw std::runtime_error("The disk is full."); });
    router.run(kFrob.id, &window);
    EXPECT_THAT(alerts.takeTexts(), testing::ElementsAre(L"The disk is full."));
}

// The id is the caller's only until the call returns: one that a script's request spelled out was gone, or
// named another command, by the time the commands were let go of.
TEST_F(Commands, ACommandAskedForWhileHeldBackRunsOnceWhenLetGo)
{
    int frobs = 0, twiddles = 0;
    CommandTarget::of(qApp).handle(kFrob, [&frobs] { ++frobs; });
    CommandTarget::of(qApp).handle(kTwiddle, [&twiddles] { ++twiddles; });
    {
        const CommandRouter::HoldBack busy;
        std::string asked(kFrob.id);
        router.runOnceFree(asked);
        router.runOnceFree(asked);
        asked = kTwiddle.id; // In the same buffer.
        // Lets events go by during the hold, so that a run that did not wait for its end would
        // show up in frobs.
        QTest::qWait(50);
        EXPECT_EQ(frobs, 0);
    }
    EXPECT_TRUE(QTest::qWaitFor([&frobs] { return frobs > 0; }, 2000));
    QTest::qWait(50);
    EXPECT_EQ(frobs, 1);
    EXPECT_EQ(twiddles, 0);
    CommandTarget::of(qApp).remove(kFrob);
    CommandTarget::of(qApp).remove(kTwiddle);
}

// A key that Qt hands to the shortcuts of a window behind the dialog, as it does while that window is still
// the active one, closed the library window under the customizer, and then the start window, which quits.
TEST_F(Commands, AWindowThatAModalDialogBlocksRunsNoneOfItsCommands)
{
    // One pairing of a dialog's modality and parent, and whether the window's own commands still
    // run under it. An application-modal dialog blocks the window whichever its parent; a
    // window-modal one blocks only the window it belongs to, so the last case alone lets them run.
    struct Case {
        Qt::WindowModality modality;
        bool dialogOfThisWindow;
        bool windowRuns;
    };
    for (const auto [modality, dialogOfThisWindow, windowRuns] : {
             Case{Qt::ApplicationModal, true, false},
             Case{Qt::ApplicationModal, false, false},
             Case{Qt::WindowModal, true, false},
             Case{Qt::WindowModal, false, true},
         }) {
        SCOPED_TRACE(testing::Message() << modality << " " << dialogOfThisWindow);
        int runs = 0;
        CommandTarget::of(&window).handle(kFrob, [&runs] { ++runs; });
        CommandActions::of(&window).fill(*window.menuBar(), {{"Tools", {kFrob}}});
        window.show();
        QWidget other;
        other.show();
        QDialog dialog(dialogOfThisWindow ? &window : &other);
        dialog.setWindowModality(modality);
        int dialogRuns = 0;
        CommandTarget::of(&dialog).handle(kFrob, [&dialogRuns] { ++dialogRuns; });
        auto* help = new QWidget(&dialog, Qt::Window);
        CommandTarget::of(help).handle(kTwiddle, [&dialogRuns] { ++dialogRuns; });
        dialog.show();
        help->show();

        QAction& action = *CommandActions::of(&window).action(kFrob.id);
        // Triggering the action and asking the router both count where the window is free, hence 2
        // runs below. No events are processed first, so the action may still look enabled and the
        // block itself has to stop the command.
        action.trigger();
        EXPECT_EQ(router.run(kFrob.id, &window), windowRuns);
        QCoreApplication::processEvents();
        EXPECT_EQ(action.isEnabled(), windowRuns);
        EXPECT_EQ(runs, windowRuns ? 2 : 0);
        // A handler on qApp is not the window's own: it runs even when asked for from the blocked
        // window.
        CommandTarget::of(qApp).handle(kTwiddle, [] {});
        EXPECT_TRUE(router.run(kTwiddle.id, &window));
        CommandTarget::of(qApp).remove(kTwiddle);
        EXPECT_TRUE(router.run(kFrob.id, &dialog));
        EXPECT_TRUE(router.run(kTwiddle.id, help));
        EXPECT_EQ(dialogRuns, 2);

        dialog.hide();
        QCoreApplication::processEvents();
        EXPECT_TRUE(action.isEnabled());
        EXPECT_TRUE(router.run(kFrob.id, &window));
        // The handler refers to runs, which ends with this pass, while the window stays for the
        // next.
        CommandTarget::of(&window).remove(kFrob);
    }
}

} // namespace
