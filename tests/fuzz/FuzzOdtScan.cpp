#include "engine/scan/OdtManuscript.h"
#include "foundation/zip/CZipWriter.h"
#include "fuzz/FuzzTargets.h"

namespace Fuzz {

void OdtScan(std::string_view bytes)
{
    CZipWriter zip;
    zip.AddEntry("mimetype", "application/vnd.oasis.opendocument.text", CZipWriter::Method::Store);
    // The headers' entry is read the same way, and is written with styles of its own.
    for (const char* entry : {"content.xml", "styles.xml"})
        zip.AddEntry(entry, std::string(bytes), CZipWriter::Method::Store);
    FormatManuscript(zip.SaveToBytes(), [](std::string_view archive) {
        return std::make_unique<Engine::OdtManuscript>(archive);
    });
}

} // namespace Fuzz
