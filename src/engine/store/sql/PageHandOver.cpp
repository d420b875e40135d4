#include "engine/store/sql/PageHandOver.h"

#include <cstring>
#include <utility>

#include <sys/mman.h>

namespace Engine {

namespace {

thread_local PageHandOver* t_keeping = nullptr;
thread_local PageHandOver* t_giving = nullptr;

// SQLite reads its file a page at a time, at the page's place; its other reads, of the header's few bytes,
// are of nothing that is handed over.
constexpr int kLeastPage = 512;

bool isPage(int size, std::int64_t offset)
{
    return size >= kLeastPage && offset % size == 0;
}

} // namespace

PageHandOver::Keeping::Keeping(PageHandOver& pages) : m_before(std::exchange(t_keeping, &pages)) {}

PageHandOver::Keeping::~Keeping()
{
    t_keeping = m_before;
}

PageHandOver::Giving::Giving(PageHandOver& pages) : m_before(std::exchange(t_giving, &pages)) {}

PageHandOver::Giving::~Giving()
{
    t_giving = m_before;
}

PageHandOver::~PageHandOver()
{
    release();
}

void PageHandOver::release()
{
    if (m_bytes)
        ::munmap(m_bytes, m_mapped);
    m_bytes = nullptr;
    m_mapped = 0;
}

void PageHandOver::clear(std::size_t pages)
{
    m_offsets.clear();
    m_offsets.reserve(pages);
    if (m_pageSize != 0 && pages * std::size_t(m_pageSize) > m_mapped)
        release();
    m_room = pages;
    m_next = 0;
}

void PageHandOver::Read(const void* bytes, int size, std::int64_t offset)
{
    PageHandOver* const pages = t_keeping;
    if (!pages || !isPage(size, offset) || pages->m_offsets.size() >= pages->m_room)
        return;
    if (!pages->m_bytes) {
        const std::size_t mapped = pages->m_room * std::size_t(size);
        void* const room =
            ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (room == MAP_FAILED)
            return; // The writer reads its pages itself.
        pages->m_bytes = static_cast<char*>(room);
        pages->m_mapped = mapped;
        pages->m_pageSize = size;
    }
    if (size != pages->m_pageSize)
        return;
    std::memcpy(pages->m_bytes + pages->m_offsets.size() * std::size_t(size), bytes, std::size_t(size));
    pages->m_offsets.push_back(offset);
}

bool PageHandOver::Take(void* into, int size, std::int64_t offset)
{
    PageHandOver* const pages = t_giving;
    if (!pages || size != pages->m_pageSize)
        return false;
    // The writer asks in the order that the reader read, but for the pages that it holds already.
    for (std::size_t index = pages->m_next; index < pages->m_offsets.size(); ++index) {
        if (pages->m_offsets[index] != offset)
            continue;
        std::memcpy(into, pages->m_bytes + index * std::size_t(size), std::size_t(size));
        pages->m_next = index + 1;
        return true;
    }
    return false;
}

} // namespace Engine
