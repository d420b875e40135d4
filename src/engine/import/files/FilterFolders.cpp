/*
 * Finds, loads and creates the files of one kind, filters or connections. The order given by
 * folders(), the user's folder before the shipped one, decides which of two files with the same
 * name counts, both in find and in loadAll. A file that fails to load doesn't end a listing, and a
 * missing default file doesn't stop create.
 */
#include "engine/import/files/FilterFolders.h"

#include "engine/core/Guard.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CSystemPath.h"
#include "foundation/files/FileExtensions.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/text/Utf8.h"

#include <set>

namespace Engine {

namespace {

// Makes a failed load a null pointer, so that create can go on to the next place.
CBasePtr<FilterFile> loadIfReadable(const CPath& file)
{
    return GuardOr(CBasePtr<FilterFile>(), [&] { return FilterFile::Load(file); });
}

} // namespace

FilterFolders FilterFolders::Filters()
{
    return {Common::Preferences::strFiltersFolder, "Filters", L"qmf", "QMDefaultFilter.qmf"};
}

FilterFolders FilterFolders::Connections()
{
    return {Common::Preferences::strConnectionsFolder, "Connections", L"qmz", "QMDefaultConnection.qmz"};
}

FilterFolders::FilterFolders(Common::CPrefString& userFolder, const char* shippedFolder,
                             const wchar_t* extension, const char* defaultFile)
    : m_userFolder(userFolder),
      m_shippedFolder(shippedFolder),
      m_extension(extension),
      m_defaultFile(defaultFile)
{
}

void FilterFolders::setUserFolder(const CPath& folder) const
{
    // Setting the same folder again leaves the preference unwritten.
    if (folder.wide() != m_userFolder.value())
        m_userFolder = folder.qstring();
}

CPath FilterFolders::find(std::string_view name) const
{
    // A name with a slash, such as "../x", would lead out of the folders, so it finds nothing.
    if (name.empty() || name.find('/') != name.npos)
        return {};
    const CPath fileName = stringByEnsuringPathExtension(Common::UTF8ToWide(name), m_extension);
    for (const CPath& folder : folders()) {
        // A directory that happens to have the file's name is passed over, and the search goes on
        // in the next folder.
        if (const CPath file = folder / fileName; file.exists() && !file.is_directory())
            return file;
    }
    return {};
}

std::vector<CBasePtr<FilterFile>> FilterFolders::loadAll(Refused refused) const
{
    std::vector<CBasePtr<FilterFile>> filters;
    std::set<std::wstring> names;
    for (const CPath& folder : folders()) {
        for (const CPath& file : CDir(folder)) {
            // The extension is tested first, so that "a.txt" doesn't take the name "a". The name
            // is taken before loading: a user's file that can't be read still hides the shipped
            // one, in line with find.
            if (!HasPathExtension(file, {m_extension}) || !names.insert(file.stem()).second)
                continue;
            CBasePtr<FilterFile> filter;
            if (const Status why = Guard([&] { filter = FilterFile::Load(file); }); why == Status::Ok)
                filters.push_back(std::move(filter));
            else if (why == Status::FileTooLarge && refused == Refused::Listed)
                filters.push_back(FilterFile::Refused(file, why));
        }
    }
    return filters;
}

CBasePtr<FilterFile> FilterFolders::create(std::string_view name) const
{
    // Tries the support folder, then the application's own, and last falls back to an empty
    // filter.
    auto filter = loadIfReadable(ApplicationSupportFolder() / m_defaultFile);
    if (!filter)
        filter = loadIfReadable(CSystemPath(CSystemPath::app_folder) / m_defaultFile);
    if (!filter)
        filter = CreateInstance<FilterFile>();
    // Drops the path of the default file, so that the new filter doesn't pass for it.
    filter->detach(name);
    return filter;
}

std::vector<CPath> FilterFolders::folders() const
{
    std::vector<CPath> folders{m_userFolder.value(),
                               Common::Preferences::GetDefaultContentFilePath(m_shippedFolder)};
    // An unset user folder gives an empty path, which is no place to search.
    std::erase(folders, CPath());
    return folders;
}

} // namespace Engine
