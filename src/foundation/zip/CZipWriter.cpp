#include "foundation/zip/CZipWriter.h"

#include "foundation/files/CFileReplacement.h"
#include "foundation/text/Utf8.h"
#include "foundation/zip/ZipDevice.h"
#include "foundation/zip/ZipProgress.h"

#include <QBuffer>

#include <minizip/zip.h>
#include <sys/stat.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// Beyond this, an entry's sizes need the 64-bit extensions; deflate may add a little to what it is given.
constexpr std::uintmax_t kLargestWithout64Bits = 0xFFFFFFFFULL - (1ULL << 24);
constexpr std::size_t kBlockSize = 32 * 1024;
constexpr uLong kNamesAreUtf8 = 1 << 11;
constexpr uLong kMadeOnUnix = 3 << 8; // Readers take names from other systems to be in a DOS code page.
constexpr int kUnixModeShift = 16;
constexpr int kYear1980 = 80; // Where zip's dates begin.

zip_fileinfo describe(const fs::path& file, bool isFolder)
{
    struct stat status{};
    const std::time_t modified = ::stat(file.c_str(), &status) == 0 ? status.st_mtime : std::time(nullptr);
    std::tm time{};
    if (!::localtime_r(&modified, &time) || time.tm_year < kYear1980)
        time = {.tm_mday = 1, .tm_year = kYear1980};

    zip_fileinfo info{};
    info.tmz_date.tm_sec = time.tm_sec;
    info.tmz_date.tm_min = time.tm_min;
    info.tmz_date.tm_hour = time.tm_hour;
    info.tmz_date.tm_mday = time.tm_mday;
    info.tmz_date.tm_mon = time.tm_mon;
    info.tmz_date.tm_year = time.tm_year;
    // Not the item's own permissions, but ordinary ones: with none, it would be unpacked unreadable.
    info.external_fa = static_cast<uLong>(isFolder ? S_IFDIR | 0755 : S_IFREG | 0644) << kUnixModeShift;
    return info;
}

} // namespace

// One archive while it is being written.
class CZipWriter::Packer {
public:
    Packer(zlib_filefunc64_def& functions, const CPath& archive, ZipProgress& progress)
        : m_archive(archive), m_progress(progress)
    {
        m_zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &functions);
        if (!m_zip)
            throw ZipError::openingArchive(archive);
    }

    ~Packer()
    {
        if (m_zip)
            zipClose(m_zip, nullptr);
    }

    // False when the user has cancelled.
    bool add(const Entry& entry)
    {
        const bool isFolder = entry.name.ends_with('/');
        const bool stored = isFolder || entry.method == Method::Store;
        const int level = entry.method == Method::DeflateFast ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION;
        const zip_fileinfo info = describe(entry.file, isFolder);
        const bool is64 = entry.size > kLargestWithout64Bits;
        check(zipOpenNewFileInZip4_64(m_zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      stored ? 0 : Z_DEFLATED, level, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                      Z_DEFAULT_STRATEGY, nullptr, 0, kMadeOnUnix,
                                      Common::IsValidUTF8(entry.name) ? kNamesAreUtf8 : 0, is64 ? 1 : 0));
        if (!(isFolder || entry.file.empty() ? write(entry.bytes) : writeFile(entry.file, is64)))
            return false;
        check(zipCloseFileInZip(m_zip));
        return true;
    }

    void finish() { check(zipClose(std::exchange(m_zip, nullptr), nullptr)); }

private:
    void check(int result) const { FailZipError_(result, m_archive); }

    bool write(std::string_view bytes)
    {
        if (bytes.empty())
            return true;
        check(zipWriteInFileInZip(m_zip, bytes.data(), static_cast<unsigned>(bytes.size())));
        return m_progress.advance(bytes.size());
    }

    bool writeFile(const fs::path& path, bool is64)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            throw ZipError::aboutFile("IDS_ERROR_OPENING_FILE", path);
        std::string block(kBlockSize, '\0');
        std::uintmax_t written = 0;
        while (file.read(block.data(), kBlockSize).gcount() > 0) {
            // A file that grew past what its entry can say while it was being written.
            if ((written += file.gcount()) > kLargestWithout64Bits && !is64)
                throw ZipError::aboutFile("IDS_ERROR_READING_FILE", path);
            if (!write(std::string_view(block).substr(0, file.gcount())))
                return false;
        }
        if (file.bad())
            throw ZipError::aboutFile("IDS_ERROR_READING_FILE", path);
        return true;
    }

    const CPath& m_archive;
    ZipProgress& m_progress;
    zipFile m_zip;
};

void CZipWriter::AddFileOrFolder(const CPath& path)
{
    std::vector<fs::path> above;
    addItem(path.native(), path.is_directory() ? "" : path.get_item(CPath::item_name).utf8(), above);
}

void CZipWriter::AddEntry(std::string name, std::string bytes, Method method)
{
    m_totalSize += bytes.size();
    const std::size_t size = bytes.size();
    m_entries.push_back({.name = std::move(name), .bytes = std::move(bytes), .method = method, .size = size});
}

// Links are followed, except back into a folder that is `above`.
void CZipWriter::addItem(const fs::path& item, std::string name, std::vector<fs::path>& above)
{
    std::error_code error;
    std::ranges::replace(name, '\\', '/');
    const fs::file_status status = fs::status(item, error);
    if (fs::is_other(status))
        return;
    if (!fs::is_directory(status)) {
        const std::uintmax_t size = fs::file_size(item, error);
        m_totalSize += error ? 0 : size;
        // One that grows meanwhile fails to be written rather than being written wrong.
        m_entries.push_back({.name = std::move(name), .file = item, .size = error ? 0 : size});
        return;
    }

    const fs::path folder = fs::canonical(item, error);
    if (std::ranges::find(above, folder) != above.end())
        return;
    if (!name.empty())
        m_entries.push_back({.name = name += '/', .file = item});
    std::set<fs::path> children;
    for (fs::directory_iterator child(item, error), last; child != last; child.increment(error))
        children.insert(child->path());
    if (error)
        throw ZipError::aboutFile("IDS_ERROR_READING_FILE", item);
    above.push_back(folder);
    for (const fs::path& child : children)
        addItem(child, name + child.filename().native(), above);
    above.pop_back();
}

bool CZipWriter::Save(const CPath& archive)
{
    CFileReplacement replacement(archive);
    if (!replacement.refusal().empty())
        throw ZipError(Common::ToUTF8(replacement.refusal()));
    if (!replacement.ok())
        throw ZipError::openingArchive(archive);
    try {
        if (!pack(ZipFunctionsFor(replacement), archive))
            return false;
    } catch (const ZipError&) {
        // Minizip has one code for any failure of the file; the file knows why its write failed.
        if (replacement.ok())
            throw;
        throw ZipError::writingArchive(archive, replacement.status());
    }
    if (!replacement.commit())
        throw ZipError::writingArchive(archive, replacement.status());
    return true;
}

std::string CZipWriter::SaveToBytes()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    return pack(ZipFunctionsFor(buffer), {}) ? buffer.data().toStdString() : "";
}

bool CZipWriter::pack(zlib_filefunc64_def functions, const CPath& archive)
{
    ZipProgress progress(m_progress.get(), "IDS_BEGIN_PROGRESS_SAVING", archive,
                         static_cast<double>(m_totalSize));
    Packer packer(functions, archive, progress);
    if (!std::ranges::all_of(m_entries, [&](const Entry& entry) { return packer.add(entry); }))
        return false;
    packer.finish();
    return true;
}
