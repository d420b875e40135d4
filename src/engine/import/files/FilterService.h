/*
 * Carries the interface's calls over to FilterFolders and FilterFile, and turns what they throw
 * into a Status or, in Create, a null filter. Filters and connections share these operations and
 * differ by the folders passed to the constructor.
 */
#pragma once

#include "engine/core/Guard.h"
#include "engine/import/files/FilterFolders.h"
#include "foundation/files/CDir.h"
#include "services/IFilterService.h"

namespace Engine {

// The operations of IFilterService, for that interface or for one that extends it.
template <class Interface>
class FilterService : public CBaseObject<Interface> {
public:
    using IFilter = Quillmark::IFilter;

    explicit FilterService(FilterFolders folders) : m_folders(std::move(folders)) {}

    CBasePtr<IFilter> Create(std::string_view name) override
    {
        return GuardOr(CBasePtr<IFilter>(), [&] { return m_folders.create(name); });
    }

    Status Open(std::string_view path, CBasePtr<IFilter>& filter) override
    {
        return Guard([&] { filter = FilterFile::Load(std::string(path)); });
    }

    Status Save(IFilter& filter, std::string_view path) override
    {
        return Guard([&] {
            const CPath file{std::string(path)};
            // The folder is made first, since the file can't be written into one that doesn't
            // exist.
            CDir::create(file.get_item(CPath::item_parent));
            static_cast<FilterFile&>(filter).save(file);
        });
    }

    Status SetFolder(std::string_view path) override
    {
        return Guard([&] { m_folders.setUserFolder(std::string(path)); });
    }

    Status GetCatalogue(std::vector<CBasePtr<IFilter>>& items) override
    {
        return Guard([&] {
            const auto files = m_folders.loadAll(FilterFolders::Refused::Listed);
            // Filled only after all files are loaded, so a failure before leaves the caller's list
            // as it was. Items refused for their size answer just their name and path.
            items.assign(files.begin(), files.end());
        });
    }

    Status GetPathForName(std::string_view name, std::string& path) override
    {
        return Guard([&] {
            path = m_folders.find(name).utf8();
            // An empty path is how find reports that there is no such file.
            return path.empty() ? Status::NotFound : Status::Ok;
        });
    }

private:
    FilterFolders m_folders;
};

} // namespace Engine
