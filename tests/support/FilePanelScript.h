#pragma once

#include "foundation/files/FilePanel.h"

#include <deque>

// Stands in for the user while it lives: records each file panel and answers it as told, or else cancels it.
class FilePanelScript {
public:
    FilePanelScript();

    // The next panel is answered with this path, after `whileOpen` has had the chance to set its accessory.
    void answer(const CPath& path, int type = 0, std::function<void(const FilePanel&)> whileOpen = {});
    void answerMany(std::vector<CPath> paths) { m_answers.push_back({{std::move(paths)}, {}}); }
    // The panels shown since the last call.
    std::vector<FilePanel> takePanels() { return std::exchange(m_panels, {}); }

private:
    struct Step {
        FilePanelAnswer answer;
        std::function<void(const FilePanel&)> whileOpen;
    };

    FilePanelAnswer present(const FilePanel& panel);

    std::deque<Step> m_answers;
    std::vector<FilePanel> m_panels;
    ScopedFilePanelPresenter m_presenter;
};
