#include "engine/store/api/ImageCollection.h"

#include "engine/core/Guard.h"
#include "engine/store/files/FileUse.h"

namespace Engine {

Status ImageCollection::AddFigure(std::string_view path, std::string& key)
{
    return Guard([&] {
        m_library->requireChangeable();
        const CPath file{std::string(path)};
        key =
            m_library->dataFolder().addCopy(Field::Figure, file, file.get_item(CPath::item_name).utf8()).text;
    });
}

Status ImageCollection::RemoveFigure(std::string_view key)
{
    return Guard([&] {
        m_library->requireChangeable();
        ReleaseFile(*m_library, {Field::Figure, std::string(key)});
    });
}

Status ImageCollection::GetFigurePath(std::string_view key, std::string& path) const
{
    return Guard([&] {
        const CPath file = m_library->dataFolder().fileOf({Field::Figure, std::string(key)});
        Require(!file.empty(), Status::NotFound);
        path = file.utf8();
    });
}

} // namespace Engine
