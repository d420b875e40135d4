#pragma once

#include "desktop/index/IndexRuns.h"
#include "desktop/shell/features/Feature.h"
#include "foundation/files/CPath.h"

#include <set>

class RecordFiles;

// The desktop's search: keeps the record files of the libraries that the user has them kept for, and the
// index of them current, answers qmindex's requests for the metadata of a record, and opens a record file as
// its reference window.
class IndexFeature : public Feature {
public:
    IndexFeature();
    ~IndexFeature() override;

    void initialize() override;
    void attach(ILibraryWindow& library) override;

    // The library that owns a record file; one that isn't open is opened, hidden or shown. Null when there
    // is none.
    ILibraryWindow* documentForSpotlightFile(const CPath& file, bool hidden);

private:
    // Whether the user wants the library's record files kept, asking when the setting says so.
    bool keepsRecordFiles(const CPath& dataFolder, bool& buildAll, bool mayAsk) const;
    ILibraryWindow* openRecordFile(const CPath& file);

    bool m_openingHidden = false;
    IndexRuns m_indexRuns;
};
