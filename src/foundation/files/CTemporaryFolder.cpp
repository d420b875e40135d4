#include "foundation/files/CTemporaryFolder.h"

#include "platform/Folders.h"

namespace Orvane::CP {

CTemporaryFolder::CTemporaryFolder() : m_folder(Platform::Folders::temporary() + "/XXXXXX") {}

} // namespace Orvane::CP
