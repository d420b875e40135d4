/*
 * Opens a PDF with the engine's service and collects its text items; a missing service or a failed
 * step gives false, and the later steps are skipped.
 */
#include "gateway/ParsePdfTask.h"

#include "gateway/Accessors.h"

namespace Quillmark {

CBasePtr<Orvane::IBase> IParsePDFTaskImp::CreateInstance()
{
    return new IParsePDFTaskImp;
}

IParsePDFTaskImp::IParsePDFTaskImp() : m_service(GetPdfFileService().get()) {}

bool IParsePDFTaskImp::ParsePDF(std::string_view path, std::vector<std::string>& items)
{
    CBasePtr<IPdfFile> file;
    return m_service && m_service->OpenPdf(path, file) == Status::Ok &&
           file->GetTextItems(items) == Status::Ok;
}

} // namespace Quillmark
