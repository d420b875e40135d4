#pragma once

#include "foundation/files/CDLL.h"

namespace Writer {

// The add-in's shared object. Unlike the loader, it finds only functions of that very object, and none of the
// libraries that it links: names reach it from templates, key bindings and the command line.
class AddInModule {
public:
    // Throws when it can't be loaded.
    explicit AddInModule(const CPath& file);

    // Null when there is none.
    template <class Function>
    Function* function(const std::string& name) const
    {
        return reinterpret_cast<Function*>(find(name));
    }

private:
    void* find(const std::string& name) const;

    CPath m_file;
    CDLL m_library;
};

} // namespace Writer
