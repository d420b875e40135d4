/*
 * Looks up four-character codes by extension in one table for the whole process, which
 * registration adds to. Both go through the same normalisation, so that ".PDF" and "pdf" meet on
 * one key.
 */
#include "foundation/files/CFileType.h"

#include "foundation/files/CPath.h"
#include "foundation/text/QtText.h"

#include <map>

namespace Orvane::CP {
namespace {

std::map<QString, std::uint32_t>& codesByExtension()
{
    static std::map<QString, std::uint32_t> codes = {
        {"bmp", 'BMPf'},    {"gif", 'GIFf'},  {"jpg", 'JPEG'}, {"jpeg", 'JPEG'}, {"png", 'PNGf'},
        {"tif", 'TIFF'},    {"tiff", 'TIFF'}, {"mf", 'EMFf'},  {"emf", 'EMFf'},  {"ico", 'ICOf'},
        {"pct", 'PICT'},    {"doc", 'W8BN'},  {"dot", 'DOTt'}, {"xls", 'XLS8'},  {"dll", 'shlb'},
        {"bundle", 'shlb'}, {"rtf", 'RTF '},  {"txt", 'TEXT'}, {"pdf", 'PDF '},  {"odt", 'ODT '},
    };
    return codes;
}

QString normalised(std::string_view extension)
{
    // Only one leading dot goes: "..pdf" becomes ".pdf", which the table above doesn't hold.
    return ToQString(extension.substr(extension.starts_with('.') ? 1 : 0)).toLower();
}

} // namespace

CFileType::CFileType(std::string_view extension)
{
    const auto found = codesByExtension().find(normalised(extension));
    m_code = found == codesByExtension().end() ? kUnknown : found->second;
}

void CFileType::register_type(std::uint32_t code, std::string_view extension)
{
    // emplace leaves a key that is there alone: "JPG" given another code still yields 'JPEG'.
    codesByExtension().emplace(normalised(extension), code);
}

CFileType CPath::get_filetype() const
{
    return CFileType(get_item(item_extension).utf8());
}

} // namespace Orvane::CP
