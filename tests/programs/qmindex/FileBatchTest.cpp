#include "programs/qmindex/FileBatch.h"
#include "support/MemoryPeak.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace {

// Written, and its pages out of memory, as a large library's files are by the time they are indexed: it is
// read from the disk.
QString writtenOut(const TemporaryFolder& folder, const QString& name, const std::string& bytes)
{
    const CPath file = folder.write(name, bytes);
    const int descriptor = ::open(file.utf8().c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(descriptor, 0);
    (void)::fdatasync(descriptor); // Only pages that are on the disk leave.
    (void)::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
    ::close(descriptor);
    return file.qstring();
}

std::string textOf(std::size_t size, char first)
{
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = char(first + i % 23);
    return text;
}

// Each file as a plain read has it, whatever its length against the blocks read from the disk; one that
// isn't there, or is a folder, empty.
TEST(FileBatch, ReadsEachFileAsAPlainReadDoes)
{
    const TemporaryFolder folder;
    std::vector<QString> files;
    std::vector<std::string> texts;
    for (const std::size_t size : {0, 1, 511, 4095, 4096, 4097, 8192, 8193, 100'000}) {
        texts.push_back(textOf(size, char('a' + files.size())));
        files.push_back(writtenOut(folder, QString("file%1").arg(size), texts.back()));
        texts.push_back(texts.back());
        files.push_back(folder.write(QString("cached%1").arg(size), texts.back()).qstring());
    }
    files.push_back(folder.path().qstring() + "/missing");
    files.push_back(folder.path().qstring());
    const FileBatch batch(files);
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(batch.bytes(i).toStdString(), texts[i]) << files[i].toStdString();
    EXPECT_TRUE(batch.bytes(texts.size()).isEmpty());
    EXPECT_TRUE(batch.bytes(texts.size() + 1).isEmpty());
}

// A record file holds one record: one of gigabytes, as a library from elsewhere may hold, is read as none,
// rather than whole with the rest of its batch.
TEST(FileBatch, AFileFarLargerThanARecordsIsReadAsNone)
{
    const TemporaryFolder folder;
    const QString small = writtenOut(folder, "small", "text"),
                  cached = folder.write("cached", "more").qstring();
    const CPath large = folder.write("large", "text");
    std::filesystem::resize_file(large.native(), std::uintmax_t(4) << 30);
    const std::vector<QString> files = {small, large.qstring(), cached};
    const MemoryPeak peak;
    const FileBatch batch(files);
    EXPECT_EQ(batch.bytes(0).toStdString(), "text");
    EXPECT_TRUE(batch.bytes(1).isEmpty());
    EXPECT_TRUE(batch.modified(1).isValid());
    EXPECT_EQ(batch.bytes(2).toStdString(), "more");
    if (MemoryPeak::kShowsWhatIsHeld)
        EXPECT_LT(peak.rise(), std::uint64_t(64) << 20);
}

// A file of whole blocks written again in place, longer, once the batch has its length and before it reads
// it: as the batch opens it, which it does first of a thousand. It is read whole, as it now is, rather than
// the blocks of its old length. The last of the batch is a pipe, whose opening waits for the writer to have
// written, so that the batch reads nothing before then however slowly the writer runs.
TEST(FileBatch, AFileOfWholeBlocksThatGrowsMeanwhileIsReadWhole)
{
    for (const std::size_t size : {4096, 8192, 4097}) {
        SCOPED_TRACE(size);
        const TemporaryFolder folder;
        std::vector<QString> files;
        for (int i = 0; i < 1024; ++i)
            files.push_back(writtenOut(folder, QString("file%1").arg(i), std::string(size, 'a')));
        const QByteArray written = (folder / "written").utf8().c_str();
        ASSERT_EQ(::mkfifo(written.constData(), 0600), 0);
        files.push_back(QString::fromUtf8(written));
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, files[0].toUtf8().constData(), IN_OPEN), 0);
        const std::string longer(2 * size, 'b');
        std::jthread writer([&] {
            alignas(inotify_event) char event[sizeof(inotify_event) + 256];
            if (::read(watch, event, sizeof event) > 0) {
                const int descriptor = ::open(files[0].toUtf8().constData(), O_WRONLY | O_CLOEXEC);
                (void)!::pwrite(descriptor, longer.data(), longer.size(), 0);
                ::close(descriptor);
            }
            ::close(::open(written.constData(), O_WRONLY | O_CLOEXEC));
        });
        const FileBatch batch(files);
        writer.join();
        ::close(watch);
        EXPECT_EQ(batch.bytes(0).size(), longer.size());
        EXPECT_EQ(batch.bytes(1).toStdString(), std::string(size, 'a'));
        EXPECT_TRUE(batch.bytes(1024).isEmpty());
    }
}

} // namespace
