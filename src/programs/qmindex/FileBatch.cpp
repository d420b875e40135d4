#include "programs/qmindex/FileBatch.h"

#include "programs/qmindex/InParallel.h"

#include <QFile>

#include <fcntl.h>
#include <linux/aio_abi.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

// Of the memory, the place in the file and the length of a read straight from the disk: a block of the
// disk's, or of the page cache's, whichever is larger.
constexpr std::size_t kAlignment = 4096;

// A record file holds one record's metadata: one far larger, as a library from elsewhere may bring, is no
// record file, and would be held whole with the rest of its batch.
constexpr std::size_t kLargestFile = std::size_t(64) << 20;

std::size_t alignedUp(std::size_t length)
{
    return (length + kAlignment - 1) / kAlignment * kAlignment;
}

// Where the file's first block lies on the disk; 0 where the file system doesn't say.
std::uint64_t placeOnDisk(int descriptor)
{
    alignas(fiemap) std::array<char, sizeof(fiemap) + sizeof(fiemap_extent)> request{};
    auto* map = reinterpret_cast<fiemap*>(request.data());
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_extent_count = 1;
    if (::ioctl(descriptor, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0)
        return 0;
    fiemap_extent extent{};
    std::memcpy(&extent, request.data() + sizeof(fiemap), sizeof extent);
    return extent.fe_physical;
}

// The whole file, as the page cache has it or fetches it; empty where it can't be read.
QByteArray readAsUsual(int descriptor, std::size_t size)
{
    if (const int flags = ::fcntl(descriptor, F_GETFL); flags >= 0 && (flags & O_DIRECT))
        (void)::fcntl(descriptor, F_SETFL, flags & ~O_DIRECT);
    QByteArray bytes(qsizetype(size + 1), Qt::Uninitialized); // Its last byte tells a file that has grown.
    std::size_t read = 0;
    for (;;) {
        const ssize_t some = ::pread(descriptor, bytes.data() + read, bytes.size() - read, off_t(read));
        if (some < 0 && errno == EINTR)
            continue;
        if (some < 0)
            return {};
        read += std::size_t(some);
        if (some == 0 || read < std::size_t(bytes.size()))
            break;
        if (std::size_t(bytes.size()) > kLargestFile)
            return {};
        bytes.resize(bytes.size() * 2);
    }
    bytes.resize(qsizetype(read));
    return bytes;
}

// Whether all the file's pages are in memory, asked without reading any; true where the system can't say,
// since then the file is read as usual. A read that doesn't wait for the disk would start reading the file
// where it isn't, one file at a time.
bool inMemory(int descriptor, std::size_t size)
{
    constexpr long kCacheStat = 451; // The call's number, the same on every architecture.
    struct Range {
        std::uint64_t offset = 0;
        std::uint64_t length = 0; // To the end.
    } range;
    struct Pages {
        std::uint64_t cached, dirty, writtenBack, evicted, evictedRecently;
    } pages{};
    return ::syscall(kCacheStat, descriptor, &range, &pages, 0) != 0 ||
           pages.cached * kAlignment >= alignedUp(size);
}

long ioSetup(unsigned events, aio_context_t* context)
{
    return ::syscall(SYS_io_setup, events, context);
}

long ioSubmit(aio_context_t context, long count, iocb** requests)
{
    return ::syscall(SYS_io_submit, context, count, requests);
}

long ioGetEvents(aio_context_t context, long least, long most, io_event* events)
{
    return ::syscall(SYS_io_getevents, context, least, most, events, nullptr);
}

void ioDestroy(aio_context_t context)
{
    (void)::syscall(SYS_io_destroy, context);
}

// The system's contexts of reads under way, kept for the batches that come next. Putting one away waits until
// every processor has passed a point where nothing of it can be in use, tens of milliseconds on a busy
// machine: at a million files, a context put away after each batch held up the reading more than the disk
// did. Those kept go with the process.
class Contexts {
public:
    struct Context {
        aio_context_t id = 0;
        unsigned events = 0; // As many reads as it takes at once.
    };

    // None where the system has none to give.
    std::optional<Context> take(unsigned events)
    {
        {
            const std::scoped_lock lock(m_mutex);
            if (const auto kept = std::ranges::find_if(
                    m_kept, [&](const Context& context) { return context.events >= events; });
                kept != m_kept.end()) {
                const Context taken = *kept;
                m_kept.erase(kept);
                return taken;
            }
        }
        Context made{0, std::max(events, kEvents)};
        if (ioSetup(made.events, &made.id) != 0)
            return std::nullopt;
        return made;
    }
    // With no read under way in it.
    void keep(const Context& context)
    {
        const std::scoped_lock lock(m_mutex);
        m_kept.push_back(context);
    }

private:
    static constexpr unsigned kEvents = 1024; // A batch's files.
    std::mutex m_mutex;
    std::vector<Context> m_kept;
};

Contexts& contexts()
{
    static Contexts kept;
    return kept;
}

} // namespace

// A file whose pages weren't all in memory: open, to be read from the disk.
struct FileBatch::Unread {
    std::size_t index;
    int descriptor;
    std::size_t size;
    std::uint64_t place;
    std::size_t offset = 0; // In the block.
};

void FileBatch::Aligned::operator()(char* block) const
{
    std::free(block);
}

