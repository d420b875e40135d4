/*
 * Runs an X11 clipboard owner against readers on a test display and checks which bytes arrive, how
 * far the writer gets ahead and when offered contents are released. The fixture offers a Contents
 * object, whose write() hands its text over piece by piece, and a reader asks for it by target.
 * The test shares that object with the owner, so its counters show the writer's progress during a
 * transfer. Callbacks run in the middle of a read let a test break it off or change the clipboard.
 * The last two tests hand the copy to a clipboard manager.
 */
#include "platform/clipboard/X11ClipboardOwner.h"
#include "support/display/ClipboardManager.h"
#include "support/display/ClipboardReader.h"
#include "support/display/TestDisplay.h"

#include <QString>

#include <gmock/gmock.h>

#include <thread>

namespace {

using namespace std::chrono_literals;
using Platform::X11ClipboardOwner;
using testing::ElementsAre;
using testing::Optional;

// Text with characters of one to four bytes in UTF-8, handed over in pieces that cut them apart.
class Contents : public Platform::ClipboardContents {
public:
    // Repeats the sample past the size, then cuts it to exactly that many bytes. With the 15-byte
    // sample of offer(), a size of 100 takes seven copies, 105 bytes, and the cut leaves three of
    // the last emoji's four bytes. The sample must not be empty, or the loop wouldn't end.
    Contents(std::size_t size, std::string_view sample)
    {
        while (text.size() < size)
            text += sample;
        text.resize(size);
    }

    std::vector<std::string> types() const override { return {"text/rtf", "text/plain"}; }
    void write(const std::string&, const Put& put) const override
    {
        for (std::size_t offset = 0; offset < text.size(); offset += kPiece) {
            if (!put(std::string_view(text).substr(offset, kPiece))) {
                stopped = true;
                return;
            }
            // Counted only once put() has accepted the piece, so a refused piece never shows up
            // here. The last piece is usually shorter: 3,000,000 bytes end with one of 7,907.
            written += std::min(kPiece, text.size() - offset);
        }
    }

    // No multiple of the 15-byte sample: the first piece ends after 667 copies and two bytes,
    // between the two bytes of an é.
    static constexpr std::size_t kPiece = 10'007;
    std::string text;
    // Mutable because write() is const, atomic because a test reads the counters while a write may
    // still be running.
    mutable std::atomic<std::size_t> written = 0;
    mutable std::atomic<bool> stopped = false;
};

// Polls for up to about five seconds, 200 tries of 25 ms. The condition is evaluated once more for
// the result, so it must bear being called again after it has held.
bool eventually(const std::function<bool()>& condition)
{
    for (int tries = 0; tries < 200 && !condition(); ++tries)
        std::this_thread::sleep_for(25ms);
    return condition();
}

// As Qt's clipboard gives it.
std::string Latin1(const std::string& text)
{
    return QString::fromStdString(text).toLatin1().toStdString();
}

class X11Clipboard : public testing::Test {
protected:
    std::shared_ptr<Contents> offer(std::size_t size, std::string_view sample = "Pé λ 😀 x\r\n")
    {
        auto contents = std::make_shared<Contents>(size, sample);
        EXPECT_TRUE(owner->offer(contents));
        return contents;
    }

