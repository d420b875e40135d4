#include "engine/scan/RtfManuscript.h"
#include "foundation/failure/StatusError.h"
#include "fuzz/FuzzTargets.h"

namespace Fuzz {

void RtfScan(std::string_view bytes)
{
    std::unique_ptr<Engine::RtfManuscript> manuscript;
    try {
        manuscript = std::make_unique<Engine::RtfManuscript>(std::string(bytes));
    } catch (const StatusError& error) {
        Check(error.status() == Status::ScanInvalidFormat, "an unreadable document gave another error");
        return;
    }
    const std::string formatted = FormatCitations(*manuscript);
    try {
        Engine::RtfManuscript again(formatted);
    } catch (const StatusError&) {
        Fail("the formatted copy can't be read: " + formatted);
    }
}

} // namespace Fuzz
