#pragma once

#include <functional>
#include <vector>

class StylePage;

// The topics of the style editor window. A topic without a page only holds the ones below it; each lies one
// level below the row before it at most. Pages go by their fixed numbers, which the help keys follow.
struct StyleTopic {
    const char* title; // A string key.
    int depth;
    int panel = -1;
    std::function<StylePage*()> make = {};
};

inline constexpr int kStylePanelCount = 33;

const std::vector<StyleTopic>& StyleEditorTree();

// "Style Bibliography Templates": the part of the style that the page belongs to, and its title.
const char* StyleHelpSection(int panel);
