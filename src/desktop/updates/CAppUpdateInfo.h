#pragma once

#include <string>

// One entry of the update feed, as the feed gives it; locations relative to the update server are made whole.
struct CAppUpdateInfo {
    std::wstring wszName;
    // Empty for the standard question.
    std::wstring wszMessage;
    // The version it leads to, and the key under which the user skips it.
    std::wstring wszUpdateTo;
    std::wstring wszWebPage;
    std::wstring wszReadmeUrl;
    // "html" for a page to open; anything else is a package to install.
    std::wstring wszType;
    std::wstring wszUrl;
    std::wstring wszMinimumOS;

    bool isAnnouncement() const { return wszType == L"html"; }
};
