#pragma once

#include "services/IBase.h"
#include "services/IProgress.h"
#include "services/RecordId.h"
#include "services/Status.h"

#include <string>
#include <vector>

namespace Quillmark {

// A temporary citation of a manuscript, with the references that it can mean.
struct ScanPaperResult {
    enum class Category { Matched, Unmatched, Ambiguous };

    std::string cite;
    std::vector<RecordId> records;
    int paper = 0; // Its index in the batch.

    Category category() const
    {
        return records.empty()       ? Category::Unmatched
               : records.size() == 1 ? Category::Matched
                                     : Category::Ambiguous;
    }
};

// A batch of RTF or OpenDocument manuscripts, matched against the open libraries. The batch is formatted as
// one work: numbers run on from paper to paper, and each paper's bibliography is that of the whole.
class IScannedPaper : public Orvane::IBase {
public:
    // Adds a paper, unless it fails.
    virtual Status ScanFile(std::string_view path, OVServices::IProgress* progress) = 0;
    // Reads and matches every paper again. After a failure the batch is as it was.
    virtual Status Rescan(OVServices::IProgress* progress) = 0;
    // One for each citation, in the order of the papers.
    virtual std::vector<ScanPaperResult> GetScanResults() const = 0;

    virtual void SetStyleName(std::string_view name) = 0;
    virtual void SetStartNumber(int number) = 0;
    // Writes a copy with the citations formatted and the bibliography at its end. What is not matched to one
    // reference stays as it was typed.
    virtual Status FormatPaper(int index, std::string_view path, OVServices::IProgress* progress) = 0;
};

} // namespace Quillmark
