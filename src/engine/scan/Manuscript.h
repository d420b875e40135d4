#pragma once

#include "engine/scan/Passage.h"
#include "foundation/files/CPath.h"

#include <memory>

namespace Engine {

// A manuscript's file, as read at one moment.
class Manuscript {
public:
    // The kind is told by the content. Throws ScanFileError or ScanInvalidFormat.
    static std::unique_ptr<Manuscript> Read(const CPath& file);

    virtual ~Manuscript() = default;

    const std::vector<Passage>& passages() const { return m_passages; }
    // The bytes of the formatted copy.
    virtual std::string write(const FormattedPaper& paper) const = 0;

protected:
    struct Edit {
        SourceRange place;
        std::string markup;
    };

    // Adds the edits that put `markup` in place of a citation; its further pieces each leave `filler`.
    static void Replace(std::vector<Edit>& edits, const Replacement& citation, std::string markup,
                        std::string_view filler);
    static std::string Apply(std::string_view source, std::vector<Edit> edits);
    // Calls `visit` for each paragraph, with whether it hangs.
    static void ForEachParagraph(const std::vector<BibliographyEntry>& entries,
                                 const std::function<void(const CStyledString&, bool)>& visit);

    std::vector<Passage> m_passages;
};

} // namespace Engine
