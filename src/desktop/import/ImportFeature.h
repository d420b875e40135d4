#pragma once

#include "desktop/import/watch/CPdfAutoImportTrigger.h"
#include "desktop/shell/features/Feature.h"

// The ways in for references: File > Import, opening a file that is none of ours, and the watched folder.
class ImportFeature : public Feature {
public:
    explicit ImportFeature(CPdfAutoImportTrigger::Periods periods = {}) : m_trigger(periods) {}

    void initialize() override;
    void attach(ILibraryWindow& library) override;

private:
    CPdfAutoImportTrigger m_trigger;
};
