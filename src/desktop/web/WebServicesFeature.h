#pragma once

#include "desktop/shell/features/Feature.h"

// What the web services ask of the user: the credentials of a proxy that demands them.
class WebServicesFeature : public Feature {
public:
    void initialize() override;
    void willQuit() override;
};
