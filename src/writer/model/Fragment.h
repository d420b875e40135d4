#pragma once

#include "writer/model/Story.h"
#include "writer/model/StyleSheet.h"

namespace Writer {

// A copy of part of a story, with its whole fields, tables, notes and bookmarks and the styles that they use.
// It outlives its document.
class Fragment {
public:
    Fragment(const Story& story, Span span);

    // Puts a copy in the place of the span and answers where that is. Bookmarks come along when their names
    // are free; notes only into the main text; objects other than pictures and equations only into the part
    // of the file that they came from.
    Span paste(Story& story, Span span) const;
    // False when pasting there would leave out a note or an object.
    bool fitsInto(const Story& story) const;

private:
    class Paster;

    bool fitsInto(const Story& story, const Piece& piece) const;
    void keepStyle(const StyleSheet& styles, const std::string& id);

    std::vector<Piece> m_pieces;
    std::vector<std::pair<std::shared_ptr<Note>, Fragment>> m_notes;
    std::vector<Style> m_styles;
    std::vector<const Container*> m_wholeTables;
    std::uint64_t m_origin;
};

} // namespace Writer
