/*
 * Tests, removes and replaces the extension at the end of a name, the other two functions relying
 * on HasPathExtension.
 */
#include "foundation/files/FileExtensions.h"

#include "foundation/text/QtText.h"

bool HasPathExtension(const CPath& path, const std::vector<std::wstring>& extensions)
{
    return std::ranges::any_of(extensions, [text = path.qstring()](const std::wstring& extension) {
        return text.endsWith('.' + ToQString(extension), Qt::CaseInsensitive);
    });
}

std::wstring stringByDeletingPathExtensions(std::wstring name, const std::vector<std::wstring>& extensions)
{
    // The match proves that there is a dot, so rfind finds one.
    if (HasPathExtension(name, extensions))
        name.erase(name.rfind(L'.'));
    return name;
}

std::wstring stringByEnsuringPathExtension(std::wstring name, const std::wstring& extension,
                                           const std::vector<std::wstring>& extensionsToRemove)
{
    if (HasPathExtension(name, {extension}))
        return name;
    // With "txt" to remove and "qmk" to ensure, "Notes.TXT" becomes "Notes.qmk", but "Notes.v2"
    // becomes "Notes.v2.qmk".
    return stringByDeletingPathExtensions(std::move(name), extensionsToRemove) + L'.' + extension;
}
