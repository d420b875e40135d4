/*
 * Records each file panel and answers it from a queue, first in, first out; an empty queue gives a
 * default answer.
 */
#include "support/FilePanelScript.h"

FilePanelScript::FilePanelScript() : m_presenter([this](const FilePanel& panel) { return present(panel); }) {}

void FilePanelScript::answer(const CPath& path, int type, std::function<void(const FilePanel&)> whileOpen)
{
    m_answers.push_back({{{path}, type}, std::move(whileOpen)});
}

FilePanelAnswer FilePanelScript::present(const FilePanel& panel)
{
    m_panels.push_back(panel);
    if (m_answers.empty())
        return {};
    const Step step = m_answers.front();
    // Taken off before whileOpen runs, so that a panel opened from there gets the next step; hence
    // the copy above.
    m_answers.pop_front();
    if (step.whileOpen)
        step.whileOpen(panel);
    return step.answer;
}
