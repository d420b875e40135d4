#pragma once

#include "foundation/zip/ZipError.h"
#include "services/IProgress.h"

#include <minizip/ioapi.h>

#include <vector>

class QIODevice;

// Makes a zip archive of files, folders and bytes. Queue what it shall hold, in order, then save it.
class CZipWriter {
public:
    enum class Method { Deflate, DeflateFast, Store };

    explicit CZipWriter(CBasePtr<OVServices::IProgress> progress = nullptr) : m_progress(std::move(progress))
    {
    }

    // A file goes in under its name; of a folder, what it holds (one that can't be listed throws). Files of
    // 4 GiB and more, and archives past that, take zip's 64-bit extensions.
    void AddFileOrFolder(const CPath& path);
    void AddEntry(std::string name, std::string bytes, Method method = Method::Deflate);

    // False when the user has cancelled; failures are thrown as ZipError. Either leaves the path as it was.
    [[nodiscard]] bool Save(const CPath& archive);
    // The archive's bytes; empty when the user has cancelled.
    std::string SaveToBytes();

private:
    struct Entry {
        std::string name;           // A folder's ends in a slash.
        std::filesystem::path file; // Empty for given bytes.
        std::string bytes;
        Method method = Method::Deflate;
        std::uintmax_t size = 0;
    };
    class Packer;

    void addItem(const std::filesystem::path& item, std::string name,
                 std::vector<std::filesystem::path>& above);
    bool pack(zlib_filefunc64_def functions, const CPath& archive);

    CBasePtr<OVServices::IProgress> m_progress;
    std::vector<Entry> m_entries;
    std::uintmax_t m_totalSize = 0;
};
