/*
 * Keeps a table of the styles in the user's and the built-in folder, with a cache file behind it
 * so that a new run needn't open each style. LoadStyles fills the table from that file, then scan
 * lists the folders, takes over the entries that currentEntry still accepts and reads the other
 * files. An entry from the cache file holds just the category until GetStyleInfoWithPath reads the
 * rest. All of them share m_entries, so a pointer from currentEntry must not be kept across a call
 * of LoadStyles.
 */
#include "bibstyle/CStyleCache.h"

#include "bibstyle/ContentCacheFile.h"
#include "bibstyle/StyleFile.h"
#include "foundation/files/CDir.h"
#include "foundation/text/Utf8.h"

namespace Orvane {
namespace {

using namespace StyleUtils;

ContentCacheFile cacheFile()
{
    return {L"style cache.7", BuiltInStylesFolder()};
}

std::optional<BibStyleInfoRecEx> readEntry(const CPath& path)
{
    BibStyleInfoRecEx entry{.path = path, .complete = true};
    // Taken before the reading, so that a change made meanwhile leaves the older time in the
    // entry, where currentEntry can notice it.
    const auto time = GetFileTime(path);
    if (!time || !ReadStyleInfo(path, entry.info))
        return std::nullopt;
    entry.modificationTime = *time;
    return entry;
}

} // namespace

CStyleCache& CStyleCache::GetInstance()
{
    static CStyleCache cache;
    return cache;
}

const CStyleCache::Entries& CStyleCache::LoadStyles(const CPath& userFolder)
{
    const CPath builtIn = BuiltInStylesFolder();
    if (!m_builtIn || m_builtIn->path != builtIn) {
        m_entries.clear();
        // CheckRec adds to the table while the file is being read, so a file that proves stale
        // halfway leaves entries that must go.
        if (!cacheFile().ReadCacheFile([this](const CContentFileInfo& record) { return CheckRec(record); }))
            m_entries.clear();
        scan(userFolder);
    } else if (m_builtIn->FolderHasChanged(builtIn) || m_user.FolderHasChanged(userFolder)) {
        m_entries.clear();
        scan(userFolder);
    }
    m_builtIn = CContentDirInfo::remember(builtIn);
    m_user = CContentDirInfo::remember(userFolder);
    return m_entries;
}

void CStyleCache::scan(const CPath& userFolder)
{
    if (m_entries.empty()) {
        const ContentCacheFile file = cacheFile();
        file.writeCacheFromTemplate();
        if (!file.doReadCacheFile([this](const CContentFileInfo& record) { return CheckRec(record); }))
            m_entries.clear();
    }
    Entries found;
    bool readAny = false;
    for (const CPath& folder : {userFolder, BuiltInStylesFolder()}) {
        for (const CPath& path : CDir(folder)) {
            const std::wstring name = GetStyleNameFromPath(path);
            if (name.starts_with(L'.') || found.contains(name))
                continue;
            if (const BibStyleInfoRecEx* known = currentEntry(path)) {
                found[name] = *known;
            } else if (auto entry = readEntry(path)) {
                found[name] = std::move(*entry);
                readAny = true;
            }
        }
    }
    // With nothing read, each style found is a copy of a known entry, so an equal count means the
    // same set. Three known and two found means that one is gone, and the file is written again.
    const bool changed = readAny || found.size() != m_entries.size();
    m_entries = std::move(found);
    if (changed)
        writeCacheFile();
}

bool CStyleCache::CheckRec(const CContentFileInfo& record)
{
    const auto time = GetFileTime(record.path);
    if (!time || !CContentFileInfo::IsCurrent(*time, record.time))
        return false;
    m_entries[GetStyleNameFromPath(record.path)] = {
        {.category = Common::UTF8ToWide(record.info)}, record.path, record.time};
    return true;
}

bool CStyleCache::GetStyleInfoWithPath(const CPath& path, BibStyleInfoRec& info, bool readIfMissing)
{
    BibStyleInfoRecEx* known = currentEntry(path);
    if (known && (known->complete || !readIfMissing)) {
        info = known->info;
        return true;
    }
    const auto entry = readIfMissing ? readEntry(path) : std::nullopt;
    if (!entry)
        return false;
    // A style that the table doesn't have is returned but not added, which leaves the table to
    // what scan listed.
    if (known)
        *known = *entry;
    info = entry->info;
    return true;
}

void CStyleCache::writeCacheFile() const
{
    std::vector<CContentFileInfo> records;
    for (const auto& [name, entry] : m_entries)
        records.push_back({entry.path, Common::ToUTF8(entry.info.category), entry.modificationTime});
    cacheFile().WriteCacheFile(records);
}

BibStyleInfoRecEx* CStyleCache::currentEntry(const CPath& path)
{
    // The name alone isn't enough, since both folders can have a style of that name.
    const auto found = m_entries.find(GetStyleNameFromPath(path));
    if (found == m_entries.end() || found->second.path != path)
        return nullptr;
    const auto time = GetFileTime(path);
    return time && CContentFileInfo::IsCurrent(*time, found->second.modificationTime) ? &found->second
                                                                                      : nullptr;
}

} // namespace Orvane
