#pragma once

#include "desktop/content/files/ContentKind.h"

#include <functional>
#include <vector>

class EditorPage;

// The page tree of the editor window, for filters and for connection files. Each page lies one level below
// the row before it at most.
struct EditorPageRow {
    const char* title; // A string key.
    int depth;
    std::function<EditorPage*()> make;
};

const std::vector<EditorPageRow>& EditorPagesOf(ContentKind kind);
