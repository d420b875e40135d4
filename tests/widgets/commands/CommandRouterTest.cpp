#include "widgets/commands/CommandRouter.h"
#include "support/AlertScript.h"
#include "widgets/commands/CommandActions.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <gmock/gmock.h>

namespace {

constexpr Command kFrob{"test.frob", "Frob", "Ctrl+J"};

class Commands : public testing::Test {
protected:
    Commands()
    {
        window.setCentralWidget(field);
        CommandTarget::of(&window).setNext(&document);
        field->setFocus();
    }

    QObject document;
    QMainWindow window;
    QLineEdit* field = new QLineEdit;
    CommandRouter& router = CommandRouter::shared();
};

TEST_F(Commands, GoToTheNearestHandler)
{
    EXPECT_FALSE(router.state(kFrob.id, &window).enabled);
    QObject* handledBy = nullptr;
    for (QObject* owner : std::initializer_list<QObject*>{qApp, &document, &window, field}) {
        CommandTarget::of(owner).handle(kFrob, [&handledBy, owner] { handledBy = owner; });
        EXPECT_TRUE(router.run(kFrob.id, &window));
        EXPECT_EQ(handledBy, owner);
    }
    CommandTarget::of(qApp).remove(kFrob);

    const CommandRouter::HoldBack busy;
    EXPECT_FALSE(router.run(kFrob.id, &window));
}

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

    QLineEdit elsewhere;
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    window.menuBar()->setFocus();
    EXPECT_EQ(router.focusOf(window), field);
}

TEST_F(Commands, MenusLeaveOutWhatDoesNotExist)
{
    CommandRegistry::add({&kFrob});
    QMenu menu;
    CommandActions::of(&window).fill(menu, {"test.later", "-", kFrob, "-", {"More", {"test.later"}}});
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), "Frob");
}

TEST_F(Commands, AFailureIsShownAndGoesNoFurther)
{
    AlertScript alerts;
    CommandTarget::of(&window).handle(kFrob, [] { throw std::runtime_error("The disk is full."); });
    router.run(kFrob.id, &window);
    EXPECT_THAT(alerts.takeTexts(), testing::ElementsAre(L"The disk is full."));
}

} // namespace
