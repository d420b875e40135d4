#pragma once

#include "engine/scan/Manuscript.h"

namespace Engine {

class RtfManuscript final : public Manuscript {
public:
    // Throws ScanInvalidFormat when the document's group never closes.
    explicit RtfManuscript(std::string source);

    std::string write(const FormattedPaper& paper) const override;

private:
    class Reader;

    std::string m_source;
    std::size_t m_end = 0; // Of the document's closing brace.
    bool m_endsInsideParagraph = false;
    std::string m_bodyFont; // The control words for the font and size in which most of the text is.
};

} // namespace Engine
