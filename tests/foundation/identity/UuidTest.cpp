#include "foundation/identity/Uuid.h"

#include <gmock/gmock.h>

TEST(Uuid, TextIsUpperCaseAndReadStrictly)
{
    const std::string text = NewUuidText();
    EXPECT_THAT(text, testing::MatchesRegex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}"));
    EXPECT_EQ(cpprocess_uuid_to_string(cpprocess_uuid_from_string(text).value()), text);
    for (const std::string& wrong : {std::string(), text.substr(1), text + "0"})
        EXPECT_FALSE(cpprocess_uuid_from_string(wrong)) << wrong;
}
