/*
 * Turns a buffer into record XML with an interpreter built for that one call.
 */
#include "engine/import/ImportService.h"

#include "engine/core/Guard.h"
#include "engine/import/filter/FilterInterpreter.h"

namespace Engine {

Status ImportService::TranslateBuffer(std::string_view bytes, const Quillmark::IFilter& filter,
                                      std::string_view translation, std::string& recordsXml)
{
    // Assigned only once the whole translation is done, so a throw from it leaves `recordsXml` as
    // it was.
    return Guard([&] { recordsXml = FilterInterpreter(filter, translation).toRecordXml(bytes); });
}

} // namespace Engine
