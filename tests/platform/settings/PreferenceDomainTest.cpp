/*
 * Exercises PreferenceDomain through objects that meet only in one property list in a temporary
 * folder. A test changes values through one domain and reads them through the other, or through
 * one built on the spot, which shows what reached the file rather than what the writer holds in
 * memory. Concurrent writers, writes left to the global thread pool, change signals, and files
 * that are damaged or can't be written are covered.
 */
#include "platform/settings/PreferenceDomain.h"
#include "platform/settings/PropertyList.h"
#include "support/FileSizeLimit.h"
#include "support/HeldPool.h"
#include "support/TemporaryFolder.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <gmock/gmock.h>

#include <thread>

// Two domains on one file share nothing else, just as two processes.
class Preferences : public testing::Test {
protected:
    // The order of these members matters: the folder must exist before a path in it is taken, and
    // theirs asks ours for its file. The folder goes last, after both domains.
    TemporaryFolder folder;
    PreferenceDomain ours{(folder / "domain.plist").qstring()};
    PreferenceDomain theirs{ours.file()};
};

TEST_F(Preferences, ComeBackWithTheirTypes)
{
    // Values that a careless text form would change: a number beyond 32 bits, a digit that must
    // stay a string, blanks, and control characters that XML can't hold. The NUL is appended
    // apart, since a string made from a C literal ends at the first one.
    const QVariantMap values = {
        {"bool", false},
        {"number", -(1LL << 40)},
        {"real", 0.1},
        {"digit", "1"},
        {"empty", ""},
        {"blank", "  "},
        {"odd\rkey", QString("<é😀\r\n\x01>") + QChar(0)},
        {"bytes", QByteArray("\0\xFF", 2)},
        {"date", QDateTime::fromMSecsSinceEpoch(1'700'000'000'123)},
        {"tree", QVariantList{QVariantMap{{"none", QVariantList()}}, 2LL, "two"}},
    };
    ASSERT_TRUE(ours.setValues(values));
    for (const auto& [key, value] : values.asKeyValueRange()) {
        EXPECT_EQ(theirs.value(key.toStdString()), value) << key.toStdString();
        // Qt compares numbers of different types by value, so 1 and 1.0 would pass the check
        // above.
        EXPECT_EQ(theirs.value(key.toStdString()).typeId(), value.typeId()) << key.toStdString();
    }
    EXPECT_EQ(theirs.string("empty", "fallback"), "");
    EXPECT_EQ(theirs.string("absent", "fallback"), "fallback");
    EXPECT_EQ(theirs.integer("digit"), 1);
    // A list has no integer form, so the fallback is given. Below, strings() keeps the one string
    // of the list and leaves out the map and the number.
    EXPECT_EQ(theirs.integer("tree", 7), 7);
    EXPECT_TRUE(theirs.boolean("digit"));
    EXPECT_EQ(theirs.strings("tree"), QStringList{"two"});
}

TEST_F(Preferences, WritersKeepEachOthersChanges)
{
    constexpr int kKeysEach = 25;
    const auto write = [](PreferenceDomain* domain, const std::string& prefix) {
        for (int number = 0; number < kKeysEach; ++number)
            domain->setValue(prefix + std::to_string(number), number);
    };
    std::thread other(write, &theirs, "theirs");
    write(&ours, "ours");
    other.join();
    EXPECT_EQ(PreferenceDomain(ours.file()).values().size(), 2 * kKeysEach);

    theirs.remove("ours0");
    // Nothing here asks ours to synchronize: it must notice the removal while the wait runs the
    // event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ours.contains("ours0"); }));
}

// Each thread reads back its own changes to the one domain while the other writes.
TEST_F(Preferences, ThreadsShareADomain)
{
    constexpr int kKeysEach = 25;
    const auto write = [this](const std::string& prefix) {
        for (int number = 0; number < kKeysEach; ++number) {
            ours.setValue(prefix + std::to_string(number), number);
            EXPECT_EQ(ours.integer(prefix + std::to_string(number)), number);
        }
    };
    std::thread other(write, "other");
    write("main");
    other.join();
    EXPECT_EQ(theirs.values().size(), 2 * kKeysEach);
}

