#pragma once

#include "desktop/shell/idle/CIdleTask.h"
#include "foundation/files/CPath.h"

#include <memory>

// While it lives, the engine has the application's services and gets its idle time. The engine itself is
// never unloaded.
class EngineLink : private CIdleTask {
public:
    // Null when the engine can't be used; the user has been told.
    static std::unique_ptr<EngineLink> Open(const CPath& bundle);
    ~EngineLink() override;

private:
    EngineLink();
    bool OnIdleTask() override;
};
