#pragma once

#include "desktop/shell/messages/MessageBus.h"

// Shows in a library's status line how far work has come that doesn't hold up the window.
struct StatusProgress : Controller::Message<1646> {
    enum class Step { Begin, End, Increment, Update };

    Step step = Step::Begin;
    int value = 0;   // For Begin the minimum, for Update the new value.
    int maximum = 0; // For Begin. Equal to the minimum when the amount of work is unknown.
    std::wstring text;
};
