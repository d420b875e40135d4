#pragma once

#include "engine/scan/Manuscript.h"

namespace Engine {

// An OpenDocument text. Only its content.xml and styles.xml (which holds the headers and footers) change, and
// of those only what formatting must.
class OdtManuscript final : public Manuscript {
public:
    // Throws ScanInvalidFormat for anything but a readable text document.
    explicit OdtManuscript(std::string_view archive);

    std::string write(const FormattedPaper& paper) const override;

private:
    class Reader;
    class Markup;

    // An entry that holds text. Places in the styles' entry count on from the end of the content's.
    struct Part {
        std::string xml;
        std::size_t offset = 0;
        // Where further automatic styles go; their element is written anew unless it has an end tag.
        SourceRange stylesPlace;
        bool stylesAreEnclosed = false;
        std::size_t textEnd = 0; // Of the body's text, where the bibliography goes.

        std::string write(std::vector<Edit> edits, Markup& markup) const;
    };

    std::vector<std::pair<std::string, std::string>> m_entries;
    Part m_content;
    Part m_styles;
};

} // namespace Engine
