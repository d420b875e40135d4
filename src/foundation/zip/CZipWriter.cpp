#include "foundation/zip/CZipWriter.h"

#include "foundation/files/CFileReplacement.h"
#include "foundation/files/CRC32.h"
#include "foundation/text/Utf8.h"
#include "foundation/zip/ZipDevice.h"
#include "foundation/zip/ZipProgress.h"

#include <QBuffer>

#include <minizip/zip.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Beyond this, an entry's sizes need the 64-bit extensions; deflate may add a little to what it is given.
constexpr std::uintmax_t kLargestWithout64Bits = 0xFFFFFFFFULL - (1ULL << 24);
constexpr std::size_t kBlockSize = 32 * 1024;
constexpr uLong kNamesAreUtf8 = 1 << 11;
constexpr uLong kMadeOnUnix = 3 << 8; // Readers take names from other systems to be in a DOS code page.
constexpr int kUnixModeShift = 16;
constexpr int kYear1980 = 80; // Where zip's dates begin.
// The end of the central directory counts its entries in 16 bits; from this many on, the count is in the
// 64-bit record.
constexpr std::uint64_t kMostEntriesWithout64Bits = 0xFFFF;
constexpr std::uint32_t kEnd = 0x06054b50, kEnd64 = 0x06064b50, kEnd64Locator = 0x07064b50;
constexpr std::uint64_t kEndSize = 22,
                        kEnd64RecordSize = 44; // The record's size leaves out its first 12 bytes.
constexpr std::uint16_t kVersion45 = 45;       // What reads the 64-bit extensions.
// Given bytes of at least two such pieces are deflated a piece on each of several threads at once: a large
// part of a document, whose deflate would otherwise be much of the time that saving it takes.
constexpr std::size_t kShortestPiece = 1 << 20;
constexpr std::size_t kMostPieces = 4;

// Little-endian, as zip's numbers are.
void append(std::string& bytes, std::uint64_t value, int size)
{
    for (int byte = 0; byte < size; ++byte)
        bytes += static_cast<char>(value >> (8 * byte));
}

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

// Raw deflate of `bytes`, ended as the stream's last piece or, with a full flush, as one that another
// follows: such pieces, each deflated on its own, make one stream when they are put one after another. Empty
// if zlib fails.
std::string deflatePiece(std::string_view bytes, int level, bool last)
{
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // Beside what the stream's end takes, a full flush adds an empty block.
    std::string deflated(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(deflated.data());
    stream.avail_out = static_cast<uInt>(deflated.size());
    const int result = deflate(&stream, last ? Z_FINISH : Z_FULL_FLUSH);
    const bool done =
        last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0 && stream.avail_out > 0;
    deflated.resize(done ? stream.total_out : 0);
    deflateEnd(&stream);
    return deflated;
}

// The bytes as one raw deflate stream, made of `pieces` pieces deflated at once; empty if zlib fails.
std::string deflateInPieces(std::string_view bytes, int level, std::size_t pieces)
{
    std::vector<std::string> deflated(pieces);
    {
        std::vector<std::jthread> threads;
        const std::size_t each = bytes.size() / pieces;
        for (std::size_t i = 0; i < pieces; ++i) {
            const bool last = i + 1 == pieces;
            const std::string_view piece = bytes.substr(i * each, last ? std::string_view::npos : each);
            threads.emplace_back(
                [&out = deflated[i], piece, level, last] { out = deflatePiece(piece, level, last); });
        }
    }
    std::size_t size = 0;
    for (const std::string& piece : deflated)
        size += piece.size();
    std::string stream;
    stream.reserve(size);
    for (const std::string& piece : deflated) {
        if (piece.empty())
            return {};
        stream += piece;
    }
    return stream;
}

} // namespace

