#include "writer/model/ContentImage.h"

#include <algorithm>

namespace Writer {
namespace {

constexpr Word::StoryType kStories[] = {Word::StoryType::MainText,     Word::StoryType::Footnotes,
                                        Word::StoryType::ClosingNotes, Word::StoryType::Comments,
                                        Word::StoryType::TextFrame,    Word::StoryType::Header,
                                        Word::StoryType::Footer};

template <class T>
bool sameValue(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b)
{
    return a == b || (a && b && *a == *b);
}

// The markup that a format was read from repeats what its members say, and what it holds besides is in the
// file as it was read: a format made afresh that has the same members leaves that file as it is.
template <class Format>
bool sameFormat(const std::shared_ptr<const Format>& a, const std::shared_ptr<const Format>& b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    Format withoutMarkup = *a;
    withoutMarkup.kept = b->kept;
    return withoutMarkup == *b;
}

bool sameContainer(const Container* a, const Container* b)
{
    if (a == b)
        return true;
    return a && b && a->kind == b->kind && a->opening == b->opening && a->closing == b->closing &&
           a->columnWidths == b->columnWidths && a->columnSpan == b->columnSpan && a->code == b->code &&
           sameContainer(a->parent.get(), b->parent.get());
}

} // namespace

ContentImage::ContentImage(const Document& document) : m_styles(document.styles().revision())
{
    for (const Word::StoryType type : kStories) {
        for (const Story* story = document.findStory(type); story; story = document.findStory(type, story)) {
            for (const PieceNode* node = story->first(); node; node = node->next()) {
                const Piece& piece = node->item;
                // What a file's markup says of text, paragraphs and bookmarks is in their formats and names,
                // but for the ids and marks of revisions, which a file is the same without.
                const bool kept = piece.isMarkup() || piece.kind == Piece::Kind::Object;
                Item item{type,
                          piece.kind,
                          piece.level,
                          piece.locked,
                          piece.text,
                          piece.format,
                          piece.container,
                          kept ? piece.markup : SharedBytes(),
                          piece.paragraph,
                          piece.section,
                          piece.data,
                          piece.bookmark ? piece.bookmark->name : std::wstring(),
                          piece.embedded};
                // Text of one format is the same however it is cut into pieces.
                if (Item* last = m_items.empty() ? nullptr : &m_items.back();
                    last && item.kind == Piece::Kind::Text && last->kind == Piece::Kind::Text) {
                    const std::wstring text = std::exchange(last->text, item.text);
                    if (*last == item) {
                        last->text = text + item.text;
                        continue;
                    }
                    last->text = text;
                }
                m_items.push_back(std::move(item));
            }
        }
    }
}

bool ContentImage::operator==(const ContentImage& other) const
{
    return m_styles == other.m_styles && std::ranges::equal(m_items, other.m_items);
}

bool ContentImage::Item::operator==(const Item& other) const
{
    return story == other.story && kind == other.kind && level == other.level && locked == other.locked &&
           text == other.text && bookmark == other.bookmark && embedded == other.embedded &&
           sameFormat(format, other.format) && sameFormat(paragraph, other.paragraph) &&
           sameValue(markup, other.markup) && sameValue(section, other.section) &&
           sameValue(data, other.data) && sameContainer(container.get(), other.container.get());
}

} // namespace Writer
