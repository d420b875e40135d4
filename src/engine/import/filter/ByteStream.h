#pragma once

#include "foundation/files/CPath.h"

#include <QStringDecoder>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

class QFile;

namespace Engine {

// The bytes of a text, read a chunk at a time, so that a reader holds only what it hasn't yet taken: a line
// or a record of a file of any size. Readers look at what is pending, read more until it holds what they
// need, and take what they have used.
class ByteStream {
public:
    // A file read ahead holds four at once: the pending, one given back to be read into, the next, and one
    // being read.
    static constexpr std::size_t kChunkSize = 1 << 18;

    // The bytes must outlive it. In memory they need no chunks, but a reader works the same with them.
    explicit ByteStream(std::string_view bytes, std::size_t chunkSize = std::string_view::npos);
    // Throws a TranslationError when the file can't be opened.
    explicit ByteStream(const CPath& file, std::size_t chunkSize = kChunkSize);
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;
    ~ByteStream();

    // Of the whole text, in its own bytes.
    std::size_t size() const { return m_size; }
    // Valid until more is read.
    std::string_view pending() const;
    // Adds a chunk to what is pending; false at the end of the text. Throws a TranslationError when the file
    // can't be read.
    bool readMore();
    // Until that many bytes are pending, or all that are left.
    void readAtLeast(std::size_t count);
    // Reads on until the character is pending, and answers where it is; npos when the text ends first or more
    // than `limit` bytes are pending without it.
    std::size_t find(char c, std::size_t limit);
    // Drops bytes from the front of what is pending. What was pending stays valid until more is read.
    void take(std::size_t count);
    // From here on the text, that pending included, is turned from that encoding into UTF-8.
    void decodeFrom(QStringConverter::Encoding encoding);
    // How much of the text has been taken, in its own bytes.
    std::size_t bytesTaken() const;
    // Before anything is read: the text is read from there on, as if that much had been taken.
    void skip(std::size_t count);
    // Of the text in its own bytes, wherever the stream is, on any thread: up to `count` from `offset`, in
    // `buffer` for a file, which it may grow. Throws a TranslationError when the file can't be read.
    std::string_view readAt(std::size_t offset, std::size_t count, std::string& buffer) const;

private:
    std::string_view readChunk();
    // Of the file, into `chunk`: false where it can't be read.
    bool readFile(std::string& chunk);
    void readAhead(std::stop_token stop);
    void appendDecoded(std::string_view bytes);

    std::string_view m_memory;
    std::unique_ptr<QFile> m_file;
    int m_descriptor = -1; // The file's, for reading at any offset.
    std::size_t m_chunkSize;
    std::size_t m_size;
    std::size_t m_bytesRead = 0; // Of the text.
    // What is pending lies in the memory, until a file or a decoder needs a buffer.
    bool m_buffered;
    std::string m_buffer;
    std::size_t m_start = 0; // Of what is pending.
    std::size_t m_taken = 0; // In UTF-8 once decoding.
    std::optional<QStringDecoder> m_decoder;
    std::size_t m_takenBeforeDecoding = 0;
    std::size_t m_decodedSize = 0;
    QString m_heldSurrogate;
    std::string m_chunk;
    // Past the first chunk, the file's next chunk is read on a thread of its own while this one is taken:
    // copying a large file out of the system's cache took 40 % of the time that splitting it into records
    // did.
    std::mutex m_mutex;
    std::condition_variable m_nextTaken, m_nextRead;
    std::string m_next;
    bool m_nextReady = false;
    bool m_nextFailed = false;
    std::jthread m_reader; // Last, so that it stops first.
};

} // namespace Engine
