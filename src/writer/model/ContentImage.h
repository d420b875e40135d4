#pragma once

#include "writer/model/Document.h"

namespace Writer {

// What the stories and styles of a document hold, without the numbers that tell its objects apart, such as
// the ids of bookmarks and the revisions of paragraphs: an edit after which the image is the same has changed
// nothing that the file would keep.
class ContentImage {
public:
    explicit ContentImage(const Document& document);

    bool operator==(const ContentImage& other) const;

private:
    struct Item {
        Word::StoryType story;
        Piece::Kind kind;
        Piece::Level level;
        bool locked;
        std::wstring text;
        CharacterFormatPtr format;
        ContainerPtr container;
        SharedBytes markup;
        ParagraphFormatPtr paragraph;
        SharedBytes section;
        SharedBytes data;
        std::wstring bookmark;
        std::shared_ptr<const Embedded> embedded;

        bool operator==(const Item& other) const;
    };

    std::vector<Item> m_items;
    std::uint64_t m_styles;
};

} // namespace Writer
