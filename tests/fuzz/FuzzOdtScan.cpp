#include "engine/scan/OdtManuscript.h"
#include "foundation/zip/CZipWriter.h"
#include "fuzz/FuzzTargets.h"

namespace Fuzz {

void OdtScan(std::string_view bytes)
{
    CZipWriter zip;
    zip.AddEntry("mimetype", "application/vnd.oasis.opendocument.text", CZipWriter::Method::Store);
    zip.AddEntry("content.xml", std::string(bytes), CZipWriter::Method::Store);
    FormatManuscript(zip.SaveToBytes(), [](std::string_view archive) {
        return std::make_unique<Engine::OdtManuscript>(archive);
    });
}

} // namespace Fuzz
