#pragma once

namespace Engine {

class Registry;

// The PDF-file service, and the searchable text of attached PDFs.
void RegisterPdf(Registry& registry);

} // namespace Engine
