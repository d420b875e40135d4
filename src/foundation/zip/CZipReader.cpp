#include "foundation/zip/CZipReader.h"

#include "foundation/files/CDir.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/CStringConverter.h"
#include "foundation/zip/ZipProgress.h"

#include <QBuffer>

#include <set>

#include <sys/stat.h>

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBlockSize = 32 * 1024;
constexpr unsigned kDosCodePage = 437;
// Deflate makes at most this many bytes of each byte, and storing one.
constexpr std::uint64_t kMostExpansion = 1032;
constexpr std::uint64_t kSmallestEntry = 64;

// The records of the format, by their signatures and their fixed sizes.
constexpr std::uint32_t kLocalHeader = 0x04034b50, kCentralHeader = 0x02014b50, kEnd64 = 0x06064b50,
                        kEnd64Locator = 0x07064b50;
constexpr std::size_t kLocalHeaderSize = 30, kCentralHeaderSize = 46, kEndSize = 22, kEnd64Size = 56,
                      kEnd64LocatorSize = 20, kLongestComment = 0xFFFF;
constexpr std::uint16_t kExtended64 = 0x0001;
constexpr std::uint16_t kEncrypted = 1 << 0;
constexpr std::uint16_t kStored = 0, kDeflated = 8;
constexpr std::uint32_t kNo32 = 0xFFFFFFFF;
constexpr std::uint16_t kNo16 = 0xFFFF;
// The system that made an entry, in the high byte of its version, and where Unix puts its mode.
constexpr int kMadeOnUnix = 3, kUnixModeShift = 16;
constexpr std::uint64_t kLongestLink = 4096;

// Reads little-endian numbers from bytes whose length has been checked.
class Fields {
public:
    explicit Fields(std::string_view bytes) : m_bytes(bytes) {}

    bool has(std::size_t count) const { return m_at + count <= m_bytes.size(); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(take(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(take(4)); }
    std::uint64_t u64() { return take(8); }
    std::string_view text(std::size_t count)
    {
        const std::string_view text = m_bytes.substr(m_at, count);
        m_at += count;
        return text;
    }
    void skip(std::size_t count) { m_at += count; }

private:
    std::uint64_t take(int count)
    {
        std::uint64_t value = 0;
        for (int byte = 0; byte < count; ++byte)
            value |= std::uint64_t(static_cast<unsigned char>(m_bytes[m_at + byte])) << (8 * byte);
        m_at += count;
        return value;
    }

    std::string_view m_bytes;
    std::size_t m_at = 0;
};

std::string nameInUtf8(std::string stored)
{
    if (Common::IsValidUTF8(stored))
        return stored;
    return Common::ToUTF8(CStringConverter(Orvane::CP::enc_code_page, kDosCodePage).decode_lossy(stored));
}

bool climbsOut(const std::string& name)
{
    return ('/' + name + '/').find("/../") != std::string::npos;
}

// Zip keeps local time in the form of DOS.
FileTime timeOf(std::uint16_t date, std::uint16_t time)
{
    const QDateTime local(QDate(1980 + (date >> 9), (date >> 5) & 0xF, date & 0x1F),
                          QTime(time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2));
    return local.isValid() ? FileTime::clock::from_time_t(local.toSecsSinceEpoch()) : FileTime::clock::now();
}

void createFolder(const CPath& folder)
{
    if (!CDir::create(folder))
        throw ZipError(Common::LocalString("IDS_ZIP_CREATE_DIR_ERR") + folder.utf8() + "\".");
}

// Undoes deflate, or passes stored bytes on.
class Expander {
public:
    explicit Expander(bool inflates) : m_inflates(inflates)
    {
        if (m_inflates && inflateInit2(&m_stream, -MAX_WBITS) != Z_OK)
            throw std::bad_alloc();
    }
    ~Expander()
    {
        if (m_inflates)
            inflateEnd(&m_stream);
    }
    Expander(const Expander&) = delete;
    Expander& operator=(const Expander&) = delete;

    // Gives each block that the compressed bytes make; false when the data are damaged or `take` said so.
    template <typename Take>
    bool feed(std::string_view compressed, Take&& take)
    {
        if (!m_inflates)
            return take(compressed);
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
        m_stream.avail_in = static_cast<uInt>(compressed.size());
        while (m_stream.avail_in > 0 && !m_ended) {
            m_stream.next_out = reinterpret_cast<Bytef*>(m_block.data());
            m_stream.avail_out = static_cast<uInt>(m_block.size());
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END)
                return false;
            m_ended = result == Z_STREAM_END;
            if (!take(std::string_view(m_block).substr(0, m_block.size() - m_stream.avail_out)))
                return false;
        }
        return true;
    }
    bool isWhole() const { return !m_inflates || m_ended; }

private:
    bool m_inflates;
    bool m_ended = false;
    z_stream m_stream{};
    std::string m_block = std::string(kBlockSize, '\0');
};

} // namespace

