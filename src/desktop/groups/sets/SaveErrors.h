#pragma once

#include "services/Status.h"

#include <string_view>

// Unless the status is Ok, tells the user what could not be done (a string key) and why. True for Ok.
bool CheckStatus(std::string_view whatKey, Status status);

inline bool CheckGroupSaved(Status status)
{
    return CheckStatus("IDS_GROUP_SAVE_ERROR", status);
}

inline bool CheckSetSaved(Status status)
{
    return CheckStatus("IDS_GROUPSET_SAVE_ERROR", status);
}
