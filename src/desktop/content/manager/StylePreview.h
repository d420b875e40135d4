#pragma once

#include "foundation/files/CPath.h"

class QTextDocument;

// Adds a few sample references, formatted in a style, to the document. A failure is reported.
void MakeStylePreview(const CPath& styleFile, QTextDocument& document);
