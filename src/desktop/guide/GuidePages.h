#pragma once

#include "desktop/shell/messages/ApplicationMessages.h"

#include <QByteArray>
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

// One page of the guide: its sides are files in the guide's folder of the shipped content, NAME.md for the
// text and NAME.svg for the picture under it.
struct GuidePage {
    const char* front;
    const char* back; // Null for a page that can't be turned over.
    GuideLink link;
    const char* flipDescription; // A string key; empty for a page that can't be turned over.
};

// What a side of a page shows: its text, as Markdown, and its picture, as SVG.
struct GuideSide {
    QString text;
    QByteArray picture;
};

const std::vector<GuidePage>& GuidePages();
// A side of a page, by its name.
GuideSide GuidePageSide(const char* side);
