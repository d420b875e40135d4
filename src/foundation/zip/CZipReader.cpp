#include "foundation/zip/CZipReader.h"

#include "foundation/files/CDir.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/files/CRC32.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/CStringConverter.h"
#include "foundation/zip/ZipProgress.h"

#include <QBuffer>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <sys/stat.h>

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// What is read of the archive at a time, and what inflate makes at a time.
constexpr std::size_t kReadBlock = 1024 * 1024, kBlockSize = 256 * 1024;
// What a file unpacked in place has written before it starts on its way to the disk.
constexpr off_t kWriteBackEvery = 1024 * 1024;
// Files unpacked at once: reading, checking and writing each keep a core busy.
constexpr std::size_t kWriters = 8;
constexpr auto kProgressInterval = std::chrono::milliseconds(20);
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

// An absolute name too, which other tools would unpack where it says; and one that holds a NUL, where the
// system ends it: it names another item than it spells, as a link "a" that no entry "a/x" seems to lie below.
bool climbsOut(const std::string& name)
{
    return name.starts_with('/') || ('/' + name + '/').find("/../") != std::string::npos ||
           name.find('\0') != std::string::npos;
}

// One spelling of each name, without "." or doubled or trailing slashes.
std::string normalName(const std::string& name)
{
    std::string normal = std::filesystem::path(name).lexically_normal().generic_string();
    while (normal.size() > 1 && normal.ends_with('/'))
        normal.pop_back();
    return normal;
}

// Such a name is the folder that the archive is unpacked into: a link of that name would take its place.
bool namesTheFolder(const std::string& name)
{
    const std::string normal = normalName(name);
    return normal.empty() || normal == "." || normal == "/";
}

