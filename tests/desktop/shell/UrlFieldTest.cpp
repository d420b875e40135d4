/*
 * Checks when UpdateUrlField adds an address to a field and where it puts it. An address counts as
 * present only as a whole line, ended by \r, \n or the end of the text.
 */
#include "desktop/shell/attachments/UrlField.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlField, AnAddressGoesOnALineOfItsOwnAndOnceWhereAsked)
{
    const std::wstring url = L"https://example.org/a";
    struct Case {
        std::wstring field;
        bool skipIfPresent;
        std::wstring after; // Empty where nothing changes.
    };
    const Case cases[] = {
        {L"", true, url},
        {L"https://x.org/\r", true, L"https://x.org/\r" + url},
        {L"https://x.org/", true, L"https://x.org/\r" + url},
        {L"https://x.org/\r" + url + L"\rhttps://y.org/", true, {}},
        {url + L"\nhttps://y.org/", true, {}},
        {L"see " + url + L" here", true, L"see " + url + L" here\r" + url},
        {url + L"/more", true, url + L"/more\r" + url},
        {url, false, url + L"\r" + url},
    };
    for (const Case& c : cases) {
        CStyledString text(c.field);
        // The result tells whether the text changed, which the table marks by a non-empty after.
        EXPECT_EQ(UpdateUrlField(text, url, c.skipIfPresent), !c.after.empty()) << c.field;
        EXPECT_EQ(text.text(), c.after.empty() ? c.field : c.after) << c.field;
    }
    CStyledString text(L"kept");
    EXPECT_FALSE(UpdateUrlField(text, L"", false)) << "no address";
    EXPECT_EQ(text.text(), L"kept");
}

} // namespace
