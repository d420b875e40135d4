/*
 * Loads the named style, lets the callback edit it in memory, then writes it to Changed.qms in the
 * user's styles folder, creating that folder first.
 */
#include "support/styles/ChangedStyle.h"

#include "bibstyle/StyleFile.h"

#include <gtest/gtest.h>

void SaveChangedStyle(const std::wstring& name, const std::function<void(Orvane::BibStyleRec&)>& change)
{
    using namespace Orvane::StyleUtils;
    Orvane::BibStyleRec style;
    ASSERT_TRUE(GetStyleWithName(name, style));
    change(style);
    std::filesystem::create_directories(UserStylesFolder().native());
    ASSERT_EQ(SaveStyle(UserStylesFolder() / "Changed.qms", style), OVServices::Status::Ok);
}
