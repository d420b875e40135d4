/*
 * Holds the scanned papers together with the style name and start number for formatting them.
 * Those two are read only by FormatPaper, so changing them needs no new scan.
 */
#pragma once

#include "engine/scan/CitationGroups.h"
#include "engine/scan/Manuscript.h"
#include "services/IScannedPaper.h"

namespace Engine {

class ScannedPaper final : public CBaseObject<Quillmark::IScannedPaper> {
public:
    Status ScanFile(std::string_view path, OVServices::IProgress* progress) override;
    Status Rescan(OVServices::IProgress* progress) override;
    std::vector<Quillmark::ScanPaperResult> GetScanResults() const override;
    void SetStyleName(std::string_view name) override;
    void SetStartNumber(int number) override { m_startNumber = number; }
    Status FormatPaper(int index, std::string_view path, OVServices::IProgress* progress) override;

private:
    // Side by side, one item for each paper.
    struct Batch {
        // Rescan reads these again in the same order, so a paper keeps its index across a
        // successful rescan.
        std::vector<CPath> paths;
        std::vector<std::unique_ptr<Manuscript>> manuscripts;
        std::vector<CitationGroups> citations;

        void add(const CPath& path, OVServices::IProgress* progress);
    };

    Batch m_batch;
    std::wstring m_styleName;
    int m_startNumber = 1;
};

} // namespace Engine
