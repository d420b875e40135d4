/*
 * Runs work on a worker thread through CMainThreadQueue and checks what comes back to the main
 * thread: responses, failures and the end of a worker whose queue is destroyed. Invoke throws a
 * worker's failure to its caller, while InvokeAsynch hands it to a callback that the test waits
 * for in the event loop.
 */
#include "desktop/shell/threads/CMainThreadQueue.h"
#include "widgets/commands/CommandRouter.h"

namespace {

using Failure = CThreadedTaskException;

TEST(ThreadQueue, ResponsesRunOnTheMainThreadWithCommandsHeldBack)
{
    const auto mainThread = std::this_thread::get_id();
    bool responded = false;
    CMainThreadQueue().Invoke([&](CTaskThreadQueue& queue) {
        EXPECT_NE(std::this_thread::get_id(), mainThread);
        responded = queue.Respond([&] {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            EXPECT_TRUE(CommandRouter::shared().isHeldBack());
        });
    });
    EXPECT_TRUE(responded);
}

TEST(ThreadQueue, AWorkersFailureReachesTheCaller)
{
    CMainThreadQueue main;
    // A code and its text are joined by a carriage return; kMessageOnly and standard exceptions
    // give the text alone, and an abort gives code 10000 with no text.
    const struct {
        CMainThreadQueue::Work work;
        std::wstring message;
    } cases[] = {
        {[](auto&) { throw Failure(5, "détail"); }, L"Error: 5\rdétail"},
        {[](auto&) { throw Failure(Failure::kMessageOnly, "Alone"); }, L"Alone"},
        {[](auto&) { throw std::runtime_error("Standard"); }, L"Standard"},
        {[&](auto& queue) { queue.Respond([&] { main.Abort(); }); }, L"Error: 10000\r"},
    };
    for (const auto& [work, message] : cases) {
        EXPECT_THAT([&] { main.Invoke(work); },
                    testing::Throws<Failure>(testing::Property(&Failure::GetErrorMessage, message)));

        std::vector<std::wstring> reports;
        main.InvokeAsynch(work,
                          [&](const Failure* failure) { reports.push_back(failure->GetErrorMessage()); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return !reports.empty(); }));
        EXPECT_THAT(reports, testing::ElementsAre(message));
    }
}

TEST(ThreadQueue, DestructionFreesAWaitingWorkerAndWaitsForIt)
{
    std::atomic<bool> started = false, ended = false;
    {
        CMainThreadQueue main;
        main.InvokeAsynch(
            [&](CTaskThreadQueue& queue) {
                started = true;
                EXPECT_FALSE(queue.Respond([] { ADD_FAILURE(); }));
                ended = queue.IsAborted();
            },
            [](const Failure*) { ADD_FAILURE(); });
        // The worker must be running before main goes out of scope, and no events are processed
        // here, so its Respond can't be served.
        while (!started)
            std::this_thread::yield();
    }
    EXPECT_TRUE(ended);
    // Delivers whatever was still posted; either lambda would fail the test.
    QCoreApplication::processEvents();
}

} // namespace
