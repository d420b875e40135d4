/*
 * "SUTRS" clears the MARC delimiter; another syntax sets "$" only where none is present.
 */
#include "desktop/filtereditor/document/ConnectionEditorDocument.h"

void ConnectionEditorDocument::useRecordSyntax(const QString& syntax)
{
    if (syntax == "SUTRS")
        SetParam(Parameter::MarcDelimiter, {});
    else if (GetParam(Parameter::MarcDelimiter).isEmpty())
        SetParam(Parameter::MarcDelimiter, "$");
}
