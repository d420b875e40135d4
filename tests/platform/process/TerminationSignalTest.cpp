/*
 * Raises SIGTERM in the test's own process to check that the callback runs from the event loop,
 * and in child processes to check that the signal still ends a program whose main thread is stuck.
 */
#include "platform/TerminationSignal.h"

#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using namespace std::chrono_literals;
using Platform::TerminationSignal;

TEST(TerminationSignal, AskingToEndIsHeardFromTheEventLoop)
{
    int asked = 0;
    const TerminationSignal signal([&] { ++asked; }, 10s);
    std::raise(SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked > 0; }, 5000));
    EXPECT_EQ(asked, 1);
}

// A main thread in work that serves no events, or a second request, doesn't keep the program from ending.
TEST(TerminationSignal, EndsTheProgramAfterItsGraceOrAtASecondRequest)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The sleep serves no events, so only the 100 ms grace can end the child; reaching exit(0)
    // would fail the test.
    EXPECT_EXIT(
        {
            const TerminationSignal signal([] {}, 100ms);
            std::raise(SIGTERM);
            std::this_thread::sleep_for(10s);
            std::exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
    // The grace outlasts the sleep here, which leaves the second signal as the only thing that can
    // end the child in time.
    EXPECT_EXIT(
        {
            const TerminationSignal signal([] {}, 10min);
            std::raise(SIGTERM);
            std::raise(SIGTERM);
            std::this_thread::sleep_for(10s);
            std::exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
}
