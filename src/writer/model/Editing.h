#pragma once

#include "writer/model/Story.h"

#include <functional>

// The edits of a story's text and formats. They keep it sound: a field's characters go only together, and a
// paragraph mark stays when a cell, a note or the story needs it.
namespace Writer {

// What new content takes over from the place where it goes.
struct Surroundings {
    Surroundings(const Story& story, Span replaced);

    // One of the special characters, or a piece without length.
    Piece piece(Piece::Kind kind) const;
    // A carriage return ends a paragraph. Control characters that text can't hold become blanks.
    void appendText(std::vector<Piece>& pieces, std::wstring_view text) const;

    CharacterFormatPtr format;
    ContainerPtr container;
    ParagraphFormatPtr paragraph;
    ContainerPtr paragraphContainer;
};

// Deletes a span that leads into or out of a table, since the surroundings at its start may go with it.
// Answers with what is still to be replaced.
Span ClearAcrossContainers(Story& story, Span span);
// These answer where the new content is.
Span Replace(Story& story, Span span, std::vector<Piece> pieces);
Span ReplaceText(Story& story, Span span, std::wstring_view text);

// Changes, in place, the piece that holds a special character.
void ChangePiece(Story& story, const PieceNode* node, const std::function<void(Piece&)>& change);
// `change` also gets the format of the paragraph that the characters are in.
void ChangeCharacters(Story& story, Span span,
                      const std::function<void(CharacterFormat&, const ParagraphFormat&)>& change);
void ChangeParagraphs(Story& story, Span span, const std::function<void(ParagraphFormat&)>& change);
// Make the text show what `wanted` sets, with manual formatting only where its styles say otherwise.
void ImposeFormat(Story& story, Span span, const CharacterFormat& wanted);
void ImposeFormat(Story& story, Span span, const ParagraphFormat& wanted);
// What the span's first character shows, styles included; for a collapsed one, what text typed there would.
CharacterFormat ShownFormat(const Story& story, Span span);
// A paragraph style takes the place of all manual paragraph formatting.
void ApplyStyle(Story& story, Span span, const struct Style& style);

// Ends a section at the position in the main text.
Span InsertSectionBreak(Story& story, int position);

} // namespace Writer
