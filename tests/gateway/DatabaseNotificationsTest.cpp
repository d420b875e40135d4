/*
 * Checks which clients hear of a library's changes, in what order and for how long. Each client
 * adds its letter to a shared log, so the expected string is the history of the calls. The tests
 * cover closing a library, clients that leave or throw during a notification, and clients
 * registered more than once.
 */
#include "gateway/DatabaseNotifications.h"

#include "support/engine/TestLibrary.h"

#include <gmock/gmock.h>

namespace {

// Writes its letter into the log when records change, and its capital when the library closes.
struct Client : CDatabaseNotificationClient {
    // Registers at once, so the order in which a test declares its clients is the order of their
    // registration. No destructor here takes the registration back; the last test relies on the
    // base class for that.
    Client(const TestLibrary& library, char letter, std::string& log) : letter(letter), log(log)
    {
        CDatabaseNotificationHelper::RegisterClient(library.database().get(), this);
    }

    void OnRecordsChanged(const OVServices::RecordChanges&) override
    {
        // The letter goes in before the reaction, so a client that throws still shows in the log.
        log += letter;
        if (reaction)
            reaction();
    }
    void OnDatabaseClosed() override { log += static_cast<char>(std::toupper(letter)); }

    char letter;
    // A reference, so each test declares its log before the clients that write to it.
    std::string& log;
    std::function<void()> reaction;
};

} // namespace

TEST(DatabaseNotifications, ReachTheLibrarysOwnClientsInOrder)
{
    std::string log;
    TestLibrary library, other;
    const Client a(library, 'a', log), b(library, 'b', log), elsewhere(other, 'x', log);
    library.add({{Field::Title, L"One"}});
    library.reopen();
    const Client later(library, 'c', log);
    library.add({{Field::Title, L"Two"}});
    // "ab" is the first record and "AB" the closing by reopen. The second record reaches only c,
    // as closing ended the registrations of a and b, and x never hears of the other library.
    EXPECT_EQ(log, "abABc");
}

TEST(DatabaseNotifications, GoOnWhenAClientRemovesAnotherOrThrows)
{
    std::string log;
    TestLibrary library;
    Client a(library, 'a', log);
    auto b = std::make_unique<Client>(library, 'b', log);
    const Client c(library, 'c', log);
    // During its own call, a leaves, destroys the client that is next in line, and throws.
    a.reaction = [&] {
        CDatabaseNotificationHelper::UnregisterClient(&a);
        b.reset();
        throw std::runtime_error("A client's own trouble");
    };
    library.add({{Field::Title, L"One"}});
    library.add({{Field::Title, L"Two"}});
    // The first record gives "ac": b is gone before its turn, and the exception doesn't keep c
    // from its call. The second gives "c".
    EXPECT_EQ(log, "acc");
}

TEST(DatabaseNotifications, AClientThatGoesLeavesEveryLibraryItJoined)
{
    std::string log;
    TestLibrary library, other;
    auto twice = std::make_unique<Client>(library, 'a', log);
    // Registers the client a second time with the same library, which makes it hear each change
    // there twice.
    CDatabaseNotificationHelper::RegisterClient(library.database().get(), twice.get());
    CDatabaseNotificationHelper::RegisterClient(other.database().get(), twice.get());
    const Client stays(library, 'b', log);
    library.add({{Field::Title, L"One"}});
    other.add({{Field::Title, L"Two"}});
    // The first library gives "aab" and the other one "a".
    EXPECT_EQ(log, "aaba");
    twice.reset();
    library.add({{Field::Title, L"Three"}});
    other.add({{Field::Title, L"Four"}});
    // Only b is added, for the third record: destroying the client ended both of its registrations
    // with the first library and the one with the other.
    EXPECT_EQ(log, "aabab");
}
