#pragma once

#include "services/IPdfFileService.h"

namespace Quillmark {

// Reads a PDF through the engine's PDF-file service.
class IParsePDFTaskImp final : public CBaseObject<IParsePDFTask> {
public:
    // The factory that BindEngine registers.
    static CBasePtr<IBase> CreateInstance();

    bool ParsePDF(std::string_view path, std::vector<std::string>& items) override;

private:
    IParsePDFTaskImp();

    // The engine keeps it for good. A counted reference would be released on the worker's thread.
    const IPdfFileService* m_service;
};

} // namespace Quillmark