struct CZipReader::Entry {
    std::string name;
    std::uint64_t size;
    std::uint64_t compressedSize;
    std::uint64_t localHeader; // Its offset in the device.
    std::uint32_t crc;
    std::uint16_t method;
    std::uint16_t flags;
    std::uint16_t date, time;
    bool executable; // A program, as an archive made on Unix tells.
    bool link;       // A symbolic link made on Unix, whose target the entry holds.
};

CZipReader::CZipReader(CBasePtr<OVServices::IProgress> progress) : m_progress(std::move(progress)) {}

CZipReader::~CZipReader()
{
    Close();
}

bool CZipReader::Open(const CPath& archive)
{
    Close();
    auto file = std::make_unique<QFile>(archive.qstring());
    if (!file->open(QIODevice::ReadOnly))
        throw ZipError::openingArchive(archive);
    m_archive = archive;
    return open(std::move(file));
}

bool CZipReader::OpenBytes(std::string_view bytes)
{
    Close();
    auto buffer = std::make_unique<QBuffer>();
    buffer->buffer() = QByteArrayView(bytes).toByteArray();
    buffer->open(QIODevice::ReadOnly);
    return open(std::move(buffer));
}

void CZipReader::Close()
{
    m_device.reset();
    m_entries.clear();
    m_archive = {};
}

bool CZipReader::open(std::unique_ptr<QIODevice> device)
{
    m_device = std::move(device);
    if (listEntries())
        return true;
    Close();
    return false;
}

std::optional<std::string> CZipReader::bytesAt(std::uint64_t offset, std::uint64_t count) const
{
    const auto size = static_cast<std::uint64_t>(m_device->size());
    if (offset > size || count > size - offset || !m_device->seek(static_cast<qint64>(offset)))
        return std::nullopt;
    std::string bytes(count, '\0');
    if (m_device->read(bytes.data(), static_cast<qint64>(count)) != static_cast<qint64>(count))
        return std::nullopt;
    return bytes;
}

