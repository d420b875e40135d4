#pragma once

#include "engine/scan/Manuscript.h"

namespace Engine {

// An OpenDocument text. Only its content.xml changes, and of that only what formatting must.
class OdtManuscript final : public Manuscript {
public:
    // Throws ScanInvalidFormat for anything but a readable text document.
    explicit OdtManuscript(std::string_view archive);

    std::string write(const FormattedPaper& paper) const override;

private:
    class Reader;
    class Markup;

    std::vector<std::pair<std::string, std::string>> m_entries;
    std::string m_content;
    std::size_t m_textEnd = 0;
    // Where further automatic styles go; the element around them is written anew unless it has an end tag.
    SourceRange m_stylesPlace;
    bool m_stylesAreEnclosed = false;
};

} // namespace Engine
