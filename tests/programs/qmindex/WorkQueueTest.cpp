#include "programs/qmindex/WorkQueue.h"

#include <gmock/gmock.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// What is given is done in turn on the queue's own thread, however far ahead the giver is.
TEST(WorkQueue, DoesItsWorkInTurnOnAThreadOfItsOwn)
{
    std::vector<int> done;
    std::vector<std::thread::id> threads;
    WorkQueue queue(2);
    for (int piece = 0; piece < 100; ++piece)
        queue.add([&, piece] {
            done.push_back(piece);
            threads.push_back(std::this_thread::get_id());
        });
    queue.finish();
    ASSERT_EQ(done.size(), 100u);
    for (int piece = 0; piece < 100; ++piece)
        EXPECT_EQ(done[piece], piece);
    EXPECT_THAT(threads, testing::Each(testing::Ne(std::this_thread::get_id())));
    EXPECT_THAT(threads, testing::Each(threads.front()));
}

// The giver is told what failed once; what was given after it, until then, is not done, and what comes after
// is done again.
TEST(WorkQueue, PassesOverWhatFollowsAFailureUntilTheGiverIsTold)
{
    std::vector<int> done;
    WorkQueue queue(16);
    queue.add([&] { done.push_back(1); });
    queue.add([] { throw std::runtime_error("full"); });
    queue.add([&] { done.push_back(3); });
    EXPECT_THROW(queue.finish(), std::runtime_error);
    queue.add([&] { done.push_back(4); });
    EXPECT_NO_THROW(queue.finish());
    EXPECT_EQ(done, (std::vector<int>{1, 4}));
}

} // namespace
