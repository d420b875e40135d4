#pragma once

#include "desktop/shell/features/Feature.h"

// Answers the commands that qmscript sends; while the application starts, with "later".
class ScriptServer : public Feature {
public:
    ~ScriptServer() override;

    void start() override;
    void didFinishLaunching() override;
};
