#pragma once

#include "foundation/files/CPath.h"

namespace Orvane::CP {

// A shared object that is loaded by path. Once loaded it stays so, and its functions outlive this object.
class CDLL {
public:
    explicit CDLL(CPath path) : m_path(std::move(path)) {}

    bool load();
    // The loader's reason when load has failed.
    const std::string& error() const { return m_error; }

    // Null when nothing is loaded or nothing is exported under the name: `get_function<int(int)>("Twice")`.
    template <class Function = void>
    Function* get_function(const char* name) const
    {
        return reinterpret_cast<Function*>(find(name));
    }

private:
    void* find(const char* name) const;

    CPath m_path;
    void* m_handle = nullptr;
    std::string m_error;
};

} // namespace Orvane::CP

using Orvane::CP::CDLL;
