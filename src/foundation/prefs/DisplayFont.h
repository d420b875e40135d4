#pragma once

#include "foundation/text/TextStyle.h"

namespace Common::Preferences {

// The name and size of the font in which the user has references shown and written.
TextStyle DisplayTextStyle();

} // namespace Common::Preferences
