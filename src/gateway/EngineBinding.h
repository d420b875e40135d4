#pragma once

#include "foundation/files/CPath.h"

#include <functional>

// Where QMCore.bundle lies, found from the running program.
CPath EngineBundlePath();

// Loads the engine for the rest of the process; after that the accessors answer. `registerServices` runs
// just before the engine starts: the time to give it the user-interface callback and the preferences service.
// False, with the reason in the log, when the bundle can't be loaded or started. Once bound, it does nothing.
[[nodiscard]] bool BindEngine(const CPath& bundle, const std::function<void()>& registerServices = {});
