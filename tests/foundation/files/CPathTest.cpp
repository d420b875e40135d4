/*
 * Checks how paths are joined and how their parts are read out, as text or as a file URL.
 */
#include "foundation/files/CPath.h"

#include <gtest/gtest.h>

TEST(Path, JoinsWithExactlyOneSeparator)
{
    const struct {
        const char *folder, *component, *joined;
    } cases[] = {
        {"/a", "b", "/a/b"}, {"/a/", "/b/", "/a/b"}, {"/a/", "", "/a"}, {"/", "b", "/b"}, {"", "b", "b"}};
    for (const auto& c : cases)
        EXPECT_EQ((CPath(c.folder) / c.component).utf8(), c.joined);
}

TEST(Path, GivesItsItems)
{
    const CPath path("/a é/b.v2.txt");
    EXPECT_EQ(path.copy_unicode_item(CPath::item_name), L"b.v2.txt");
    EXPECT_EQ(path.copy_unicode_item(CPath::item_parent), L"/a é");
    EXPECT_EQ(path.copy_unicode_item(CPath::item_extension), L"txt");
    // é is two bytes in UTF-8, C3 and A9, each escaped by itself.
    EXPECT_EQ(path.copy_unicode_item(CPath::item_url), L"file:///a%20%C3%A9/b.v2.txt");
    EXPECT_EQ(CPath("/a/readme").copy_unicode_item(CPath::item_extension), L"");
    // 0xFF occurs in no UTF-8 text, so the path is empty.
    EXPECT_TRUE(CPath("/a/\xff").empty());
}
