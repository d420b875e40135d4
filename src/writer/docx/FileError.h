#pragma once

#include "foundation/strings/LocalString.h"
#include "wordapi/Object.h"

namespace Writer {

// Throws the failure of reading or writing a file, worded by a string key and its arguments.
template <class... Arguments>
[[noreturn]] void ThrowFileError(std::string_view key, const Arguments&... arguments)
{
    throw Word::Error(Word::ErrorCode::Failed, Common::ToUTF8(wLocalString(key, arguments...)));
}

} // namespace Writer