    // Declared first, since the owner and the reader connect by its name, and so destroyed after
    // both.
    TestDisplay display;
    std::unique_ptr<X11ClipboardOwner> owner = X11ClipboardOwner::connect(display.name());
    ClipboardReader reader{display.name()};
};

TEST_F(X11Clipboard, GivesEachTargetWholeAndTextAsLatin1WhereAsked)
{
    ASSERT_TRUE(owner);
    EXPECT_EQ(reader.read("text/rtf"), std::nullopt) << "nothing is offered yet";
    // Cut in a character; long; not UTF-8 all through.
    for (const auto& [size, sample] : {std::pair<std::size_t, std::string_view>{100, "Pé λ 😀 x\r\n"},
                                       {3'000'000, "Pé λ 😀 x\r\n"},
                                       {1000, "a\xED\xA0\x80q\xC0\x80r\xF8s\xE2\x82t"}}) {
        const auto contents = offer(size, sample);
        EXPECT_THAT(reader.targets(), ElementsAre("text/rtf", "text/plain", "UTF8_STRING", "STRING", "TEXT",
                                                  "TARGETS", "MULTIPLE", "TIMESTAMP"));
        // Compared within EXPECT_TRUE, so a mismatch prints the target and size instead of
        // megabytes of text. The bytes must arrive unchanged even where they aren't valid UTF-8.
        for (const char* target : {"text/rtf", "text/plain", "UTF8_STRING"})
            EXPECT_TRUE(reader.read(target) == contents->text) << target << ", " << size;
        // As Qt's clipboard gives it.
        const std::string latin1 = Latin1(contents->text);
        for (const char* target : {"STRING", "TEXT"})
            EXPECT_TRUE(reader.read(target) == latin1) << target << ", " << size;
        EXPECT_EQ(reader.read("image/png"), std::nullopt);
    }
}

TEST_F(X11Clipboard, HoldsTheWriterBackWhileTheReaderIsSlow)
{
    const auto contents = offer(8'000'000);
    std::size_t mostAhead = 0;
    const auto behind = [&](std::size_t read) {
        // What was read may not be counted as written yet.
        const std::size_t written = contents->written;
        // The smaller of the two is subtracted because the sizes are unsigned: with 10,007 read
        // and 0 counted, a plain difference would wrap to a huge number and fail the bound below.
        mostAhead = std::max(mostAhead, written - std::min(written, read));
        return true;
    };
    const auto read = reader.read("text/rtf", {.afterPiece = behind, .pause = 5ms});
    EXPECT_TRUE(read == contents->text);
    // A writer that didn't wait for the reader could get nearly 8,000,000 bytes ahead.
    EXPECT_LT(mostAhead, 1'500'000u) << "never more than a few pieces are held";
}

TEST_F(X11Clipboard, AReaderThatGoesAwayStopsItsWriter)
{
    const auto contents = offer(8'000'000);
    {
        ClipboardReader leaving(display.name());
        // The callback returns false once 1,000,000 bytes have been read, which breaks off the
        // read with a partial result.
        const auto read =
            leaving.read("text/plain", {.afterPiece = [](std::size_t read) { return read < 1'000'000; }});
        ASSERT_TRUE(read);
        EXPECT_GE(read->size(), 1'000'000u);
    }
    EXPECT_TRUE(eventually([&] { return contents->stopped.load(); }));
    // Checked after the writer has stopped and before the next read, which runs write() from the
    // start again and adds to the same counter.
    EXPECT_LT(contents->written, 3'000'000u);
    EXPECT_TRUE(reader.read("text/plain") == contents->text) << "the next one is served";
}

TEST_F(X11Clipboard, ATransferUnderWayEndsWithWhatItBeganWith)
{
    const auto first = offer(3'000'000);
    std::weak_ptr<Contents> firstLeft = first;
    std::shared_ptr<Contents> second;
    const auto read = reader.read("text/rtf", {.afterPiece = [&](std::size_t) {
                                      // Offers the second contents once, at the first piece, while
                                      // the first transfer is still going on.
                                      if (!second)
                                          second = offer(2'000'000);
                                      return true;
                                  }});
    EXPECT_TRUE(read == first->text);
    EXPECT_TRUE(reader.read("text/rtf") == second->text);

    // Another program's copy ends ours, also while it is being read.
    ClipboardReader other(display.name());
    const auto taken = reader.read("text/rtf", {.afterPiece = [&](std::size_t) {
                                       // Taken again at later pieces until the owner has noticed
                                       // its loss.
                                       if (owner->owns())
                                           other.takeClipboard();
                                       return true;
                                   }});
    EXPECT_TRUE(taken == second->text);
    EXPECT_TRUE(eventually([&] { return !owner->owns(); }));
    std::weak_ptr<Contents> secondLeft = second;
    // Drops the test's own reference, so that expiry shows the owner has let go as well. The first
    // contents are still held by this test, hence a count of one below.
    second.reset();
    EXPECT_TRUE(eventually([&] { return secondLeft.expired(); })) << "the contents are let go of";
    EXPECT_TRUE(eventually([&] { return firstLeft.use_count() == 1; }));
}

TEST_F(X11Clipboard, GivesSeveralTargetsInOneRequest)
{
    EXPECT_EQ(reader.readEach({"text/rtf"}), std::nullopt) << "nothing is offered yet";
    for (const std::size_t size : {100, 3'000'000}) {
        const auto contents = offer(size);
        // The large ones are handed over in pieces side by side.
        const auto read = reader.readEach({"text/rtf", "image/png", "STRING", "TIMESTAMP", "text/plain"});
        ASSERT_TRUE(read) << size;
        ASSERT_EQ(read->size(), 5u);
        EXPECT_TRUE((*read)[0] == contents->text) << size;
        EXPECT_EQ((*read)[1], std::nullopt) << "what isn't offered is marked so";
        EXPECT_TRUE((*read)[2] == Latin1(contents->text)) << size;
        // An X timestamp is a single 32-bit value.
        EXPECT_THAT((*read)[3], Optional(testing::SizeIs(4)));
        EXPECT_TRUE((*read)[4] == contents->text) << size;
    }
    EXPECT_TRUE(reader.read("text/rtf")) << "and single requests go on as before";
}

TEST_F(X11Clipboard, HandsTheCopyToTheClipboardManagerAtTheEnd)
{
    const ClipboardManager manager(display.name());
    const auto contents = offer(3'000'000);
    EXPECT_TRUE(owner->handOver()) << "kept";
    EXPECT_TRUE(manager.asked());
    // With the owner gone, only the manager can answer the reads below.
    owner.reset();
    for (const char* target : {"text/rtf", "text/plain", "UTF8_STRING"})
        EXPECT_TRUE(reader.read(target) == contents->text) << target;
    for (const char* target : {"STRING", "TEXT"})
        EXPECT_TRUE(reader.read(target) == Latin1(contents->text)) << target;
}

TEST_F(X11Clipboard, EndsAtOnceOrWithinItsBoundWhereNoManagerSaves)
{
    struct Case {
        const char* name;
        std::optional<ClipboardManager::Answers> manager;
        bool clipboardTaken;
        bool asked;
        std::chrono::seconds longest;
    };
    for (const Case& row :
         {Case{"no manager", std::nullopt, false, false, 2s},
          Case{"the clipboard another's", ClipboardManager::Answers::Saving, true, false, 2s},
          Case{"a manager that never answers", ClipboardManager::Answers::Never, false, true, 8s}}) {
        auto ending = X11ClipboardOwner::connect(display.name());
        std::optional<ClipboardManager> manager;
        if (row.manager)
            manager.emplace(display.name(), *row.manager);
        ASSERT_TRUE(ending->offer(std::make_shared<Contents>(1000, "x")));
        if (row.clipboardTaken) {
            reader.takeClipboard();
            // The owner must have noticed the loss before handOver(), as this row expects that the
            // manager isn't asked.
            EXPECT_TRUE(eventually([&] { return !ending->owns(); }));
        }
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(ending->handOver()) << row.name << ": nothing was kept";
        // Destroyed inside the measured time, so a slow shutdown counts against the bound too.
        ending.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, row.longest) << row.name;
        EXPECT_EQ(manager && manager->asked(), row.asked) << row.name;
    }
}

} // namespace