// The disk takes it on a thread of the pool; a domain that goes meanwhile waits for it.
TEST_F(Preferences, AChangeSetAsideHoldsAtOnceAndReachesTheFile)
{
    QSignalSpy changes(&ours, &PreferenceDomain::changed);
    theirs.setValue("theirs", 1);
    ours.setValuesAside({{"a", 1}, {"b", "two"}});
    ours.setValuesAside({{"a", 1}});
    EXPECT_EQ(ours.integer("a"), 1);
    EXPECT_EQ(ours.string("b"), "two");
    EXPECT_EQ(changes.size(), 2);
    {
        PreferenceDomain brief(ours.file());
        brief.setValuesAside({{"c", 3}});
    }
    theirs.synchronize();
    EXPECT_EQ(theirs.integer("c"), 3);
    // What ours set aside may still be on its way, so the pool has to finish before a fresh domain
    // reads the file.
    QThreadPool::globalInstance()->waitForDone();
    const QVariantMap stored = PreferenceDomain(ours.file()).values();
    EXPECT_EQ(stored.keys(), QStringList({"a", "b", "c", "theirs"}));
    EXPECT_EQ(stored.value("b"), "two");
}

// As the defaults that each launch adds: the caller doesn't wait for the disk.
TEST_F(Preferences, MissingValuesHoldAtOnceAndReachTheFileFromThePool)
{
    ours.setValue("a", 1);
    {
        const HeldPool held(*QThreadPool::globalInstance());
        ours.addMissing({{"a", 2}, {"b", 3}});
        EXPECT_EQ(ours.integer("a"), 1);
        EXPECT_EQ(ours.integer("b"), 3);
        // A fresh domain knows only the file, and the write that would put b there can't run while
        // the pool is held.
        EXPECT_FALSE(PreferenceDomain(ours.file()).contains("b"));
    }
    const QVariantMap stored = PreferenceDomain(ours.file()).values();
    EXPECT_EQ(stored, QVariantMap({{"a", 1}, {"b", 3}}));
}

TEST_F(Preferences, OnlyRealChangesAreAnnounced)
{
    QSignalSpy changes(&ours, &PreferenceDomain::changed);
    ours.setValue("a", 1);
    ours.setValue("a", 1);
    ours.addMissing({{"a", 2}, {"b", QStringList{"x"}}});
    // One signal for the first a and one for the missing b; the repeated 1 and the 2 that came too
    // late add none.
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(ours.integer("a"), 1);
    ours.clear();
    EXPECT_TRUE(theirs.values().empty());
}

TEST_F(Preferences, ADamagedFileIsSetAside)
{
    for (const QByteArray& text : {QByteArray("<plist><dict><key>a</key></dict></plist>"),
                                   "<plist>" + QByteArray("<array>").repeated(100000)})
        EXPECT_FALSE(Platform::PropertyList::Read(text).isValid());

    folder.write("domain.plist", "<plist><dict><key>a");
    EXPECT_TRUE(ours.setValue("b", 1));
    EXPECT_EQ(theirs.integer("b"), 1);
    EXPECT_EQ(ContentsOf(folder / "domain.plist.damaged"), "<plist><dict><key>a");
}

// A write is refused whole: a file cut short would lose every setting in it.
TEST_F(Preferences, AFileTheDiskCannotTakeWholeIsLeftAsItWas)
{
    ASSERT_TRUE(ours.setValue("kept", "as it was"));
    const std::string before = ContentsOf(folder / "domain.plist");
    const QString large(4000, 'x');
    {
        // The 4000 characters can't fit in 1024 bytes, so the write fails while this limit lives.
        const FileSizeLimit full(1024);
        EXPECT_FALSE(ours.setValue("large", large));
    }
    EXPECT_EQ(ContentsOf(folder / "domain.plist"), before);
    EXPECT_EQ(theirs.string("kept"), "as it was");
    EXPECT_EQ(ours.string("large").size(), large.size());
    // Writing b also sends out the large value that was refused before, which ours still holds.
    EXPECT_TRUE(ours.setValue("b", 2));
    theirs.synchronize();
    EXPECT_EQ(theirs.string("large").size(), large.size());
}

TEST_F(Preferences, WhatCannotBeWrittenHoldsAndGoesOutLater)
{
    // A folder under the file's own name makes the write fail until it is removed.
    QDir().mkdir(ours.file());
    EXPECT_FALSE(ours.setValue("a", 1));
    EXPECT_EQ(ours.integer("a"), 1);
    QDir().rmdir(ours.file());
    EXPECT_TRUE(ours.setValue("b", 2));
    EXPECT_EQ(theirs.integer("a"), 1);
}
