#pragma once

#include "services/RecordId.h"

#include <optional>
#include <string>
#include <string_view>

// A record id as scripts and other programs see it: <RecordID database="9f3c..." recNum="12"/>
std::string RecordIdToText(const RecordId& id);
std::optional<RecordId> RecordIdFromText(std::string_view text);
