#pragma once

#include "services/IProgress.h"

namespace Quillmark {

// Reports to a progress window, which it makes at the first begin and closes at the end or when it is
// released. A further begin reuses the window; an empty prompt then keeps the one before.
CBasePtr<OVServices::IProgress> CreateProgressCallback();

} // namespace Quillmark
