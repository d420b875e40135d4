#pragma once

#include "writer/model/Story.h"

namespace Writer {

// Replaces the bookmark of that name, if there is one.
std::shared_ptr<Bookmark> AddBookmark(Story& story, std::wstring name, Span span);
void RemoveBookmark(Bookmark& bookmark);
// Those that share text with the span, or are a point in it, or have it as a point in them; by their starts.
std::vector<std::shared_ptr<Bookmark>> BookmarksOver(const Story& story, Span span);

} // namespace Writer
