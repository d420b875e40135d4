#pragma once

#include "foundation/prefs/Preferences.h"

enum class ContentKind { Connection, Filter, Style };

// What differs between the kinds of content file. The texts are string keys.
struct ContentKindTraits {
    ContentKind kind;
    const Common::CPrefString& folder;
    const char* shippedFolder; // Beside the application.
    const wchar_t* extension;
    const char *folderInvalid, *managerTitle, *pickerTitle, *statusText, *findPopupTitle, *categoryTitle;
    const char *openTitle, *newTitle, *editTitle, *deleteTitle, *closeTitle;
    const char* frameName;
    const char* downloadPage;
};

const ContentKindTraits& TraitsOf(ContentKind kind);
