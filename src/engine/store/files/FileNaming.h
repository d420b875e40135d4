#pragma once

#include "services/IPdfCollection.h"

namespace Engine {

// Names a reference's PDFs after its fields: "Smith-2001-Cell death in worms".
class FileNaming {
public:
    explicit FileNaming(const Quillmark::RenameOptions& options);

    // False when names are to be kept, and for a file that is no PDF.
    bool appliesTo(std::string_view fileName) const;
    // Without an extension; empty when none of the fields has text.
    std::string stemFor(const Quillmark::IPdfCollection::FieldTexts& record) const;

private:
    std::vector<Field> m_fields;
};

} // namespace Engine
