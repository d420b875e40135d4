/*
 * Puts the bytes through the shared round trip for manuscripts, with a reader that makes an RTF
 * manuscript of them.
 */
#include "engine/scan/RtfManuscript.h"
#include "fuzz/FuzzTargets.h"

namespace Fuzz {

void RtfScan(std::string_view bytes)
{
    FormatManuscript(bytes, [](std::string_view rtf) {
        return std::make_unique<Engine::RtfManuscript>(std::string(rtf));
    });
}

} // namespace Fuzz