// The end record, and the one of the 64-bit extensions where it says so, tell where the directory lies.
bool CZipReader::listEntries()
{
    const auto size = static_cast<std::uint64_t>(m_device->size());
    const std::uint64_t tailSize = std::min<std::uint64_t>(size, kEndSize + kLongestComment);
    const auto tail = bytesAt(size - tailSize, tailSize);
    if (!tail || tailSize < kEndSize)
        return false;
    // The last signature whose comment ends with the file.
    std::size_t end = tail->size() - kEndSize;
    while ((end = tail->rfind("PK\5\6", end)) != std::string::npos &&
           end + kEndSize + Fields(std::string_view(*tail).substr(end + 20)).u16() > tail->size()) {
        if (end-- == 0)
            return false;
    }
    if (end == std::string::npos)
        return false;
    const std::uint64_t endOffset = size - tailSize + end;
    Fields record(std::string_view(*tail).substr(end + 4));
    record.skip(6);
    std::uint64_t count = record.u16();
    std::uint64_t directorySize = record.u32();
    std::uint64_t directoryOffset = record.u32();
    std::uint64_t directoryEnd = endOffset;

    if (count == kNo16 || directorySize == kNo32 || directoryOffset == kNo32) {
        const auto locator = endOffset >= kEnd64LocatorSize
                                 ? bytesAt(endOffset - kEnd64LocatorSize, kEnd64LocatorSize)
                                 : std::nullopt;
        if (locator && Fields(*locator).u32() == kEnd64Locator) {
            Fields where(std::string_view(*locator).substr(8));
            const std::uint64_t end64Offset = where.u64();
            const auto end64 = bytesAt(end64Offset, kEnd64Size);
            if (!end64 || Fields(*end64).u32() != kEnd64)
                return false;
            Fields fields(std::string_view(*end64).substr(32));
            count = fields.u64();
            directorySize = fields.u64();
            directoryOffset = fields.u64();
            directoryEnd = end64Offset;
        }
    }
    // What comes before the archive, as in a program that unpacks itself, moves every offset.
    if (directoryEnd < directorySize || directoryEnd - directorySize < directoryOffset)
        return false;
    const std::uint64_t before = directoryEnd - directorySize - directoryOffset;
    const auto directory = bytesAt(before + directoryOffset, directorySize);
    if (!directory)
        return false;

    Fields fields(*directory);
    while (fields.has(kCentralHeaderSize) && fields.u32() == kCentralHeader) {
        Entry entry{};
        const std::uint16_t madeBy = fields.u16();
        fields.skip(2);
        entry.flags = fields.u16();
        entry.method = fields.u16();
        entry.time = fields.u16();
        entry.date = fields.u16();
        entry.crc = fields.u32();
        entry.compressedSize = fields.u32();
        entry.size = fields.u32();
        const std::uint16_t nameSize = fields.u16(), extraSize = fields.u16(), commentSize = fields.u16();
        fields.skip(4);
        const std::uint32_t attributes = fields.u32();
        const std::uint32_t mode = madeBy >> 8 == kMadeOnUnix ? attributes >> kUnixModeShift : 0;
        entry.executable = (mode & 0111) != 0;
        entry.link = (mode & S_IFMT) == S_IFLNK;
        entry.localHeader = fields.u32();
        if (!fields.has(std::size_t(nameSize) + extraSize + commentSize))
            return false;
        entry.name = nameInUtf8(std::string(fields.text(nameSize)));
        if (!readExtended(fields.text(extraSize), entry))
            return false;
        fields.skip(commentSize);
        entry.localHeader += before;
        if (entry.size > entry.compressedSize * kMostExpansion + kSmallestEntry)
            return false;
        m_entries.push_back(std::move(entry));
    }
    // Where the count is as high as its field can go, the directory may hold more.
    return m_entries.size() == count || (count == kNo16 && m_entries.size() > count);
}

// The 64-bit sizes and offset, each only where its short field is full.
bool CZipReader::readExtended(std::string_view extra, Entry& entry)
{
    Fields fields(extra);
    while (fields.has(4)) {
        const std::uint16_t id = fields.u16(), length = fields.u16();
        if (!fields.has(length))
            return false;
        Fields block(fields.text(length));
        if (id != kExtended64)
            continue;
        for (std::uint64_t* value : {&entry.size, &entry.compressedSize, &entry.localHeader}) {
            if (*value != kNo32)
                continue;
            if (!block.has(8))
                return false;
            *value = block.u64();
        }
    }
    return true;
}

std::vector<std::string> CZipReader::EntryNames() const
{
    std::vector<std::string> names;
    for (const Entry& entry : m_entries)
        names.push_back(entry.name);
    return names;
}

std::uint64_t CZipReader::ExpandedSize() const
{
    std::uint64_t total = 0;
    for (const Entry& entry : m_entries)
        total += entry.size;
    return total;
}

