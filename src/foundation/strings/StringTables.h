#pragma once

namespace Common {

// For a module that is loaded late: only its keys that begin with "ID" are found without this.
void ReadNewStringTables();

} // namespace Common
