#pragma once

#include "foundation/files/CPath.h"
#include "foundation/text/CStyledString.h"

// LibreOffice as an independent reader of the documents that we write. Each call takes a few seconds.
namespace LibreOffice {

// The bytes of the document in another format, such as "docx", "odt", "fodt" or "rtf". The test fails when
// it can't be read. `importFilter` is for a file whose extension doesn't say enough.
std::string Convert(const CPath& document, const QString& format, const QString& importFilter = {});

// The text with its direct character formatting (faces only), each paragraph ended by CR. Footnotes stand in
// brackets at their anchors.
CStyledString Read(const CPath& document, const QString& importFilter = {});

inline const QString kUtf8TextFilter = "Text (encoded):UTF8";
inline const QString kHtmlFilter = "HTML (StarWriter)";

} // namespace LibreOffice
