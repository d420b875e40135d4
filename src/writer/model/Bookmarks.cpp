/*
 * Adds, removes and finds bookmarks, each of which lies in its story as two edge pieces, a start
 * and an end. Adding and removing are commits to the story, grouped in an undo step, while
 * BookmarksOver goes through the document's map of bookmarks and compares spans.
 */
#include "writer/model/Bookmarks.h"

#include "writer/model/Document.h"
#include "writer/model/Editing.h"

namespace Writer {

namespace {

// Right in front of the character at the position.
void insertEdge(Story& story, int position, Piece::Kind kind, const std::shared_ptr<Bookmark>& bookmark)
{
    Piece edge = Surroundings(story, Span::at(position)).piece(kind);
    edge.bookmark = bookmark;
    Excerpt excerpt = story.excerpt(Span::at(position));
    excerpt.inside.push_back(std::move(edge));
    story.commit(std::move(excerpt));
}

} // namespace

std::shared_ptr<Bookmark> AddBookmark(Story& story, std::wstring name, Span span)
{
    Document& document = story.document();
    const UndoStack::Step step(document.undoStack(), {});
    // The copy of the shared_ptr keeps the old bookmark alive while its own edges are taken out.
    if (const auto found = document.bookmarks().find(name); found != document.bookmarks().end())
        RemoveBookmark(*std::shared_ptr(found->second));

    const auto bookmark =
        std::make_shared<Bookmark>(Bookmark{.name = std::move(name), .id = document.newId()});
    // An edge needs a character to stand in front of, so a span that reaches the story's end is
    // held back to the last one.
    const int last = story.length() - 1;
    insertEdge(story, std::min(span.start, last), Piece::Kind::BookmarkStart, bookmark);
    insertEdge(story, std::min(span.end, last), Piece::Kind::BookmarkEnd, bookmark);
    return bookmark;
}

void RemoveBookmark(Bookmark& bookmark)
{
    const UndoStack::Step step(bookmark.story->document().undoStack(), {});
    // The end's index is read after the start has been removed, so it already counts one piece
    // less.
    for (const PieceNode* edge : {bookmark.start, bookmark.end})
        bookmark.story->commit({.index = edge->before().pieces, .count = 1});
}

std::vector<std::shared_ptr<Bookmark>> BookmarksOver(const Story& story, Span span)
{
    // Sorts by start; bookmarks with equal starts keep the order of the document's map.
    std::multimap<int, std::shared_ptr<Bookmark>> byStart;
    for (const auto& [name, bookmark] : story.document().bookmarks()) {
        if (bookmark->story != &story)
            continue;
        const Span own = bookmark->span();
        if ((own.start < span.end && span.start < own.end) || own.contains(span) || span.contains(own))
            byStart.emplace(own.start, bookmark);
    }
    std::vector<std::shared_ptr<Bookmark>> found;
    for (auto& [start, bookmark] : byStart)
        found.push_back(std::move(bookmark));
    return found;
}

} // namespace Writer
