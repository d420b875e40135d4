#pragma once

#include "foundation/zip/ZipError.h"
#include "services/IProgress.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QIODevice;
class ZipProgress;

// Reads a zip archive, entry by entry or into a folder. Damaged data and files that can't be opened or
// written are thrown as ZipError.
class CZipReader {
public:
    // What ReadEntry takes into memory at most; a small archive can hold an enormous entry.
    static constexpr std::uint64_t kLargestEntryInMemory = 1 << 30;

    explicit CZipReader(CBasePtr<OVServices::IProgress> progress = nullptr);
    ~CZipReader();

    // False when it is no zip archive, or an entry claims more than deflate can make of its data.
    bool Open(const CPath& archive);
    bool OpenBytes(std::string_view bytes);
    void Close();

    // In the archive's order, as UTF-8. A folder's name ends in a slash.
    std::vector<std::string> EntryNames() const;
    // What the entries say they hold; none can write more.
    std::uint64_t ExpandedSize() const;
    // The first entry that says it holds more than `floor` bytes and more than `ratio` times what it takes in
    // the archive, which only made-up data compresses to; none when there is none.
    std::optional<std::string> EntryExpandingBeyond(std::uint64_t ratio, std::uint64_t floor) const;
    // None when there is no such entry.
    std::optional<std::string> ReadEntry(std::string_view name);

    // Whether no name would lead out of the folder that it is unzipped to.
    bool StaysInsideDestination() const;
    enum class Placement {
        Replacing, // Overwrites files that are there, each only once it is whole.
        // Into a new folder of the caller's alone, such as a staging folder, which nobody looks into before
        // it is whole: each file is written under its own name at once.
        Fresh,
    };
    enum class Flush {
        OnReturn,
        // For what a power loss may take without harm, since it replaces nothing and can be unpacked again,
        // as a first install: the files reach the disk when the system writes them, since sending them to it,
        // or waiting for it, costs several times the rest of the unpacking.
        None,
    };
    // Returns when all is on the disk, unless told Flush::None. Symbolic links made on Unix are made again.
    // False when the user has cancelled, or, before anything is written, when a name would lead out of the
    // destination or an entry would be written through a link; also when a link leads out or nowhere, which
    // is then taken away.
    [[nodiscard]] bool Unzip(const CPath& destination, Placement placement = Placement::Replacing,
                             Flush flush = Flush::OnReturn);
    // Whether the last Unzip that returned false did so because the user cancelled: else it refused the
    // archive.
    bool WasCancelled() const { return m_cancelled; }

private:
    struct Entry;
    struct File;
    class Tally;

    bool open(std::unique_ptr<QIODevice> device);
    std::optional<std::string> bytesAt(std::uint64_t offset, std::uint64_t count) const;
    bool readAt(std::uint64_t offset, char* bytes, std::size_t count) const;
    bool listEntries();
    static bool readExtended(std::string_view extra, Entry& entry);
    [[noreturn]] void failDamaged() const;
    bool read(const Entry& entry, const std::function<bool(std::string_view)>& take) const;
    bool layOut(const CPath& destination, std::vector<std::string>& links, std::vector<File>& files) const;
    bool extractAll(const std::vector<File>& files, Placement placement, Flush flush,
                    ZipProgress& progress) const;
    bool extract(const Entry& entry, const CPath& target, Placement placement, Flush flush,
                 Tally& tally) const;
    void makeLink(const Entry& entry, const CPath& target) const;
    static bool linksStayInside(const CPath& destination, const std::vector<std::string>& links);
    bool writeBeside(const Entry& entry, const CPath& target, Tally& tally) const;
    bool writeInPlace(const Entry& entry, const CPath& target, Flush flush, Tally& tally) const;
    std::vector<std::filesystem::path> foldersWithNames(const CPath& destination) const;

    CBasePtr<OVServices::IProgress> m_progress;
    CPath m_archive;
    std::unique_ptr<QIODevice> m_device;
    std::uint64_t m_size = 0;
    std::vector<Entry> m_entries;
    std::unordered_map<std::string_view, std::size_t> m_named; // The first entry of each name, once asked.
    bool m_cancelled = false;
};
