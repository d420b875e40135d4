#include "writer/model/UndoStack.h"

#include <algorithm>

namespace Writer {

constexpr std::size_t kMostSteps = 1000;

void UndoStack::begin(std::wstring name)
{
    if (m_depth++ == 0)
        m_open = {std::move(name), {}};
}

void UndoStack::end()
{
    if (m_depth == 0 || --m_depth > 0 || m_open.toggles.empty())
        return;
    m_done.push_back(std::move(m_open));
    m_undone.clear();
    if (m_done.size() > kMostSteps)
        m_done.pop_front();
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
    std::ranges::move(m_done.back().toggles, std::back_inserter(m_done[m_done.size() - 2].toggles));
    m_done.pop_back();
}

void UndoStack::encloseLastStep(const Toggle& toggle)
{
    if (m_depth > 0 || m_done.empty())
        return;
    std::vector<Toggle>& toggles = m_done.back().toggles;
    toggles.insert(toggles.begin(), toggle);
    toggles.push_back(toggle);
}

void UndoStack::clear()
{
    m_done.clear();
    m_undone.clear();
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