std::optional<std::string> CZipReader::ReadEntry(std::string_view name)
{
    const auto entry = std::ranges::find(m_entries, name, &Entry::name);
    if (entry == m_entries.end())
        return std::nullopt;
    if (entry->size > kLargestEntryInMemory)
        throw ZipError(Common::LocalString("IDS_ZIP_PARAM_ERROR") + "\r(" + m_archive.utf8() + ')');
    std::string bytes;
    read(*entry, [&](std::string_view block) {
        bytes += block;
        return true;
    });
    return bytes;
}

void CZipReader::failDamaged() const
{
    throw ZipError(Common::LocalString("IDS_ZIP_BAD_ZIPFILE") +
                   (m_archive.empty() ? "" : "\r(" + m_archive.utf8() + ')'));
}

bool CZipReader::read(const Entry& entry, const std::function<bool(std::string_view)>& take)
{
    const auto header = bytesAt(entry.localHeader, kLocalHeaderSize);
    if (!header || Fields(*header).u32() != kLocalHeader || (entry.flags & kEncrypted) ||
        (entry.method != kStored && entry.method != kDeflated))
        failDamaged();
    Fields sizes(std::string_view(*header).substr(26));
    std::uint64_t at = entry.localHeader + kLocalHeaderSize + sizes.u16();
    at += sizes.u16();

    Expander expander(entry.method == kDeflated);
    std::uint64_t total = 0;
    std::uint32_t crc = crc32(0, nullptr, 0);
    bool cancelled = false;
    const auto give = [&](std::string_view block) {
        // An entry may not write more than it declared, which was weighed before anything was written.
        if ((total += block.size()) > entry.size)
            return false;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(block.size()));
        cancelled = !take(block);
        return !cancelled;
    };
    for (std::uint64_t left = entry.compressedSize; left > 0;) {
        const std::uint64_t count = std::min<std::uint64_t>(left, kBlockSize);
        const auto compressed = bytesAt(at, count);
        if (!compressed)
            failDamaged();
        if (!expander.feed(*compressed, give)) {
            if (cancelled)
                return false;
            failDamaged();
        }
        at += count, left -= count;
    }
    if (!expander.isWhole() || total != entry.size || crc != entry.crc)
        failDamaged();
    return true;
}

bool CZipReader::StaysInsideDestination() const
{
    return std::ranges::none_of(m_entries, climbsOut, &Entry::name);
}

bool CZipReader::Unzip(const CPath& destination, Placement placement)
{
    if (!m_device || !StaysInsideDestination())
        return false;
    ZipProgress progress(m_progress.get(), "IDS_BEGIN_PROGRESS_EXTRACTING", m_archive,
                         static_cast<double>(ExpandedSize()));
    createFolder(destination);
    // What must be on the disk before anything relies on what was unpacked: each file written, and each
    // folder that received a name.
    std::vector<std::filesystem::path> written;
    std::vector<std::string> links;
    for (const Entry& entry : m_entries) {
        const CPath target = destination / entry.name;
        // Nothing is written through a link, which could lead anywhere.
        if (std::ranges::any_of(links,
                                [&](const std::string& link) { return entry.name.starts_with(link + '/'); }))
            return false;
        if (entry.link) {
            makeLink(entry, target);
            links.push_back(entry.name);
        } else if (entry.name.ends_with('/'))
            createFolder(target);
        else if (!entry.name.empty() && !extract(entry, target, placement, progress, written))
            return false;
    }
    if (!linksStayInside(destination, links))
        return false;
    std::ranges::move(foldersWithNames(destination), std::back_inserter(written));
    if (!Orvane::CP::FlushAllToDisk(written))
        throw ZipError(Common::LocalString("IDS_ZIP_ERROR_NO") + "\r(" + m_archive.utf8() + ')');
    return true;
}

