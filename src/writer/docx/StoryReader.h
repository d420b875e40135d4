#pragma once

#include "writer/docx/FormatMarkup.h"
#include "writer/docx/Package.h"
#include "writer/model/Document.h"

#include <deque>
#include <unordered_map>

namespace Writer {

// The notes that a file has, by type and id. Each gets its Note when the main text refers to it.
using NoteIndex = std::map<std::pair<Word::StoryType, std::string>, std::shared_ptr<Note>>;

// What the stories in one part of a file need in order to be read.
struct PartContext {
    const Package& package;
    std::vector<Package::Relationship> relationships;
    const FormatMarkup& formats;
    NoteIndex& notes;
    // By their markup, so that equal ones are shared.
    std::unordered_map<std::string_view, CharacterFormatPtr> characterFormats;
    std::unordered_map<std::string_view, ParagraphFormatPtr> paragraphFormats;
};

// Fills one story from the children of an element. Nothing is lost: what it has no piece for becomes markup.
class StoryReader {
public:
    StoryReader(PartContext& context, Story& story) : m_context(context), m_story(story) {}

    void readText(const XmlElement& parent);
    void readNotes(const XmlElement& root);

private:
    struct OpenField {
        std::size_t begin;
        std::optional<std::size_t> separator;
    };

    void readBlock(const XmlElement& element, const ContainerPtr& container);
    void readParagraph(const XmlElement& element, const ContainerPtr& container);
    void readInline(const XmlElement& element, const ContainerPtr& container);
    void readFieldElement(const XmlElement& element, const ContainerPtr& parent);
    void readRunContent(const XmlElement& element, Piece piece);
    void readFieldCharacter(const XmlElement& element, Piece piece);
    void readNoteReference(const XmlElement& element, Piece piece);
    void readMarkup(const XmlElement& element, const ContainerPtr& container, Piece::Level level);
    std::shared_ptr<const Embedded> readObject(const XmlElement& element);
    std::wstring codeOfHyperlink(const XmlElement& element) const;
    const Package::Relationship* relationship(std::string_view id) const;
    CharacterFormatPtr characterFormat(const XmlElement* properties);
    void giveUpOpenFields();
    void finish();

    PartContext& m_context;
    Story& m_story;
    std::deque<Piece> m_pieces;
    std::deque<SharedBytes> m_sources; // One for each paragraph.
    std::vector<OpenField> m_openFields;
    std::map<std::string, std::size_t, std::less<>> m_openBookmarks;
};

} // namespace Writer
