/*
 * Turns a style name or path into a file and moves style records between disk and memory. Both
 * kinds of read go through readInto, which limits the size, parses the bytes and turns a damaged
 * archive into a plain false. A lookup by name is a search through the folders followed by a read
 * by path.
 */
#include "bibstyle/StyleFile.h"

#include "bibstyle/StyleArchive.h"
#include "foundation/archive/CTaggedArchive.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/files/FileExtensions.h"
#include "foundation/prefs/Preferences.h"

namespace Orvane::StyleUtils {
namespace {

// Far above any real style; it keeps a stray film in the folder from being read into memory.
constexpr std::int64_t kLargestFile = 32 << 20;

template <class Record>
bool readInto(Record& record, const CPath& path, Record (*load)(std::string))
{
    // The size is checked before any content is read, and a file over the limit fails like an
    // unreadable one.
    auto bytes = CFileUtils::size(path) <= kLargestFile ? CFileUtils::read(path) : std::nullopt;
    if (!bytes)
        return false;
    try {
        // Assigned only once load has returned, so a throw leaves the caller's record untouched.
        // Exceptions of other kinds pass through to the caller.
        record = load(std::move(*bytes));
        return true;
    } catch (const CTaggedArchiveException&) {
        return false;
    }
}

} // namespace

CPath BuiltInStylesFolder()
{
    return Common::Preferences::GetDefaultContentFilePath(L"Styles");
}

CPath UserStylesFolder()
{
    return Common::Preferences::strStylesFolder.value();
}

bool HasValidStyles()
{
    return BuiltInStylesFolder().exists() || UserStylesFolder().exists();
}

std::wstring GetStyleNameFromPath(const CPath& path)
{
    return stringByDeletingPathExtensions(path.copy_unicode_item(CPath::item_name), {kStyleExtension});
}

std::wstring AppendExtension(const CPath& nameOrPath)
{
    // Stripping first keeps "Plain.qms" from becoming "Plain.qms.qms", and also drops any folder
    // in front.
    return GetStyleNameFromPath(nameOrPath) + L'.' + kStyleExtension;
}

std::optional<CPath> ResolveStylePath(const std::wstring& name)
{
    if (name.empty())
        return std::nullopt;
    // The first hit wins. "Plain" is tried as given, then as Plain and Plain.qms in the user's
    // folder, then as the same two in the built-in one.
    std::vector<CPath> candidates{name};
    for (const CPath& folder : {UserStylesFolder(), BuiltInStylesFolder()}) {
        if (!folder.empty())
            candidates.insert(candidates.end(), {folder / name, folder / (name + L'.' + kStyleExtension)});
    }
    for (const CPath& candidate : candidates) {
        // A directory that bears the style's name is passed over and the search goes on.
        if (candidate.exists() && !candidate.is_directory())
            return candidate;
    }
    return std::nullopt;
}

bool GetStyleWithPath(const CPath& path, BibStyleRec& style)
{
    return readInto(style, path, LoadStyle);
}

bool GetStyleWithName(const std::wstring& name, BibStyleRec& style)
{
    const auto path = ResolveStylePath(name);
    return path && GetStyleWithPath(*path, style);
}

bool ReadStyleInfo(const CPath& path, BibStyleInfoRec& info)
{
    return readInto(info, path, LoadStyleInfo);
}

OVServices::Status SaveStyle(const CPath& path, const BibStyleRec& style)
{
    OVServices::Status why = OVServices::Status::Ok;
    return CFileUtils::write(path, StoreStyle(style), &why) ? OVServices::Status::Ok : why;
}

} // namespace Orvane::StyleUtils
