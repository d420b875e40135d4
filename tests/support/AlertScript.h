#pragma once

#include "foundation/failure/Alert.h"

#include <deque>

// Stands in for the user while it lives: records each alert and answers it as told, or else declines it.
class AlertScript {
public:
    AlertScript();

    // The next alert is answered with the button of that title; the test fails if it has none.
    void answer(std::wstring button, bool check = false) { m_answers.emplace_back(std::move(button), check); }
    // The texts shown since the last call, those that the failure reporter had queued included.
    std::vector<std::wstring> takeTexts();
    // The kinds of the alerts shown since the last call.
    std::vector<Alert::Kind> takeKinds() { return std::exchange(m_kinds, {}); }

private:
    AlertAnswer present(const Alert& alert);

    std::deque<std::pair<std::wstring, bool>> m_answers;
    std::vector<std::wstring> m_texts;
    std::vector<Alert::Kind> m_kinds;
    ScopedAlertPresenter m_presenter;
};