// Every folder that received a name: the destination's own, and each from the destination down.
std::vector<std::filesystem::path> CZipReader::foldersWithNames(const CPath& destination) const
{
    const std::filesystem::path root = destination.native();
    std::set<std::filesystem::path> folders = {root.parent_path(), root};
    for (const Entry& entry : m_entries) {
        for (std::filesystem::path item = root / entry.name;
             (item = item.parent_path()).native().size() > root.native().size();)
            if (!folders.insert(item).second)
                break;
    }
    return {folders.begin(), folders.end()};
}

void CZipReader::makeLink(const Entry& entry, const CPath& target)
{
    std::string leadsTo;
    if (entry.size > kLongestLink ||
        !read(entry, [&](std::string_view block) { return leadsTo.append(block), true; }) || leadsTo.empty())
        failDamaged();
    createFolder(target.get_item(CPath::item_parent));
    std::error_code error;
    std::filesystem::remove(target.native(), error);
    std::filesystem::create_symlink(leadsTo, target.native(), error);
    if (error)
        throw ZipError::aboutFile("IDS_ERROR_WRITING_FILE", target.native());
}

// Once they are all there, since one may lead through another. A link must lead to something inside; if one
// doesn't, they are all taken away again.
bool CZipReader::linksStayInside(const CPath& destination, const std::vector<std::string>& links)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path inside = fs::canonical(destination.native(), error);
    const bool stay = !error && std::ranges::all_of(links, [&](const std::string& link) {
        const fs::path real = fs::canonical(destination.native() / fs::path(link), error);
        const auto [ends, in] = std::ranges::mismatch(inside, real);
        return !error && ends == inside.end();
    });
    if (!stay)
        for (const std::string& link : links)
            fs::remove(destination.native() / fs::path(link), error);
    return stay;
}

bool CZipReader::extract(const Entry& entry, const CPath& target, Placement placement, ZipProgress& progress,
                         std::vector<std::filesystem::path>& written)
{
    if (entry.size == 0 && target.is_directory())
        return true;
    createFolder(target.get_item(CPath::item_parent));
    if (!(placement == Placement::Fresh ? writeInPlace(entry, target, progress)
                                        : writeBeside(entry, target, progress)))
        return false;
    SetFileTime(target, timeOf(entry.date, entry.time));
    if (entry.executable) {
        std::error_code ignored; // It stays a file that can be read.
        std::filesystem::permissions(target.native(),
                                     std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                         std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add, ignored);
    }
    written.push_back(target.native());
    return true;
}

bool CZipReader::writeBeside(const Entry& entry, const CPath& target, ZipProgress& progress)
{
    CFileReplacement file(target, CFileReplacement::Flush::Later);
    if (!file.ok())
        throw ZipError::aboutFile("IDS_UNABLE_OPEN_FILE", target.native());
    const bool whole = read(
        entry, [&](std::string_view block) { return file.write(block) && progress.advance(block.size()); });
    if (!whole && file.ok())
        return false;
    if (!file.commit())
        throw ZipError::aboutFile("IDS_ERROR_WRITING_FILE", target.native());
    return true;
}

bool CZipReader::writeInPlace(const Entry& entry, const CPath& target, ZipProgress& progress)
{
    // Never through a link that an entry has made.
    const int descriptor =
        ::open(target.native().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        descriptor < 0 ? nullptr : ::fdopen(descriptor, "wb"), &std::fclose);
    if (!file && descriptor >= 0)
        ::close(descriptor);
    if (!file)
        throw ZipError::aboutFile("IDS_UNABLE_OPEN_FILE", target.native());
    bool written = true;
    const bool whole = read(entry, [&](std::string_view block) {
        written = std::fwrite(block.data(), 1, block.size(), file.get()) == block.size();
        return written && progress.advance(block.size());
    });
    if (!whole && written)
        return false;
    // On its way to the disk while the next is written.
    if (written && std::fflush(file.get()) == 0)
        ::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (!written || std::fclose(file.release()) != 0)
        throw ZipError::aboutFile("IDS_ERROR_WRITING_FILE", target.native());
    return true;
}
