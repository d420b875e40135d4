#pragma once

#include "desktop/shell/messages/ApplicationMessages.h"

#include <QString>

#include <optional>
#include <vector>

// What the link of a page does: open a panel of the preferences, or a web page in the browser.
struct GuideLink {
    enum class Kind { PreferencesPanel, WebPage };

    Kind kind;
    const char* title = "";       // A string key: the link's text.
    const char* description = ""; // A string key: its tooltip.
    PreferencePanel panel{};
    const char* address = ""; // A string key, so that a translation can lead elsewhere.
};

// One page of the guide: its sides are Markdown files in the guide's folder of the shipped content.
struct GuidePage {
    const char* front;
    const char* back; // Null for a page that can't be turned over.
    GuideLink link;
    const char* flipDescription; // A string key; empty for a page that can't be turned over.
};

const std::vector<GuidePage>& GuidePages();
// The text of a side of a page, as Markdown.
QString GuidePageText(const char* side);
