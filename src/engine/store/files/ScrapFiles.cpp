#include "engine/store/files/ScrapFiles.h"

#include "engine/core/Guard.h"
#include "engine/store/files/DataFolder.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/identity/Uuid.h"
#include "platform/Folders.h"

namespace Engine {

namespace {

CPath allScraps()
{
    return CPath(Platform::Folders::cache()) / "Clipboard";
}

} // namespace

ScrapFiles::ScrapFiles() : m_id(NewUuidText()) {}

ScrapFiles::ScrapFiles(std::string_view id)
{
    const auto uuid = cpprocess_uuid_from_string(id);
    Require(uuid.has_value(), Status::ConversionError);
    // The id becomes a folder's name, so the parsed UUID is written out anew rather than the given
    // text used.
    m_id = cpprocess_uuid_to_string(*uuid);
}

ScrapFiles::~ScrapFiles()
{
    if (m_uncommitted > 0)
        CDir::remove(folder());
}

CPath ScrapFiles::folder() const
{
    return allScraps() / m_id;
}

// Each has a folder of its own, and so keeps its name.
std::uint32_t ScrapFiles::keep(const CPath& file)
{
    // Counted before the copy, so that the destructor also clears up after a file that failed.
    const CPath place = folder() / std::to_string(++m_uncommitted);
    RequireWritten(CDir::create(place) && LinkOrCopy(file, place / file.get_item(CPath::item_name)));
    return m_uncommitted;
}

void ScrapFiles::commit()
{
    if (std::exchange(m_uncommitted, 0) == 0)
        return;
    std::multimap<std::optional<FileTime>, CPath, std::greater<>> newestFirst;
    for (const CPath& scrap : CDir(allScraps())) {
        if (scrap != folder())
            newestFirst.emplace(GetFileTime(scrap), scrap);
    }
    // The first is the newest of the others and stays: with A, B and C before this scrap, C is
    // kept and B and A go.
    for (bool isLast = true; const auto& [time, scrap] : newestFirst) {
        if (!std::exchange(isLast, false))
            CDir::remove(scrap);
    }
}

CPath ScrapFiles::find(std::uint32_t number) const
{
    const CDir place(folder() / std::to_string(number));
    Require(place.begin() != place.end(), Status::SourcePdfMissing);
    return *place.begin();
}

} // namespace Engine
