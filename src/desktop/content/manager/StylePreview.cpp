/*
 * Fills a style's path into a request template, has the format service run it, and streams the
 * result into the document.
 */
#include "desktop/content/manager/StylePreview.h"

#include "foundation/failure/StatusError.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/streams/CFormatterCallback.h"
#include "foundation/strings/LocalString.h"
#include "foundation/xml/CXmlWriter.h"
#include "gateway/Accessors.h"
#include "platform/Folders.h"
#include "services/IFormatService.h"
#include "widgets/styledtext/DocumentStream.h"

void MakeStylePreview(const CPath& styleFile, QTextDocument& document)
{
    const auto pattern = CFileUtils::read(CPath(Platform::Folders::resources()) / L"PreviewTemplate.xml");
    // Escaped because the path becomes part of XML: a folder named "A & B" would otherwise make
    // the request malformed.
    const Common::FormatArgument style[] = {MakeEscaped(styleFile.wide())};
    const std::wstring request = Common::FillPlaceholders(Common::UTF8ToWide(pattern.value_or("")), style);

    DocumentStream stream(document);
    ReportOnError(
        GetFormatService()->FormatReferences(Common::ToUTF8(request), *MakeFormatterCallback(stream)));
}
