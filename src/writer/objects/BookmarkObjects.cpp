/*
 * Presents a document's bookmarks through the object model, singly and as a collection over an
 * extent. Lookups by name go to the document's map, while Count and Item by index use the list
 * that SearchedCollection keeps until the document's revision changes. The wrappers handed out
 * share the model's Bookmark and check that it is still there before they read or remove it.
 * Adding and removing both take place within an undo step.
 */
#include "writer/objects/BookmarkObjects.h"

#include "writer/model/Bookmarks.h"
#include "writer/objects/RangeObject.h"

namespace Writer {

namespace {

using BookmarkRef = std::shared_ptr<Bookmark>;

class BookmarkObject : public CBaseObject<Word::Bookmark> {
public:
    BookmarkObject(OpenDocumentPtr document, BookmarkRef bookmark)
        : m_document(std::move(document)), m_bookmark(std::move(bookmark))
    {
    }

    std::wstring Name() override { return bookmark().name; }
    int Start() override { return bookmark().span().start; }
    int End() override { return bookmark().span().end; }
    Word::RangePtr Range() override
    {
        return new RangeObject({m_document, *bookmark().story, bookmark().span()});
    }
    void Delete() override
    {
        const UndoStack::Step step = m_document->edit();
        RemoveBookmark(bookmark());
    }

private:
    Writer::Bookmark& bookmark() const
    {
        // The shared pointer keeps a removed bookmark's memory alive, so its presence has to be
        // asked for; otherwise stale data would be returned instead of an error.
        if (!m_document->isOpen() || !m_bookmark->isPresent())
            ThrowDeleted();
        return *m_bookmark;
    }

    OpenDocumentPtr m_document;
    BookmarkRef m_bookmark;
};

class BookmarksObject : public SearchedCollection<Word::Bookmarks, BookmarkRef> {
public:
    using SearchedCollection::SearchedCollection;

    Word::BookmarkPtr Item(int index) override
    {
        return new BookmarkObject(&m_extent.document(), member(index));
    }
    Word::BookmarkPtr Item(std::wstring_view name) override
    {
        if (!Exists(name))
            ThrowNoSuchMember();
        return new BookmarkObject(&m_extent.document(), content().bookmarks().find(name)->second);
    }
    bool Exists(std::wstring_view name) override
    {
        // A name with a leading underscore is found even while such bookmarks are hidden, as all()
        // doesn't filter them. On part of a story, the bookmark must also be among those over the
        // extent.
        const auto found = content().bookmarks().find(name);
        return found != content().bookmarks().end() &&
               (m_extent.isWhole() || std::ranges::count(all(), found->second) > 0);
    }
    Word::BookmarkPtr Add(std::wstring_view name, const Word::RangePtr& range) override
    {
        // The range decides the document and the story, not this collection's own extent.
        const Extent& where = OwnObject<RangeObject>(range).extent();
        if (name.empty())
            ThrowInvalidArgument();
        const UndoStack::Step step = where.document().edit();
        return new BookmarkObject(&where.document(),
                                  AddBookmark(where.story(), std::wstring(name), where.span()));
    }
    void SetShowHidden(bool show) override
    {
        m_showsHidden = show;
        // The document's revision is still the same, so the list filtered by the old setting would
        // otherwise be used again.
        forget();
    }

private:
    Document& content() const { return m_extent.document().content(); }

    std::vector<BookmarkRef> all() const
    {
        std::vector<BookmarkRef> bookmarks = BookmarksOver(m_extent.story(), m_extent.span());
        for (const auto& [name, bookmark] : content().bookmarks()) {
            // The story's own bookmarks are in the list already; skipping them here keeps them
            // from being listed twice.
            if (m_extent.isWhole() && bookmark->story != &m_extent.story())
                bookmarks.push_back(bookmark);
        }
        return bookmarks;
    }
    std::vector<BookmarkRef> search() const override
    {
        std::vector<BookmarkRef> bookmarks = all();
        std::erase_if(bookmarks, [&](const BookmarkRef& bookmark) {
            return !m_showsHidden && bookmark->name.starts_with(L'_');
        });
        return bookmarks;
    }

    bool m_showsHidden = false;
};

} // namespace

Word::BookmarksPtr MakeBookmarks(const Extent& extent)
{
    return new BookmarksObject(extent);
}

} // namespace Writer
