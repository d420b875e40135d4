#include "foundation/files/CDLL.h"

#include <dlfcn.h>

namespace Orvane::CP {

bool CDLL::load()
{
    // A bare name would be searched for on the library path, and an empty one means the program itself.
    const std::filesystem::path path = std::filesystem::path(".") / m_path.native();
    m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    m_error = m_handle ? "" : ::dlerror();
    return m_handle != nullptr;
}

void* CDLL::find(const char* name) const
{
    return m_handle ? ::dlsym(m_handle, name) : nullptr;
}

} // namespace Orvane::CP
