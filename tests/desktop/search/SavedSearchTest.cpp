/*
 * Pins the saved search format from both ends: the writer against a fixed run of bytes, then the
 * reader against files that are whole or damaged. The damaged files are made by editing what the
 * writer produced, so the reading tests depend on the writer working.
 */
#include "desktop/search/SavedSearch.h"

#include "foundation/files/CFileUtils.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

const SearchSpec kSearch{
    .terms = {{SearchOp::Omit, Field::Author, L"Author", SearchOp::Contains, L"M\U0001D54F"},
              {SearchOp::Not, Field::Year, L"Year", SearchOp::Less, L""}},
    .matchWholeWords = true,
    .mode = 2};

std::string BytesOf(const SearchSpec& search)
{
    const TemporaryFolder folder;
    EXPECT_TRUE(WriteSavedSearch(folder / "a.qmq", search));
    return *CFileUtils::read(folder / "a.qmq");
}

TEST(SavedSearch, HasTheLayoutThatStoredFilesHave)
{
    const QByteArray expected = QByteArray::fromHex(
        "0008 ff00 0000 1000 514d524b 514d5353  0008 0100 80000000"
        "0108 0300 01000000  0208 0300 00000000  0308 0300 00000000  0408 0300 00000000  0508 0300 03000000"
        "0708 0100 50000000  0808 0100 48000000"
        "0e08 0200 0e000000 7800 35d8 4fdd fbfb  0b08 0200 0a000000 5900 fbfb  0a08 0300 03000000"
        "0d08 0200 0c000000 4900 7300  0c08 0300 264e0000  0908 0300 214e0000");
    EXPECT_EQ(BytesOf({.terms = {{SearchOp::Or, Field::Year, L"Y", SearchOp::Is, L"x\U0001D54F"}},
                       .matchCase = true,
                       .mode = 3}),
              expected.toStdString());
}

TEST(SavedSearch, ReplacesTheSearchWithTheJointsTexts)
{
    const TemporaryFolder folder;
    for (const char* kind : {"QMRK", "OVFT"}) {
        // Three terms where kSearch has two, so a reader that added to the old terms or kept one
        // of them would fail.
        SearchSpec search{.terms = {{}, {}, {}}, .matchCase = true};
        EXPECT_TRUE(ReadSavedSearch(folder.write("a.qmq", BytesOf(kSearch).replace(8, 4, kind)), search));
        EXPECT_EQ(search, kSearch);
    }
}

TEST(SavedSearch, ChangesNothingUnlessTheWholeFileIsSound)
{
    const std::string sound = BytesOf(kSearch);
    constexpr std::size_t kFirstValuesLength = 84;
    // BytesOf expects writing to succeed for the 1000 terms here and for the joints below, so it
    // is the reader that has to refuse them.
    std::vector<std::string> files = {std::string(sound).replace(12, 4, "QMST"),
                                      std::string(sound).replace(kFirstValuesLength, 4, "\xfe\xff\xff\x7f"),
                                      BytesOf({.terms = std::vector<SearchTerm>(1000)})};
    for (const auto joint : {SearchOp::Unknown, SearchOp::Contains, SearchOp(7)}) {
        SearchSpec unjoined = kSearch;
        unjoined.terms.back().joint = joint;
        files.push_back(BytesOf(unjoined));
    }
    for (std::size_t length = 0; length < sound.size(); ++length)
        files.push_back(sound.substr(0, length));

    const TemporaryFolder folder;
    const SearchSpec before{.terms = {{}}, .matchCase = true};
    for (const std::string& bytes : files) {
        SearchSpec search = before;
        // The empty file, which the length loop adds on its first pass, is the one input here that
        // reads successfully, and it too must leave the search as it was.
        EXPECT_EQ(ReadSavedSearch(folder.write("a.qmq", bytes), search), bytes.empty()) << bytes.size();
        EXPECT_EQ(search, before) << bytes.size();
    }
}

} // namespace
