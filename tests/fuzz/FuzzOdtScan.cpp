#include "engine/scan/OdtManuscript.h"
#include "foundation/failure/StatusError.h"
#include "foundation/zip/CZipWriter.h"
#include "fuzz/FuzzTargets.h"

namespace Fuzz {

void OdtScan(std::string_view bytes)
{
    CZipWriter zip;
    zip.AddEntry("mimetype", "application/vnd.oasis.opendocument.text", CZipWriter::Method::Store);
    zip.AddEntry("content.xml", std::string(bytes), CZipWriter::Method::Store);
    const std::string archive = zip.SaveToBytes();
    std::unique_ptr<Engine::OdtManuscript> manuscript;
    try {
        manuscript = std::make_unique<Engine::OdtManuscript>(archive);
    } catch (const StatusError& error) {
        Check(error.status() == Status::ScanInvalidFormat, "an unreadable document gave another error");
        return;
    }
    const std::string formatted = FormatCitations(*manuscript);
    try {
        Engine::OdtManuscript again(formatted);
    } catch (const StatusError&) {
        Fail("the formatted copy can't be read");
    }
}

} // namespace Fuzz
