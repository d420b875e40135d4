#pragma once

#include "writer/docx/FormatMarkup.h"
#include "writer/docx/NoteIds.h"
#include "writer/docx/Package.h"
#include "writer/model/Story.h"

#include <unordered_map>

namespace Writer {

// Writes the markup of one story. A paragraph that hasn't changed is written as it was read.
class StoryWriter {
public:
    // New pictures are added to the package, as related to `part`.
    StoryWriter(Package& package, const std::string& part, const FormatMarkup& formats,
                const NoteIds& noteIds, std::string& output)
        : m_package(package), m_part(part), m_formats(formats), m_noteIds(noteIds), m_output(output)
    {
    }

    void write(const Story& story);

private:
    using Pieces = std::vector<const Piece*>;
    using Path = std::vector<const Container*>;

    void writeBetweenParagraphs(Pieces& pieces, const Container* next);
    void writeParagraph(const Pieces& pieces, const PlacedPiece& mark);
    void writePiece(const Piece& piece);
    void writeRunContent(const Piece& piece);
    void writeText(std::wstring_view text);
    void writeFieldCharacter(const Piece& piece);
    void writeBookmark(const Piece& piece);
    void writeObject(const Embedded& object);
    void writeNewPicture(const Embedded& object);
    void enter(Path& open, const Path& wanted);
    const std::string& runFormat(const CharacterFormat& format);
    const std::string& paragraphFormat(const ParagraphFormat& paragraph, const CharacterFormat& mark);

    // Formats that are alike without being shared, as those of text edited apart, are written once.
    struct FormatHash {
        std::size_t operator()(const CharacterFormat& format) const;
        std::size_t operator()(const std::pair<ParagraphFormat, CharacterFormat>& formats) const;
    };

    Package& m_package;
    const std::string& m_part;
    const FormatMarkup& m_formats;
    const NoteIds& m_noteIds;
    std::string& m_output;

    const Story* m_story = nullptr;
    Path m_open;
    int m_notesWritten = 0;
    int m_openCodes = 0;
    std::unordered_map<const CharacterFormat*, const std::string*> m_runFormats;
    std::unordered_map<CharacterFormat, std::string, FormatHash> m_runFormatsAlike;
    std::map<std::pair<const ParagraphFormat*, const CharacterFormat*>, const std::string*>
        m_paragraphFormats;
    std::unordered_map<std::pair<ParagraphFormat, CharacterFormat>, std::string, FormatHash>
        m_paragraphFormatsAlike;
};

} // namespace Writer
