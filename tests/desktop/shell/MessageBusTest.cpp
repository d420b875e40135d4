/*
 * Pins down how MessageBus delivers: Send runs the listeners before it returns, while Post waits
 * for the event loop. Listeners are tied to a QObject and are gone once it is destroyed.
 */
#include "desktop/shell/messages/MessageBus.h"

#include <gtest/gtest.h>

using namespace Controller;

namespace {

struct Ask : Message<1500> {
    std::string answer;
};
struct Tell : Message<kFirstBroadcastCode> {
    std::vector<int> values;
};

TEST(MessageBus, ARequestHasOneReceiverAndABroadcastCountsThoseWhoAccept)
{
    MessageBus bus;
    QObject first, second;
    auto leaving = std::make_unique<QObject>();
    bus.Listen<Ask>(&first, [](Ask& ask) { return ask.answer = "first", 7; });
    bus.Listen<Ask>(&second, [](Ask& ask) { ask.answer = "second"; });
    bus.Listen<Tell>(&first, [&](Tell&) { leaving.reset(); });
    bus.Listen<Tell>(leaving.get(), [](Tell&) { ADD_FAILURE() << "It was destroyed during the broadcast."; });
    bus.Listen<Tell>(&second, [](Tell&) { return false; });

    Ask ask;
    EXPECT_EQ(bus.Send(ask), 7);
    EXPECT_EQ(ask.answer, "first");
    // The void handler of first counts as accepting, the destroyed listener is skipped and second
    // declines with false, which leaves 1.
    EXPECT_EQ(bus.Send(Tell{}), 1);
}

TEST(MessageBus, ADeferredMessageOutlivesItsSendersValues)
{
    MessageBus bus;
    std::vector<int> received;
    bus.Listen<Tell>(&bus, [&](Tell& tell) { received = tell.values; });
    bus.Post(Tell{.values = {1, 2}});
    EXPECT_TRUE(received.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(received, (std::vector{1, 2}));
}

} // namespace
