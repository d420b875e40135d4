#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// A text on the clipboard as another program's paste reads it: a few types, each written as it is read, so
// that no type of a long text is ever whole in memory.
class ClipboardContents {
public:
    using Put = std::function<bool(std::string_view bytes)>;

    virtual ~ClipboardContents() = default;

    // MIME types.
    virtual std::vector<std::string> types() const = 0;
    // Hands the bytes of one of the types to `put`, in order. `put` waits while the reader is behind, and
    // answers false once nobody reads them any more; writing then stops. Throws when the bytes can't be
    // written. Called on threads of the clipboard's own, several at a time.
    virtual void write(const std::string& type, const Put& put) const = 0;
};

} // namespace Platform
