#include "writer/model/UndoStack.h"

#include <algorithm>

namespace Writer {

namespace {

constexpr std::size_t kMostSteps = 1000;
// Steps of a long document can each hold megabytes: beyond this the oldest go, but for the last.
constexpr std::size_t kMostBytes = std::size_t(128) << 20;

std::uint64_t newPosition()
{
    static std::uint64_t last = 0;
    return ++last;
}

} // namespace

UndoStack::UndoStack() : m_start(newPosition()) {}

void UndoStack::begin(std::wstring name)
{
    if (m_depth++ == 0)
        m_open = {std::move(name), {}};
}

void UndoStack::dropOldest()
{
    // Undoing all that is left leads no further back than the dropped step did.
    m_start = m_done.front().position;
    m_bytes -= m_done.front().bytes;
    m_done.pop_front();
}

void UndoStack::end()
{
    if (m_depth == 0 || --m_depth > 0 || m_open.toggles.empty())
        return;
    m_open.position = newPosition();
    for (const Entry& entry : m_undone)
        m_bytes -= entry.bytes;
    m_undone.clear();
    m_bytes += m_open.bytes;
    m_done.push_back(std::move(m_open));
    while (m_done.size() > kMostSteps || (m_bytes > kMostBytes && m_done.size() > 1))
        dropOldest();
}

void UndoStack::record(Toggle toggle, std::size_t bytes)
{
    const Step step(*this, {});
    m_open.toggles.push_back(std::move(toggle));
    m_open.bytes += bytes;
}

void UndoStack::joinLastSteps()
{
    if (m_depth > 0 || m_done.size() < 2 || m_done.back().name != m_done[m_done.size() - 2].name)
        return;
    // The joined step leads where the second did, not where the first did: a document saved between them
    // isn't what it leads to.
    Entry& first = m_done[m_done.size() - 2];
    std::ranges::move(m_done.back().toggles, std::back_inserter(first.toggles));
    first.bytes += m_done.back().bytes;
    first.position = m_done.back().position;
    m_done.pop_back();
}

void UndoStack::clear()
{
    m_done.clear();
    m_undone.clear();
    m_bytes = 0;
    m_start = newPosition();
}

UndoStack::Position UndoStack::position() const
{
    if (m_depth > 0 && !m_open.toggles.empty())
        return std::nullopt;
    return m_done.empty() ? m_start : m_done.back().position;
}

bool UndoStack::leadsTo(std::uint64_t position) const
{
    // Positions grow along the steps: those done rise to the one now, those undone fall from the last.
    const auto reaches = [position](const auto& entries, auto order) {
        return std::ranges::binary_search(entries, position, order, &Entry::position);
    };
    return position == m_start || reaches(m_done, std::less{}) || reaches(m_undone, std::greater{});
}

void UndoStack::undo()
{
    if (!canUndo())
        return;
    Entry& entry = m_undone.emplace_back(std::move(m_done.back()));
    m_done.pop_back();
    std::for_each(entry.toggles.rbegin(), entry.toggles.rend(), [](Toggle& toggle) { toggle(); });
}

void UndoStack::redo()
{
    if (!canRedo())
        return;
    Entry& entry = m_done.emplace_back(std::move(m_undone.back()));
    m_undone.pop_back();
    for (Toggle& toggle : entry.toggles)
        toggle();
}

} // namespace Writer
