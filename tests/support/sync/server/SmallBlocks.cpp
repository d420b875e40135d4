// The server's own operator new and delete. A request of a first upload makes thousands of small objects, the
// values that it reads and the texts of each, and the end of its answer frees them all again; the system's
// allocator took more of the server's time for that than anything else, merging and splitting its free
// blocks as it went. Small blocks are kept instead, in lists of their size of the thread that freed them, and
// taken again from there; larger ones go to the system's allocator as they came.
//
// Under the sanitizers (PRESET=sanitize, tsan, fuzz) their own operator new stays: it is what sees a block
// used after it was freed or touched by two threads at once, and the program wouldn't link with both.

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUILLMARK_SANITIZED_ALLOCATOR
#endif
#endif

#ifndef QUILLMARK_SANITIZED_ALLOCATOR

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

namespace {

constexpr std::size_t kHeader = 16; // Keeps the block's class, and the alignment of what the system gives.
// Blocks of 16 to 256 bytes by sixteen, and then of each power of two up to 64 KB.
constexpr std::size_t kStep = 16;
constexpr std::size_t kSteps = 16;
constexpr std::size_t kClasses = kSteps + 8;
constexpr std::size_t kLarge = kClasses;
constexpr std::size_t kSlab = 64 << 10;

constexpr std::size_t SizeOf(std::size_t kind)
{
    return kind < kSteps ? (kind + 1) * kStep : std::size_t(512) << (kind - kSteps);
}

std::size_t KindOf(std::size_t size)
{
    if (size <= kSteps * kStep)
        return size == 0 ? 0 : (size - 1) / kStep;
    if (size > SizeOf(kClasses - 1))
        return kLarge;
    std::size_t kind = kSteps;
    while (SizeOf(kind) < size)
        ++kind;
    return kind;
}

struct Free {
    Free* next;
    Free* nextList; // Of the first block of a list that a thread left behind.
};

// Lists of blocks that threads which ended left behind, for others to take; kept in the blocks themselves, so
// that nothing is allocated under the lock.
struct Left {
    std::mutex lock;
    Free* lists[kClasses] = {};
};

Left& left()
{
    // Never destroyed, since threads may end after it would be, and made in place, not by the operator new
    // that it serves.
    alignas(Left) static unsigned char storage[sizeof(Left)];
    static Left* const blocks = new (storage) Left;
    return *blocks;
}

struct Lists {
    Free* heads[kClasses] = {};
    char* slab = nullptr;
    std::size_t slabLeft = 0;

    // What the thread kept goes to the others; blocks that it frees after this are let go of.
    ~Lists()
    {
        Left& blocks = left();
        const std::lock_guard hold(blocks.lock);
        for (std::size_t each = 0; each < kClasses; ++each)
            if (Free* head = std::exchange(heads[each], nullptr)) {
                head->nextList = blocks.lists[each];
                blocks.lists[each] = head;
            }
    }

    void* take(std::size_t kind)
    {
        if (Free* head = heads[kind]) {
            heads[kind] = head->next;
            return head;
        }
        {
            Left& blocks = left();
            const std::lock_guard hold(blocks.lock);
            if (Free* head = blocks.lists[kind]) {
                blocks.lists[kind] = head->nextList;
                heads[kind] = head->next;
                return head;
            }
        }
        const std::size_t size = kHeader + SizeOf(kind);
        // The larger ones each of their own.
        if (kind >= kSteps)
            return std::malloc(size);
        if (slabLeft < size) {
            slab = static_cast<char*>(std::malloc(kSlab));
            if (!slab)
                return nullptr;
            slabLeft = kSlab;
        }
        void* block = slab;
        slab += size;
        slabLeft -= size;
        return block;
    }

    void give(void* block, std::size_t kind)
    {
        auto* freed = static_cast<Free*>(block);
        freed->next = heads[kind];
        heads[kind] = freed;
    }
};

// Each thread's, found as a program's own are, without a call.
__attribute__((tls_model("initial-exec"))) thread_local Lists tLists;

void* Allocate(std::size_t size)
{
    const std::size_t kind = KindOf(size);
    char* block = static_cast<char*>(kind < kClasses ? tLists.take(kind) : std::malloc(kHeader + size));
    if (!block)
        throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = kind;
    return block + kHeader;
}

void Release(void* pointer) noexcept
{
    if (!pointer)
        return;
    char* block = static_cast<char*>(pointer) - kHeader;
    const std::size_t kind = *reinterpret_cast<std::size_t*>(block);
    if (kind == kLarge)
        std::free(block);
    else
        tLists.give(block, kind);
}

} // namespace

void* operator new(std::size_t size)
{
    return Allocate(size);
}

void* operator new[](std::size_t size)
{
    return Allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* pointer) noexcept
{
    Release(pointer);
}

void operator delete[](void* pointer) noexcept
{
    Release(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    Release(pointer);
}

void operator delete[](void* pointer, std::size_t) noexcept
{
    Release(pointer);
}

void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    Release(pointer);
}

void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    Release(pointer);
}

#endif // QUILLMARK_SANITIZED_ALLOCATOR
