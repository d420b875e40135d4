/*
 * Serves a text from memory or a file as a window that grows at its end through readMore and
 * shrinks at its front through take. For undecoded memory the window is just two offsets into it,
 * while a file or a decoder fills m_buffer. A file's first chunk is read on the caller's thread;
 * if that chunk was full, a second thread does the further sequential reading and hands chunks
 * over through one slot, m_next, under m_mutex. That thread moves the file's position, so skip has
 * to come before the first read.
 */
#include "engine/import/filter/ByteStream.h"

#include "engine/import/Translation.h"
#include "foundation/strings/LocalString.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace Engine {

namespace {

// Before each chunk read from a file, for what was pending when it came, so that the chunk needn't be copied
// after it: a large file's copying took the splitting thread a fifth of its time.
constexpr std::size_t kRoomBefore = 1 << 16;

[[noreturn]] void failToRead()
{
    throw TranslationError(wLocalString("IDS_IMPORT_CANNOT_READ"), Status::FileAccessDenied);
}

} // namespace

// A chunk size of zero would make the first read look like the end of the text, so it is raised to
// one.
ByteStream::ByteStream(std::string_view bytes, std::size_t chunkSize)
    : m_memory(bytes),
      m_chunkSize(std::max<std::size_t>(chunkSize, 1)),
      m_size(bytes.size()),
      m_buffered(false)
{
}

