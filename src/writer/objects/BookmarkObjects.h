#pragma once

#include "writer/objects/Extent.h"

namespace Writer {

// For a whole story, the collection holds the bookmarks of the whole document.
Word::BookmarksPtr MakeBookmarks(const Extent& extent);

} // namespace Writer
