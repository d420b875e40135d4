#pragma once

#include "desktop/shell/features/Feature.h"

// Answers the commands that qmscript sends.
class ScriptServer : public Feature {
public:
    ~ScriptServer() override;

    void start() override;
};
