/*
 * Checks the text form of UUIDs and the time-ordered kind. Texts are read back and compared whole,
 * so that writing and reading must agree.
 */
#include "foundation/identity/Uuid.h"

#include <gmock/gmock.h>

#include <chrono>
#include <set>
#include <vector>

TEST(Uuid, TextIsUpperCaseAndReadStrictly)
{
    const std::string text = NewUuidText();
    EXPECT_THAT(text, testing::MatchesRegex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}"));
    EXPECT_EQ(cpprocess_uuid_to_string(cpprocess_uuid_from_string(text).value()), text);
    // Empty, one character short and one too long: the length must fit exactly.
    for (const std::string& wrong : {std::string(), text.substr(1), text + "0"})
        EXPECT_FALSE(cpprocess_uuid_from_string(wrong)) << wrong;
    for (const QUuid& uuid :
         {QUuid::createUuid(), QUuid(), QUuid::fromString(u"01234567-89ab-cdef-0123-456789abcdef")})
        EXPECT_EQ(cpprocess_uuid_to_string(uuid),
                  uuid.toString(QUuid::WithoutBraces).toUpper().toStdString());
}

// Made one after another, they sort as made, by the milliseconds they begin with, and are UUIDs of version 7.
TEST(Uuid, TimeOrderedTextsBeginWithTheirTime)
{
    const auto milliseconds = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    const long long before = milliseconds();
    std::vector<std::string> made;
    for (int i = 0; i < 1000; ++i)
        made.push_back(NewTimeOrderedUuidText());
    const long long after = milliseconds();
    for (std::size_t i = 0; i < made.size(); ++i) {
        const std::string& text = made[i];
        ASSERT_EQ(cpprocess_uuid_to_string(cpprocess_uuid_from_string(text).value()), text);
        // Character 14 opens the third group and holds the version; character 19 opens the fourth,
        // where the variant bits 10 leave 8, 9, A or B.
        EXPECT_EQ(text[14], '7') << text;
        EXPECT_THAT(std::string(1, text[19]), testing::MatchesRegex("[89AB]")) << text;
        // The first 12 hex digits are 48 bits of milliseconds, around the hyphen at 8.
        const long long time = std::stoll((text.substr(0, 8) + text.substr(9, 4)), nullptr, 16);
        EXPECT_GE(time, before) << text;
        EXPECT_LE(time, after) << text;
        // Several may fall in one millisecond, so equal beginnings are allowed. Hex digits of
        // fixed width sort as their numbers do.
        if (i > 0)
            EXPECT_LE(made[i - 1].substr(0, 13), text.substr(0, 13)) << "in the order made";
    }
    EXPECT_EQ(std::set(made.begin(), made.end()).size(), made.size());
}
