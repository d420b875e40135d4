/*
 * Loads a shared object and finds functions in it by name, answering only those that it defines
 * itself.
 */
#include "writer/host/AddInModule.h"

#include "writer/docx/FileError.h"

#include <dlfcn.h>
#include <link.h>

namespace Writer {

AddInModule::AddInModule(const CPath& file) : m_file(file.canonical()), m_library(file)
{
    if (!m_library.load())
        ThrowFileError("IDS_HOST_ADDIN_FAILED", m_library.error());
}

void* AddInModule::find(const std::string& name) const
{
    void* address = name.empty() ? nullptr : m_library.get_function(name.c_str());
    Dl_info info{};
    ElfW(Sym)* symbol = nullptr;
    if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&symbol), RTLD_DL_SYMENT) || !symbol)
        return nullptr;
    // Variables are refused, and so are functions of linked libraries. Both paths are canonical,
    // so opening the object through a link makes no difference.
    return ELF64_ST_TYPE(symbol->st_info) == STT_FUNC && CPath(info.dli_fname).canonical() == m_file
               ? address
               : nullptr;
}

} // namespace Writer
