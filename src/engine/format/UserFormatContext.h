#pragma once

#include "engine/format/FormatRequest.h"
#include "engine/format/RecordIds.h"

#include <memory>

namespace Engine {

// The user's word lists, type names and merge preference as they are now. `origins` says for each of a
// request's records whose journal lists to consult; a record without an open library has none.
FormatContext UserFormatContext(std::vector<RecordId> origins = {});
// The context's journal names for other records, so that one context serves many requests. Returns the
// origins as the context keeps them, for the caller to read too.
std::shared_ptr<const RecordIds> SetOrigins(FormatContext& context, RecordIds origins);

} // namespace Engine
