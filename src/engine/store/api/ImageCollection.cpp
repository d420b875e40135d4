/*
 * Adds, releases and locates the figure files of a library. The figures that AddFigure makes or
 * replaces are noted in m_doubts, and RemoveFigures ends that round by releasing the keys it is
 * given and dropping the notes.
 */
#include "engine/store/api/ImageCollection.h"

#include "engine/core/Guard.h"
#include "engine/store/files/FileUse.h"

namespace Engine {

Status ImageCollection::AddFigure(std::string_view path, std::string& key)
{
    return Guard([&] {
        m_library->requireChangeable();
        const CPath file{std::string(path)};
        // On entry `key` names the figure being replaced, so it is taken down before the new one
        // overwrites it.
        const FileLink replaced{Field::Figure, key};
        key = m_library->dataFolder()
                  .addCopy(Field::Figure, file, file.get_item(CPath::item_name).utf8(),
                           [&](const FileLink& added) {
                               if (!replaced.storedName().empty())
                                   note(replaced);
                               note(added);
                           })
                  .text;
    });
}

Status ImageCollection::RemoveFigures(std::span<const std::string> keys, std::string_view kept)
{
    const Status status = Guard([&] {
        m_library->requireChangeable();
        for (const std::string& key : keys) {
            if (key != kept)
                (void)Guard([&] { ReleaseFile(*m_library, {Field::Figure, key}); });
        }
    });
    m_doubts.reset();
    return status;
}

Status ImageCollection::GetFigurePath(std::string_view key, std::string& path) const
{
    return Guard([&] {
        const CPath file = m_library->dataFolder().fileOf({Field::Figure, std::string(key)});
        Require(!file.empty(), Status::NotFound);
        path = file.utf8();
    });
}

void ImageCollection::note(const FileLink& figure)
{
    if (!m_doubts)
        m_doubts.emplace(*m_library);
    m_doubts->note(figure);
}

} // namespace Engine
