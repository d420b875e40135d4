#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <span>
#include <vector>

// The bytes of a batch of small files, read at once. Those whose pages are in memory are copied from there;
// the others are read straight from the disk, all in one submission in the order in which they lie on it,
// so that the disk takes neighbouring files as one long read: it answers a read of a few blocks nearly as
// late as one of hundreds, and a million files read one by one wait mostly for that. Where the file system
// or the system refuses such reads, a file is read as any other.
struct stat;

// When a file was last changed, to the millisecond, as a file's time is compared.
QDateTime modifiedTime(const struct stat& about);

class FileBatch {
public:
    explicit FileBatch(std::span<const QString> files);
    ~FileBatch();
    FileBatch(FileBatch&&) noexcept;
    FileBatch& operator=(FileBatch&&) noexcept;

    // Of the file at `index` among those given, while the batch lives; empty for one that couldn't be read.
    const QByteArray& bytes(std::size_t index) const { return m_bytes[index]; }
    // When it was last changed, as it was opened, so that a change made after it was read comes later; none
    // for one that has gone.
    const QDateTime& modified(std::size_t index) const { return m_modified[index]; }

private:
    struct Unread;
    struct Aligned {
        void operator()(char* block) const;
    };

    void readFromDisk(std::vector<Unread>& unread);

    std::vector<QByteArray> m_bytes;
    std::vector<QDateTime> m_modified;
    std::unique_ptr<char[], Aligned> m_block; // What m_bytes of the files read from the disk point into.
};