ByteStream::ByteStream(const CPath& file, std::size_t chunkSize)
    : m_file(std::make_unique<QFile>(file.qstring())),
      m_chunkSize(std::max<std::size_t>(chunkSize, 1)),
      m_size(0),
      m_buffered(true)
{
    if (file.empty() || !m_file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        failToRead();
    m_size = static_cast<std::size_t>(std::max<qint64>(m_file->size(), 0));
    m_descriptor = m_file->handle();
}

ByteStream::~ByteStream()
{
    if (m_reader.joinable()) {
        m_reader.request_stop();
        // With the lock, the reader either sees the stop when it checks its condition or is
        // already asleep when notified; without it the wake-up could fall in between and be lost.
        // The join comes later, when m_reader is destroyed and this lock is released.
        const std::scoped_lock lock(m_mutex);
        m_nextTaken.notify_one();
    }
}

std::string_view ByteStream::pending() const
{
    if (m_buffered)
        return std::string_view(m_buffer).substr(m_start);
    return m_memory.substr(m_start, m_bytesRead - m_start);
}

// True doesn't promise that pending has grown: a chunk that ends within a character may decode to
// nothing yet. Callers therefore loop, as readAtLeast and find do.
bool ByteStream::readMore()
{
    if (!m_buffered) {
        const std::size_t count = std::min(m_chunkSize, m_memory.size() - m_bytesRead);
        m_bytesRead += count;
        return count > 0;
    }
    const std::string_view chunk = readChunk();
    if (chunk.empty() && m_heldSurrogate.isEmpty())
        return false;
    // What is left goes into the room just before the new chunk, and the two strings change
    // places. With 100 bytes left, they are copied to 65,436, which becomes m_start, and the chunk
    // stays at 65,536. A decoder has to convert the chunk anyway, and more than 65,536 bytes don't
    // fit, so both take the slower way below.
    if (const std::size_t left = m_buffer.size() - m_start; m_file && !m_decoder && left <= kRoomBefore) {
        std::memcpy(m_chunk.data() + kRoomBefore - left, m_buffer.data() + m_start, left);
        std::swap(m_buffer, m_chunk);
        m_start = kRoomBefore - left;
        return true;
    }
    m_buffer.erase(0, std::exchange(m_start, 0));
    if (m_decoder)
        appendDecoded(chunk);
    else
        m_buffer.append(chunk);
    return true;
}

void ByteStream::readAtLeast(std::size_t count)
{
    while (pending().size() < count && readMore()) {
    }
}

std::size_t ByteStream::find(char c, std::size_t limit)
{
    for (std::size_t from = 0;;) {
        const std::string_view rest = pending();
        if (const std::size_t at = rest.find(c, from); at != rest.npos)
            return at;
        // An offset into pending stays right across readMore, which adds only at the end, so
        // nothing is searched twice.
        from = rest.size();
        if (from > limit || !readMore())
            return std::string_view::npos;
    }
}

void ByteStream::take(std::size_t count)
{
    count = std::min(count, pending().size());
    m_start += count;
    m_taken += count;
}

void ByteStream::decodeFrom(QStringConverter::Encoding encoding)
{
    // A copy, because pending may lie in the very buffer that is cleared below.
    const std::string raw(pending());
    m_decoder.emplace(encoding);
    m_buffer.clear();
    m_start = 0;
    m_buffered = true;
    m_takenBeforeDecoding = std::exchange(m_taken, 0);
    appendDecoded(raw);
}

std::size_t ByteStream::bytesTaken() const
{
    if (!m_decoder)
        return m_taken;
    // Decoded text has bytes of another size, so this is the share of what has been read.
    const std::size_t readSince = m_bytesRead - m_takenBeforeDecoding;
    // If 10 bytes were taken before decoding, 1,010 have been read, and 250 of 500 decoded bytes
    // are taken, the answer is 10 + 0.5 * 1,000 = 510.
    const double share = m_decodedSize == 0 ? 1 : double(m_taken) / double(m_decodedSize);
    return m_takenBeforeDecoding + static_cast<std::size_t>(share * double(readSince));
}

void ByteStream::appendDecoded(std::string_view bytes)
{
    // A character beyond the first 65,536 has two halves in UTF-16, which may come in two chunks. An empty
    // chunk means the end, where a lone half stays what it is.
    QString text = std::exchange(m_heldSurrogate, {}) +
                   (*m_decoder)(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // Neither half can become valid UTF-8 alone, so the first one waits for the next chunk.
    if (!bytes.empty() && !text.isEmpty() && text.back().isHighSurrogate()) {
        m_heldSurrogate = text.back();
        text.chop(1);
    }
    const std::size_t before = m_buffer.size();
    m_buffer.append(text.toStdString());
    m_decodedSize += m_buffer.size() - before;
}

void ByteStream::skip(std::size_t count)
{
    count = std::min(count, m_size);
    if (m_file && !m_file->seek(static_cast<qint64>(count)))
        failToRead();
    m_bytesRead = count;
    m_start = m_file ? 0 : count;
    m_taken = count;
}

std::string_view ByteStream::readAt(std::size_t offset, std::size_t count, std::string& buffer) const
{
    if (!m_file)
        return m_memory.substr(std::min(offset, m_memory.size()), count);
    // The offset is limited first, so that the subtraction below can't wrap round.
    offset = std::min(offset, m_size);
    count = std::min(count, m_size - offset);
    if (buffer.size() < count)
        buffer.resize(count);
    std::size_t read = 0;
    while (read < count) {
        // Unlike reading, which moves the file's position, this is for several threads at once.
        const ssize_t some =
            ::pread(m_descriptor, buffer.data() + read, count - read, static_cast<off_t>(offset + read));
        if (some < 0 && errno == EINTR)
            continue;
        if (some < 0)
            failToRead();
        if (some == 0)
            break;
        read += static_cast<std::size_t>(some);
    }
    return std::string_view(buffer).substr(0, read);
}

std::string_view ByteStream::readChunk()
{
    if (!m_file) {
        const std::string_view chunk = m_memory.substr(m_bytesRead, m_chunkSize);
        m_bytesRead += chunk.size();
        return chunk;
    }
    if (!m_reader.joinable()) {
        if (!readFile(m_chunk))
            failToRead();
        // A file that may hold more than one chunk is read on ahead.
        if (m_chunk.size() == kRoomBefore + m_chunkSize)
            m_reader = std::jthread([this](std::stop_token stop) { readAhead(stop); });
    } else {
        std::unique_lock lock(m_mutex);
        m_nextRead.wait(lock, [&] { return m_nextReady; });
        if (m_nextFailed)
            failToRead();
        // Because m_nextReady stays true, a further call gets the same empty chunk instead of
        // waiting for a reader that has returned. A failure stays too, and throws again.
        if (m_next.size() == kRoomBefore) { // The end, which stays ready.
            m_chunk.resize(kRoomBefore);
        } else {
            std::swap(m_chunk, m_next);
            m_nextReady = false;
            m_nextTaken.notify_one();
        }
    }
    const std::string_view chunk = std::string_view(m_chunk).substr(kRoomBefore);
    m_bytesRead += chunk.size();
    return chunk;
}

// The bytes go behind the room that readMore may fill. A chunk no longer than that room means the
// end of the file.
bool ByteStream::readFile(std::string& chunk)
{
    chunk.resize(kRoomBefore + m_chunkSize);
    const qint64 count = m_file->read(chunk.data() + kRoomBefore, static_cast<qint64>(m_chunkSize));
    chunk.resize(kRoomBefore + static_cast<std::size_t>(std::max<qint64>(count, 0)));
    return count >= 0;
}

// It reads before it waits for the slot, so a further chunk can be under way while m_next is still
// full. An exception that left this function would end the program, hence the catch.
void ByteStream::readAhead(std::stop_token stop)
{
    for (std::string chunk;;) {
        bool read = false;
        try {
            read = readFile(chunk);
        } catch (const std::exception&) { // Of memory: the chunk can't be read.
        }
        std::unique_lock lock(m_mutex);
        m_nextTaken.wait(lock, [&] { return !m_nextReady || stop.stop_requested(); });
        if (stop.stop_requested())
            return;
        std::swap(m_next, chunk);
        m_nextReady = true;
        m_nextFailed = !read;
        m_nextRead.notify_one();
        if (!read || m_next.size() == kRoomBefore)
            return;
    }
}

} // namespace Engine
