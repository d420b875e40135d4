#pragma once

#include "writer/docx/XmlTree.h"
#include "writer/model/Formats.h"

namespace Writer {

inline constexpr float kTwipsPerPoint = 20;

// Turns w:rPr and w:pPr elements into formats and back. Writing changes in the markup that a format was
// read from only what has been changed in the format.
class FormatMarkup {
public:
    // The fonts that the document's theme names for headings and for text.
    std::wstring majorFont;
    std::wstring minorFont;

    // Null gives a format with nothing set.
    CharacterFormat readCharacters(const XmlElement* properties) const;
    // Leaves out the mark's character format and the section.
    ParagraphFormat readParagraph(const XmlElement* properties) const;

    // Empty when there is nothing to say. Only a paragraph mark's format can say that it is a tracked change.
    std::string write(const CharacterFormat& format, bool ofMark = false) const;
    std::string write(const ParagraphFormat& format, std::string markFormat = {},
                      std::string section = {}) const;
};

} // namespace Writer
