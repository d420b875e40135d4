/*
 * Checks the idle-time scheduling from two sides: some tests pump CIdleTaskManager::DoIdleTasks by
 * hand to pin down the order of slices, the others create an IdleHandler and let a running event
 * loop bring the slices and timer wakes. A slice returns true while its task wants another turn,
 * and DoIdleTasks returns false once no task does. The manager is shared between the tests, so
 * each keeps its tasks as locals.
 */
#include "desktop/shell/idle/CIdleTaskManager.h"
#include "desktop/shell/idle/ControllerTimerTask.h"
#include "desktop/shell/idle/IdleHandler.h"
#include "support/AlertScript.h"
#include "widgets/commands/CommandRouter.h"

#include <QDialog>

using namespace std::chrono_literals;

namespace {

class Task : public CIdleTask {
public:
    explicit Task(std::function<bool()> slice, bool priority = false) : m_slice(slice), m_priority(priority)
    {
    }
    // Calls a copy, since a slice may destroy its task, and with it m_slice, while the lambda
    // still runs.
    bool OnIdleTask() override { return std::function(m_slice)(); }
    bool IsPriority() const override { return m_priority; }

private:
    std::function<bool()> m_slice;
    bool m_priority;
};

// Unlike QTest::qWait, this blocks as the application does.
void runEventLoop(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(IdleTasks, TakeTurnsWithPriorityFirst)
{
    std::string order;
    const auto slices = [&](char name, int count) {
        // Appends the name, then compares how often it stands in order: with 'a' and 3 the slices
        // return true, true, false.
        return [&, name, count] { return std::ranges::count(order += name, name) < count; };
    };
    Task a(slices('a', 3)), b(slices('b', 1)), urgent(slices('U', 2), true);
    for (Task* task : {&a, &b, &a, &urgent})
        task->StartIdling();

    while (CIdleTaskManager::shared().DoIdleTasks()) {
    }
    // The priority task has both its slices first; then a and b alternate until b has had its one,
    // which leaves a the rest.
    EXPECT_EQ(order, "UUabaa");
}

TEST(IdleTasks, OneThatStopsDiesOrThrowsIsNotRunAgain)
{
    AlertScript alerts;
    int slices = 0;
    Task stopping([&] { return ++slices, stopping.StopIdling(), true; });
    Task throwing([&]() -> bool { throw std::runtime_error(std::to_string(++slices)); });
    std::unique_ptr<Task> dying;
    dying = std::make_unique<Task>([&] { return ++slices, dying.reset(), true; });
    for (Task* task : {&stopping, &throwing, dying.get()})
        task->StartIdling();

    // The second pass follows a reset, so a total of three slices shows that no task came back.
    for (int pass = 0; pass < 2; ++pass) {
        while (CIdleTaskManager::shared().DoIdleTasks()) {
        }
        CIdleTaskManager::shared().ResetIdleTasks();
    }
    EXPECT_EQ(slices, 3);
    EXPECT_EQ(alerts.takeTexts().size(), 1u);
}

TEST(IdleHandler, LeavesAParkedTaskAloneUntilSomethingHappens)
{
    const IdleHandler handler;
    int slices = 0;
    Task parked([&] { return ++slices, false; });
    parked.StartIdling();
    runEventLoop(400ms);
    EXPECT_THAT(slices, testing::AllOf(testing::Ge(1), testing::Le(3)));

    QTimer happening;
    happening.start(1ms);
    const int before = slices;
    while (slices == before)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

TEST(IdleHandler, RunsNoSliceInsideALongOperationOrInsideItself)
{
    const IdleHandler handler;
    int slices = 0, depth = 0;
    Task task([&] {
        // The nested loop of the first slice would raise depth to 2 if a slice could run inside
        // another.
        EXPECT_EQ(++depth, 1);
        if (++slices == 1) {
            task.StartIdling();
            runEventLoop(50ms);
        }
        return --depth, false;
    });
    {
        const CommandRouter::HoldBack operation;
        task.StartIdling();
        runEventLoop(50ms);
        EXPECT_EQ(slices, 0);
    }
    // The second slice comes from the restart made during the first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return slices >= 2; }));
}

TEST(ControllerTimerTask, OnlyTheLastRequestCounts)
{
    const IdleHandler handler;
    int wakes = 0;
    Controller::ControllerTimerTask timer([&] { ++wakes; });
    timer.InstallIdleTimer(1ms);
    // Replaces the pending millisecond, and is itself replaced by the next request, which is then
    // removed.
    timer.InstallIdleTimer(1h);
    runEventLoop(30ms);
    timer.InstallIdleTimer(1ms);
    timer.RemoveIdleTimer();
    runEventLoop(30ms);
    EXPECT_EQ(wakes, 0);

    timer.InstallIdleTimer(1ms);
    EXPECT_TRUE(QTest::qWaitFor([&] { return wakes > 0; }));
    runEventLoop(50ms);
    EXPECT_EQ(wakes, 1);
}

// The wake waits for the end of a modal loop, as for any other moment that is no idle one.
TEST(ControllerTimerTask, WaitsForTheEndOfAModalLoop)
{
    const IdleHandler handler;
    int wakes = 0;
    Controller::ControllerTimerTask timer([&] { ++wakes; });
    QDialog dialog;
    QTimer::singleShot(0, [&] {
        timer.InstallIdleTimer(1ms);
        QTest::qWait(100);
        EXPECT_EQ(wakes, 0);
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(QTest::qWaitFor([&] { return wakes == 1; }));
}

} // namespace
