#pragma once

#include "foundation/files/CPath.h"
#include "services/IPdfFileService.h"

#include <memory>

namespace Poppler {
class Document;
}

namespace Engine {

// Reads a PDF with Poppler.
class PdfFile final : public CBaseObject<Quillmark::IPdfFile> {
public:
    // Throws when it can't be opened.
    explicit PdfFile(const CPath& path);
    ~PdfFile() override;

    Status GetDois(std::vector<std::string>& dois) const override;
    Status GetTextItems(std::vector<std::string>& items) const override;

private:
    QString identifyingMetadata() const;
    QString firstPageBeforeBibliography() const;

    std::unique_ptr<Poppler::Document> m_document;
};

} // namespace Engine
