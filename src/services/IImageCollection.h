#pragma once

#include "services/IBase.h"
#include "services/Status.h"

#include <span>
#include <string>
#include <string_view>

namespace Quillmark {

// The figures of a library's records. The Figure field holds a key.
class IImageCollection : public Orvane::IBase {
public:
    // Copies the file into the data folder, for the field that holds `key`, which it gives the new one's.
    // Until the edit is stored or given up (RemoveFigures), the library notes the new picture and the one
    // that it replaces, so that a program stopped meanwhile leaves neither unused.
    virtual Status AddFigure(std::string_view path, std::string& key) = 0;
    // Removes the files of these keys but the kept one, unless something still uses them: the edit is
    // settled.
    virtual Status RemoveFigures(std::span<const std::string> keys, std::string_view kept) = 0;
    // The file need not exist. NotFound for a key that leads out of the data folder.
    virtual Status GetFigurePath(std::string_view key, std::string& path) const = 0;
};

} // namespace Quillmark