QDateTime modifiedTime(const struct stat& about)
{
    return QDateTime::fromMSecsSinceEpoch(
        qint64(about.st_mtim.tv_sec) * 1000 + about.st_mtim.tv_nsec / 1'000'000, Qt::UTC);
}

FileBatch::FileBatch(std::span<const QString> files) : m_bytes(files.size()), m_modified(files.size())
{
    // Opened, and read from memory where it can be, on several threads: at a million files the calls
    // themselves take a while. The rest are kept open for the disk.
    std::vector<Unread> opened(files.size(), Unread{0, -1, 0, 0});
    inParallel(files.size(), [&](std::size_t index) {
        const QByteArray path = QFile::encodeName(files[index]);
        const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        struct stat about{};
        // One that is there but can't be opened has a time all the same.
        if (descriptor < 0) {
            if (::stat(path.constData(), &about) == 0)
                m_modified[index] = modifiedTime(about);
            return;
        }
        if (::fstat(descriptor, &about) == 0)
            m_modified[index] = modifiedTime(about);
        if (!m_modified[index].isValid() || !S_ISREG(about.st_mode) || about.st_size == 0 ||
            std::size_t(about.st_size) > kLargestFile) {
            ::close(descriptor);
            return;
        }
        const int flags = ::fcntl(descriptor, F_GETFL);
        if (inMemory(descriptor, std::size_t(about.st_size)) || flags < 0 ||
            ::fcntl(descriptor, F_SETFL, flags | O_DIRECT) != 0) {
            m_bytes[index] = readAsUsual(descriptor, std::size_t(about.st_size));
            ::close(descriptor);
            return;
        }
        opened[index] = {index, descriptor, std::size_t(about.st_size), placeOnDisk(descriptor)};
    });
    std::vector<Unread> unread;
    for (const Unread& file : opened) {
        if (file.descriptor >= 0)
            unread.push_back(file);
    }
    if (!unread.empty())
        readFromDisk(unread);
    for (const Unread& file : unread)
        ::close(file.descriptor);
}

FileBatch::~FileBatch() = default;
FileBatch::FileBatch(FileBatch&&) noexcept = default;
FileBatch& FileBatch::operator=(FileBatch&&) noexcept = default;

// In the order in which they lie, all asked for in one call: the kernel joins the reads of neighbours into
// one before the disk sees them. A file that isn't read whole this way is read as usual.
void FileBatch::readFromDisk(std::vector<Unread>& unread)
{
    // Those of one place, as where the file system doesn't say, in the order given.
    std::ranges::sort(unread, {}, [](const Unread& file) { return std::pair(file.place, file.index); });
    // A byte more than each file's length is asked for, as a read as usual asks: a file that has grown since
    // then, however it ends, reads as longer, and is read again. Asked for its blocks alone, one of whole
    // blocks that was written again in place read as the first of them.
    const auto lengthOf = [](const Unread& file) { return alignedUp(file.size + 1); };
    std::size_t total = 0;
    for (Unread& file : unread) {
        file.offset = total;
        total += lengthOf(file);
    }
    void* block = nullptr;
    std::optional<Contexts::Context> kept;
    if (::posix_memalign(&block, kAlignment, total) != 0 ||
        !(kept = contexts().take(unsigned(unread.size())))) {
        std::free(block);
        for (const Unread& file : unread)
            m_bytes[file.index] = readAsUsual(file.descriptor, file.size);
        return;
    }
    m_block.reset(static_cast<char*>(block));
    const aio_context_t context = kept->id;
    std::vector<iocb> requests(unread.size());
    std::vector<iocb*> asked(unread.size());
    for (std::size_t i = 0; i < unread.size(); ++i) {
        requests[i] = iocb{};
        requests[i].aio_data = i;
        requests[i].aio_lio_opcode = IOCB_CMD_PREAD;
        requests[i].aio_fildes = std::uint32_t(unread[i].descriptor);
        requests[i].aio_buf = reinterpret_cast<std::uintptr_t>(m_block.get() + unread[i].offset);
        requests[i].aio_nbytes = lengthOf(unread[i]);
        asked[i] = &requests[i];
    }
    long submitted = 0;
    while (submitted < std::ssize(asked)) {
        const long taken = ioSubmit(context, std::ssize(asked) - submitted, asked.data() + submitted);
        if (taken < 0 && errno == EINTR)
            continue;
        if (taken <= 0)
            break;
        submitted += taken;
    }
    std::vector<char> done(unread.size());
    std::vector<io_event> events(std::size_t(std::max(submitted, 1L)));
    long finished = 0;
    while (finished < submitted) {
        const long some = ioGetEvents(context, 1, submitted - finished, events.data());
        if (some < 0 && errno == EINTR)
            continue;
        if (some < 0)
            break;
        for (const io_event& event : std::span(events).first(std::size_t(some))) {
            const Unread& file = unread[event.data];
            if (event.res == std::int64_t(file.size)) {
                m_bytes[file.index] =
                    QByteArray::fromRawData(m_block.get() + file.offset, qsizetype(file.size));
                done[event.data] = true;
            }
        }
        finished += some;
    }
    // Where some reads weren't told of, putting the context away waits for them, as the block must.
    if (finished == submitted)
        contexts().keep(*kept);
    else
        ioDestroy(context);
    for (std::size_t i = 0; i < unread.size(); ++i) {
        if (!done[i])
            m_bytes[unread[i].index] = readAsUsual(unread[i].descriptor, unread[i].size);
    }
}
