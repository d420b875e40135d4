#pragma once

#include "desktop/shell/features/Feature.h"

// Gives every library window its groups, their pane and their commands.
class GroupsFeature : public Feature {
public:
    void start() override;
    void attach(ILibraryWindow& library) override;
};
