/*
 * Keeps bookmarks as names with offsets from the start of a range, and sets them again from the
 * start of another one, which works only if the new text is laid out alike.
 */
#include "addin/document/figures/SavedBookmarks.h"

#include "addin/document/Fields.h"

namespace {

std::vector<Word::BookmarkPtr> bookmarksOver(const Word::RangePtr& range, const Word::RangePtr& within)
{
    const Word::BookmarksPtr collection = range->Bookmarks();
    // Hidden bookmarks, among them those that Word makes for cross-references, are missing from
    // the collection until this is set.
    collection->SetShowHidden(true);
    std::vector<Word::BookmarkPtr> bookmarks = collection->Items();
    std::erase_if(bookmarks, [&](const auto& bookmark) { return !bookmark->Range()->InRange(within); });
    return bookmarks;
}

} // namespace

SavedBookmarks::SavedBookmarks(const Word::RangePtr& range, const Word::RangePtr& within)
{
    const int base = range->Start();
    // With the range at 100, a bookmark from 92 to 101 is kept as -8 and 1.
    for (const Word::BookmarkPtr& bookmark : bookmarksOver(range, within))
        m_bookmarks.push_back({bookmark->Name(), bookmark->Start() - base, bookmark->End() - base});
}

void SavedBookmarks::RestoreBookmarks(const Word::RangePtr& range) const
{
    const int base = range->Start();
    for (const auto& [name, start, end] : m_bookmarks)
        range->Bookmarks()->Add(name, RangeAt(range, base + start, base + end));
}

void DeleteBookmarks(const Word::RangePtr& range)
{
    for (const Word::BookmarkPtr& bookmark : bookmarksOver(range, range))
        bookmark->Delete();
}
