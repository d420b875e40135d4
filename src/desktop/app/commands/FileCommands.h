/*
 * Declares the feature, and the two commands that code outside its source file can name as well.
 */
#pragma once

#include "desktop/shell/features/Feature.h"
#include "widgets/commands/Command.h"

inline constexpr Command kNewLibrary{"file.new", "&New Library...", "", "document-new"};
inline constexpr Command kOpenLibrary{"file.open", "&Open Library...", "Ctrl+O", "document-open"};

// New, Open and Open Recent.
class FileCommands : public Feature {
public:
    void start() override;
};
