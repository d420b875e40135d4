/*
 * Connects the PDF code to the engine: a service that opens PDFs, an indexer for each library, and
 * an idle task that gives every indexer its turn.
 */
#include "engine/pdf/RegisterPdf.h"

#include "engine/core/Guard.h"
#include "engine/core/IdleService.h"
#include "engine/core/Registry.h"
#include "engine/pdf/PdfFile.h"
#include "engine/pdf/PdfIndexer.h"
#include "engine/store/Library.h"

namespace Engine {

namespace {

class PdfFileService final : public CBaseObject<Quillmark::IPdfFileService> {
public:
    Status OpenPdf(std::string_view path, CBasePtr<Quillmark::IPdfFile>& file) const override
    {
        // A PdfFile that can't be opened throws in its constructor; Guard turns that into the
        // returned Status.
        return Guard([&] { file = CreateInstance<PdfFile>(std::string(path)); });
    }
};

bool indexLibraries()
{
    bool more = false;
    // With |= every library gets its slice, even after an earlier one has asked for more; a
    // short-circuiting || would skip it.
    for (const CBasePtr<Library>& library : Library::All())
        more |= library->extension<PdfIndexer>()->work();
    return more;
}

} // namespace

void RegisterPdf(Registry& registry)
{
    registry.add(OVServices::ServiceID::PdfFile, CreateInstance<PdfFileService>());
    // Added before the task, which uses each library's PdfIndexer.
    LibraryExtension::Add([](Library& library) { return std::make_unique<PdfIndexer>(library); });
    IdleService::instance().addTask(indexLibraries);
}

} // namespace Engine