// Whether a folder that holds the item of the name, at any depth, is one of `links`: each is looked up, not
// each link compared, as an archive may hold many of both.
bool liesBelowAny(const std::string& name, const std::set<std::string, std::less<>>& links)
{
    if (links.empty())
        return false;
    for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
        if (links.contains(std::string_view(name).substr(0, slash)))
            return true;
    return false;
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
    std::string m_block = std::string(m_inflates ? kBlockSize : 0, '\0');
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

// A file to write, and the entries of its name in the archive's order; the last one stays.
struct CZipReader::File {
    CPath target;
    std::vector<const Entry*> entries;
};

// What the writers have written, for the progress, and whether the user has cancelled.
class CZipReader::Tally {
public:
    bool advance(std::size_t bytes)
    {
        m_bytes += bytes;
        return !m_cancelled;
    }
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    // What was written since the last call.
    std::uint64_t takeNew()
    {
        const std::uint64_t bytes = m_bytes;
        return bytes - std::exchange(m_told, bytes);
    }

private:
    std::atomic<std::uint64_t> m_bytes = 0;
    std::uint64_t m_told = 0;
    std::atomic<bool> m_cancelled = false;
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
    m_named.clear();
    m_entries.clear();
    m_archive = {};
    m_size = 0;
}

bool CZipReader::open(std::unique_ptr<QIODevice> device)
{
    m_device = std::move(device);
    m_size = static_cast<std::uint64_t>(m_device->size());
    if (listEntries())
        return true;
    Close();
    return false;
}

std::optional<std::string> CZipReader::bytesAt(std::uint64_t offset, std::uint64_t count) const
{
    if (offset > m_size || count > m_size - offset)
        return std::nullopt;
    std::string bytes(count, '\0');
    if (!readAt(offset, bytes.data(), count))
        return std::nullopt;
    return bytes;
}

// From several threads at once: nothing moves the device's position.
bool CZipReader::readAt(std::uint64_t offset, char* bytes, std::size_t count) const
{
    if (offset > m_size || count > m_size - offset)
        return false;
    if (const auto* buffer = qobject_cast<const QBuffer*>(m_device.get())) {
        std::memcpy(bytes, buffer->data().constData() + offset, count);
        return true;
    }
    const int descriptor = static_cast<const QFile*>(m_device.get())->handle();
    for (std::size_t done = 0; done < count;) {
        const ssize_t read =
            ::pread(descriptor, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (read <= 0 && !(read < 0 && errno == EINTR))
            return false;
        done += static_cast<std::size_t>(std::max<ssize_t>(read, 0));
    }
    return true;
}

// The end record, and the one of the 64-bit extensions where it says so, tell where the directory lies.
bool CZipReader::listEntries()
{
    const std::uint64_t size = m_size;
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

std::optional<std::string> CZipReader::EntryExpandingBeyond(std::uint64_t ratio, std::uint64_t floor) const
{
    for (const Entry& entry : m_entries)
        if (entry.size > floor && entry.size / std::max<std::uint64_t>(entry.compressedSize, 1) >= ratio)
            return entry.name;
    return std::nullopt;
}

std::optional<std::string> CZipReader::ReadEntry(std::string_view name)
{
    // Looked up by name, since a caller may read every entry of an archive of many.
    if (m_named.empty()) {
        m_named.reserve(m_entries.size());
        for (std::size_t at = 0; at < m_entries.size(); ++at)
            m_named.try_emplace(m_entries[at].name, at);
    }
    const auto found = m_named.find(name);
    if (found == m_named.end())
        return std::nullopt;
    const Entry* entry = &m_entries[found->second];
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

bool CZipReader::read(const Entry& entry, const std::function<bool(std::string_view)>& take) const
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
    std::uint32_t crc = 0;
    bool cancelled = false;
    const auto give = [&](std::string_view block) {
        // An entry may not write more than it declared, which was weighed before anything was written.
        if ((total += block.size()) > entry.size)
            return false;
        crc = CRC32(crc, block);
        cancelled = !take(block);
        return !cancelled;
    };
    const auto compressed = std::make_unique_for_overwrite<char[]>(
        static_cast<std::size_t>(std::min<std::uint64_t>(entry.compressedSize, kReadBlock)));
    for (std::uint64_t left = entry.compressedSize; left > 0;) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, kReadBlock));
        if (!readAt(at, compressed.get(), count))
            failDamaged();
        if (!expander.feed(std::string_view(compressed.get(), count), give)) {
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

bool CZipReader::Unzip(const CPath& destination, Placement placement, Flush flush)
{
    m_cancelled = false;
    if (!m_device || !StaysInsideDestination())
        return false;
    ZipProgress progress(m_progress.get(), "IDS_BEGIN_PROGRESS_EXTRACTING", m_archive,
                         static_cast<double>(ExpandedSize()));
    createFolder(destination);
    std::vector<std::string> links;
    std::vector<File> files;
    if (!layOut(destination, links, files) || !extractAll(files, placement, flush, progress) ||
        !linksStayInside(destination, links)) {
        m_cancelled = progress.cancelled();
        return false;
    }
    if (flush == Flush::None)
        return true;
    // What must be on the disk before anything relies on what was unpacked: each file written, and each
    // folder that received a name.
    std::vector<std::filesystem::path> written = foldersWithNames(destination);
    for (const File& file : files)
        written.push_back(file.target.native());
    if (!Orvane::CP::FlushAllToDisk(written))
        throw ZipError(Common::LocalString("IDS_ZIP_ERROR_NO") + "\r(" + m_archive.utf8() + ')');
    return true;
}

// Folders and links in the archive's order, and the files left to write. False, before anything is made, when
// an entry lies below a link, whichever comes first, since nothing may be written through a link, which could
// lead anywhere, or when a link would take the place of the folder itself.
bool CZipReader::layOut(const CPath& destination, std::vector<std::string>& links,
                        std::vector<File>& files) const
{
    std::set<std::string, std::less<>> linkNames;
    for (const Entry& entry : m_entries)
        if (entry.link)
            linkNames.insert(normalName(entry.name));
    for (const Entry& entry : m_entries) {
        const std::string name = normalName(entry.name);
        if ((entry.link && namesTheFolder(entry.name)) || liesBelowAny(name, linkNames))
            return false;
    }
    std::map<std::string, std::size_t> fileNamed;
    for (const Entry& entry : m_entries) {
        const CPath target = destination / entry.name;
        if (entry.link) {
            makeLink(entry, target);
            links.push_back(entry.name);
        } else if (entry.name.ends_with('/')) {
            createFolder(target);
        } else if (!entry.name.empty() && !(entry.size == 0 && target.is_directory())) {
            createFolder(target.get_item(CPath::item_parent));
            const auto [file, isNew] = fileNamed.try_emplace(normalName(entry.name), files.size());
            if (isNew)
                files.push_back({target, {}});
            files[file->second].entries.push_back(&entry);
        }
    }
    return true;
}

// Several files at once, while this thread tells the progress. A failure is the one that writing them in turn
// would have met first.
bool CZipReader::extractAll(const std::vector<File>& files, Placement placement, Flush flush,
                            ZipProgress& progress) const
{
    // The user may have cancelled before anything is written.
    if (!progress.advance(0))
        return false;
    Tally tally;
    std::atomic<std::size_t> next = 0, failedAt = files.size();
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable ended;
    const std::size_t writerCount = std::min(kWriters, files.size());
    std::size_t running = writerCount;
    const auto write = [&] {
        for (std::size_t at = next++; at < std::min(files.size(), failedAt.load()) && !tally.isCancelled();
             at = next++) {
            try {
                for (const Entry* entry : files[at].entries)
                    if (!extract(*entry, files[at].target, placement, flush, tally))
                        break;
            } catch (...) {
                const std::scoped_lock lock(mutex);
                if (at < failedAt)
                    failedAt = at, failure = std::current_exception();
            }
        }
        const std::scoped_lock lock(mutex);
        --running;
        ended.notify_all();
    };
    std::vector<std::jthread> writers;
    // Counted from writerCount, not running, which writers that have already finished have lowered.
    for (std::size_t writer = 0; writer < writerCount; ++writer)
        writers.emplace_back(write);
    for (bool done = false; !done;) {
        {
            std::unique_lock lock(mutex);
            done = ended.wait_for(lock, kProgressInterval, [&] { return running == 0; });
        }
        if (const std::uint64_t bytes = tally.takeNew(); bytes > 0 && !progress.advance(bytes))
            tally.cancel();
    }
    writers.clear();
    if (failure)
        std::rethrow_exception(failure);
    return !tally.isCancelled();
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

void CZipReader::makeLink(const Entry& entry, const CPath& target) const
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
        const fs::path real = fs::canonical((destination / link).native(), error);
        const auto [ends, in] = std::ranges::mismatch(inside, real);
        return !error && ends == inside.end();
    });
    if (!stay)
        for (const std::string& link : links)
            fs::remove((destination / link).native(), error);
    return stay;
}

bool CZipReader::extract(const Entry& entry, const CPath& target, Placement placement, Flush flush,
                         Tally& tally) const
{
    if (!(placement == Placement::Fresh ? writeInPlace(entry, target, flush, tally)
                                        : writeBeside(entry, target, tally)))
        return false;
    SetFileTime(target, timeOf(entry.date, entry.time));
    if (entry.executable) {
        std::error_code ignored; // It stays a file that can be read.
        std::filesystem::permissions(target.native(),
                                     std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                         std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add, ignored);
    }
    return true;
}

bool CZipReader::writeBeside(const Entry& entry, const CPath& target, Tally& tally) const
{
    CFileReplacement file(target, CFileReplacement::Flush::Later);
    if (!file.ok())
        throw ZipError::aboutFile("IDS_UNABLE_OPEN_FILE", target.native());
    const bool whole =
        read(entry, [&](std::string_view block) { return file.write(block) && tally.advance(block.size()); });
    if (!whole && file.ok())
        return false;
    if (!file.commit())
        throw ZipError::aboutFile("IDS_ERROR_WRITING_FILE", target.native());
    return true;
}

bool CZipReader::writeInPlace(const Entry& entry, const CPath& target, Flush flush, Tally& tally) const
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
    off_t size = 0, onItsWay = 0;
    // What is written goes on its way to the disk, while the rest of this file and the next are written, so
    // that the flush finds little left to wait for. Without one, the system takes it at its own pace: sending
    // it now would make the writers wait for the disk all the same.
    const auto startWriteBack = [&] {
        written = std::fflush(file.get()) == 0;
        if (written && flush == Flush::OnReturn)
            ::sync_file_range(descriptor, onItsWay, 0, SYNC_FILE_RANGE_WRITE);
        onItsWay = size;
    };
    const bool whole = read(entry, [&](std::string_view block) {
        written = std::fwrite(block.data(), 1, block.size(), file.get()) == block.size();
        if (written && (size += static_cast<off_t>(block.size())) - onItsWay >= kWriteBackEvery)
            startWriteBack();
        return written && tally.advance(block.size());
    });
    if (!whole && written)
        return false;
    if (written)
        startWriteBack();
    if (!written || std::fclose(file.release()) != 0)
        throw ZipError::aboutFile("IDS_ERROR_WRITING_FILE", target.native());
    return true;
}
