#pragma once

#include "engine/import/files/FilterFile.h"
#include "foundation/prefs/TypedPreferences.h"

namespace Engine {

// Where the files of one kind lie: in the user's folder, which comes first, and in the shipped one.
class FilterFolders {
public:
    static FilterFolders Filters();
    static FilterFolders Connections();

    void setUserFolder(const CPath& folder) const;
    // By a name with or without the extension; empty when there is no such file.
    CPath find(std::string_view name) const;
    // Those that can be read, the user's first. They hide shipped ones of the same name. A file that is no
    // filter is left out; one refused unread for its size may be one, and so is listed on request, answering
    // its name and path and, to all else, why it was refused.
    enum class Refused { LeftOut, Listed };
    std::vector<CBasePtr<FilterFile>> loadAll(Refused refused = Refused::LeftOut) const;
    // A copy of the default file.
    CBasePtr<FilterFile> create(std::string_view name) const;

private:
    FilterFolders(Common::CPrefString& userFolder, const char* shippedFolder, const wchar_t* extension,
                  const char* defaultFile);
    std::vector<CPath> folders() const;

    Common::CPrefString& m_userFolder;
    CPath m_shippedFolder;
    std::wstring m_extension;
    CPath m_defaultFile;
};

} // namespace Engine
