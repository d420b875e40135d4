#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

// Pages of a library's file as a reader read them, for the connection that writes the library to take rather
// than read them again. A field set in a scattered tenth of a million records changes some 85,000 pages, each
// read by the thread that revises its records ahead of the connection (`ReviseAhead`) and again by the
// connection, whose reads from the system's cache took it a quarter of its time: a page handed over is one
// copy, where a read is a call into the kernel, its look-ups of the file's pages and the same copy.
//
// While a `Keeping` lives, each whole page that the calling thread's connections read of a library's file,
// not its log, is kept in the hand-over, as long as it has room; while a `Giving` lives, the calling thread's
// connections take a page from the hand-over where it holds it, rather than reading the file. The connection
// that writes reads a page of the file only where the log has none for it, and the file changes meanwhile
// only by pages that the log has: what a reader read of the file since the writer's transaction began is what
// the file holds. Connections opened through the library's file system (`LogWriteBuffer::Vfs`) take part.
class PageHandOver {
public:
    class Keeping {
    public:
        explicit Keeping(PageHandOver& pages);
        ~Keeping();
        Keeping(const Keeping&) = delete;
        Keeping& operator=(const Keeping&) = delete;

    private:
        PageHandOver* m_before;
    };

    class Giving {
    public:
        explicit Giving(PageHandOver& pages);
        ~Giving();
        Giving(const Giving&) = delete;
        Giving& operator=(const Giving&) = delete;

    private:
        PageHandOver* m_before;
    };

    PageHandOver() = default;
    ~PageHandOver();
    PageHandOver(const PageHandOver&) = delete;
    PageHandOver& operator=(const PageHandOver&) = delete;

    // Empties it, with room for `pages` from now on.
    void clear(std::size_t pages);

    // Of the file system, for a read of `size` bytes of a library's file at `offset`: what it read, kept
    // where the thread keeps pages, and whether the thread's hand-over gave it instead.
    static void Read(const void* bytes, int size, std::int64_t offset);
    static bool Take(void* into, int size, std::int64_t offset);

private:
    void release();

    // In the order read, which is the order in which the writer asks for them.
    std::vector<std::int64_t> m_offsets;
    // Mapped from the system, kept from one use to the next and given back with the hand-over: blocks of a
    // few megabytes from the C library's heap, freed, have it keep blocks of that size in its heap from then
    // on, which took the engine's memory at the end of its benchmark up by a quarter.
    char* m_bytes = nullptr;
    std::size_t m_mapped = 0;
    std::size_t m_room = 0;
    int m_pageSize = 0;
    std::size_t m_next = 0; // Where the search for the next page taken begins.
};

} // namespace Engine
