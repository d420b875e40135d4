#include "writer/model/UndoStack.h"

#include <algorithm>

namespace Writer {

namespace {

constexpr std::size_t kMostSteps = 1000;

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

void UndoStack::end()
{
    if (m_depth == 0 || --m_depth > 0 || m_open.toggles.empty())
        return;
    m_open.position = newPosition();
    m_done.push_back(std::move(m_open));
    m_undone.clear();
    if (m_done.size() > kMostSteps) {
        // Undoing all that is left leads no further back than the dropped step did.
        m_start = m_done.front().position;
        m_done.pop_front();
    }
}

void UndoStack::record(Toggle toggle)
{
    const Step step(*this, {});
    m_open.toggles.push_back(std::move(toggle));
}

void UndoStack::joinLastSteps()
{
    if (m_depth > 0 || m_done.size() < 2 || m_done.back().name != m_done[m_done.size() - 2].name)
        return;
    // The joined step leads where the second did, not where the first did: a document saved between them
    // isn't what it leads to.
    Entry& first = m_done[m_done.size() - 2];
    std::ranges::move(m_done.back().toggles, std::back_inserter(first.toggles));
    first.position = m_done.back().position;
    m_done.pop_back();
}

void UndoStack::clear()
{
    m_done.clear();
    m_undone.clear();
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
