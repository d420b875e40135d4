/*
 * Builds a package from arbitrary bytes and opens it as a DocxFile; the package that this file
 * then gives must open again. A Word::Error at the first opening only means that the input was
 * refused.
 */
#include "fuzz/FuzzTargets.h"
#include "wordapi/Object.h"
#include "writer/docx/DocxFile.h"

namespace Fuzz {

void DocxPackage(std::string_view bytes)
{
    Writer::Package package;
    // Parts end at a NUL, and a part's first line is its name: "a", newline, "x", NUL, "b" gives
    // "a" holding "x" and an empty "b". Without a further NUL, end is the size and start passes
    // it.
    for (std::size_t start = 0; start <= bytes.size();) {
        const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
        const std::string_view part = bytes.substr(start, end - start);
        const std::size_t newline = std::min(part.find('\n'), part.size());
        if (newline > 0)
            package.replace(part.substr(0, newline),
                            std::string(part.substr(std::min(newline + 1, part.size()))));
        start = end + 1;
    }
    std::unique_ptr<Writer::DocxFile> file;
    try {
        file = std::make_unique<Writer::DocxFile>(std::move(package));
    } catch (const Word::Error&) {
        return;
    }
    try {
        Writer::DocxFile again(file->package());
    } catch (const Word::Error& error) {
        Fail(std::string("a saved document can't be read: ") + error.what());
    }
}

} // namespace Fuzz
