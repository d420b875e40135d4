#pragma once

#include "services/IBase.h"
#include "services/Status.h"

#include <string>
#include <string_view>

namespace Quillmark {

// The figures of a library's records. The Figure field holds a key.
class IImageCollection : public Orvane::IBase {
public:
    // Copies the file into the data folder.
    virtual Status AddFigure(std::string_view path, std::string& key) = 0;
    // Removes the file, unless something still uses it.
    virtual Status RemoveFigure(std::string_view key) = 0;
    // The file need not exist. NotFound for a key that leads out of the data folder.
    virtual Status GetFigurePath(std::string_view key, std::string& path) const = 0;
};

} // namespace Quillmark