// One archive while it is being written.
class CZipWriter::Packer {
public:
    Packer(zlib_filefunc64_def& functions, const CPath& archive, ZipProgress& progress)
        : m_functions(functions), m_archive(archive), m_progress(progress)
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
        const std::size_t pieces = stored || !entry.file.empty() || is64
                                       ? 1
                                       : std::min(entry.bytes.size() / kShortestPiece, kMostPieces);
        // Where zlib fails in pieces, it is asked again for one stream.
        const std::string deflated = pieces > 1 ? deflateInPieces(entry.bytes, level, pieces) : std::string();
        const bool raw = !deflated.empty();
        check(zipOpenNewFileInZip4_64(m_zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      stored ? 0 : Z_DEFLATED, level, raw ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                      Z_DEFAULT_STRATEGY, nullptr, 0, kMadeOnUnix,
                                      Common::IsValidUTF8(entry.name) ? kNamesAreUtf8 : 0, is64 ? 1 : 0));
        if (raw) {
            check(zipWriteInFileInZip(m_zip, deflated.data(), static_cast<unsigned>(deflated.size())));
            if (!m_progress.advance(entry.bytes.size()))
                return false;
            check(zipCloseFileInZipRaw64(m_zip, entry.bytes.size(), CRC32(0, entry.bytes)));
        } else {
            if (!(isFolder || entry.file.empty() ? write(entry.bytes) : writeFile(entry.file, is64)))
                return false;
            check(zipCloseFileInZip(m_zip));
        }
        ++m_count;
        return true;
    }

    void finish()
    {
        const std::uint64_t directory = tell();
        check(zipClose(std::exchange(m_zip, nullptr), nullptr));
        // Minizip marks a count that its 16 bits can't hold as being in the 64-bit record, but writes that
        // record only for an archive past 4 GiB, and readers that go by the count then find the archive
        // damaged.
        if (m_count >= kMostEntriesWithout64Bits && directory < 0xFFFFFFFF)
            writeEnd64(directory, tell() - kEndSize - directory);
    }

private:
    void check(int result) const { FailZipError_(result, m_archive); }

    std::uint64_t tell() const { return m_functions.ztell64_file(m_functions.opaque, m_functions.opaque); }

    // In place of the end that minizip wrote: the 64-bit record, where it is, and the end again.
    void writeEnd64(std::uint64_t directory, std::uint64_t directorySize)
    {
        const std::uint64_t at = directory + directorySize;
        std::string bytes;
        append(bytes, kEnd64, 4);
        append(bytes, kEnd64RecordSize, 8);
        append(bytes, kMadeOnUnix | kVersion45, 2);
        append(bytes, kVersion45, 2);
        append(bytes, 0, 8); // This disk, and the one where the directory begins.
        append(bytes, m_count, 8);
        append(bytes, m_count, 8);
        append(bytes, directorySize, 8);
        append(bytes, directory, 8);
        append(bytes, kEnd64Locator, 4);
        append(bytes, 0, 4);
        append(bytes, at, 8);
        append(bytes, 1, 4); // Disks.
        append(bytes, kEnd, 4);
        append(bytes, 0, 4);
        append(bytes, kMostEntriesWithout64Bits, 2);
        append(bytes, kMostEntriesWithout64Bits, 2);
        append(bytes, directorySize, 4);
        append(bytes, directory, 4);
        append(bytes, 0, 2); // No comment.
        if (m_functions.zseek64_file(m_functions.opaque, m_functions.opaque, at, ZLIB_FILEFUNC_SEEK_SET) !=
                0 ||
            m_functions.zwrite_file(m_functions.opaque, m_functions.opaque, bytes.data(), bytes.size()) !=
                bytes.size())
            check(ZIP_ERRNO);
    }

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

    const zlib_filefunc64_def& m_functions;
    const CPath& m_archive;
    ZipProgress& m_progress;
    zipFile m_zip;
    std::uint64_t m_count = 0;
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

// Links are followed, except back into a folder that is `above`. A backslash in a name is a character of it,
// as the reader takes it, and no folder's end.
void CZipWriter::addItem(const fs::path& item, std::string name, std::vector<fs::path>& above)
{
    std::error_code error;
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
