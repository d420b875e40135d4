/*
 * Reads a citation's record number and builds a placeholder citation whose message stands both in
 * Author and in the year of a minimal record.
 */
#include "citation/Citation.h"

#include "foundation/xml/CXmlWriter.h"

#include <algorithm>
#include <climits>
#include <cwchar>

namespace WT {

int Citation::recordNumber() const
{
    // Text without a leading number gives 0, and the clamp matters where long is wider than int.
    return static_cast<int>(std::clamp<long>(std::wcstol(RecNum.c_str(), nullptr, 10), INT_MIN, INT_MAX));
}

Citation MakeWarningCite(std::wstring_view text)
{
    Citation warning;
    warning.Author = L"??? DAMAGED CITATION ??? " + std::wstring(text);

    CXmlWriter xml;
    xml.OpenElement("record");
    xml.OpenElement("dates");
    xml.AddElement("year", warning.Author);
    xml.CloseElement();
    xml.CloseElement();
    warning.RecordXML = Common::UTF8ToWide(xml.GetOutput());
    return warning;
}

} // namespace WT
