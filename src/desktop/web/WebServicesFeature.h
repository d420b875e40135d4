#pragma once

#include "desktop/shell/features/Feature.h"

// What the web services ask of the user: the credentials of a proxy that demands them. And the pages of the
// online services that the references lead to: the citation index's records and reports, and the journals
// that the journal-matching service suggests for a group.
class WebServicesFeature : public Feature {
public:
    void initialize() override;
    void attach(ILibraryWindow& library) override;
    void willQuit() override;
};
