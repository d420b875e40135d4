/*
 * Answers alerts from a queue: the presenter made in the constructor routes each alert into
 * present(), which notes its text and kind and then takes the next scripted answer from the front.
 */
#include "support/AlertScript.h"

#include "foundation/failure/FailureReporter.h"

#include <gtest/gtest.h>

AlertScript::AlertScript() : m_presenter([this](const Alert& alert) { return present(alert); })
{
    FailureReporter::shared().clearAllErrors();
}

std::vector<std::wstring> AlertScript::takeTexts()
{
    // Has to come before the texts are taken: the alerts that it raises pass through present() and
    // add to m_texts.
    FailureReporter::shared().handleReport();
    return std::exchange(m_texts, {});
}

AlertAnswer AlertScript::present(const Alert& alert)
{
    m_texts.push_back(alert.text);
    m_kinds.push_back(alert.kind);
    if (m_answers.empty())
        return {DecliningButton(alert)};

    const auto [title, check] = m_answers.front();
    m_answers.pop_front();
    // An alert that names no buttons counts as one with a single OK, so the answer L"OK" gives
    // index 0.
    const auto buttons = alert.buttons.empty() ? std::vector<std::wstring>{L"OK"} : alert.buttons;
    const auto button = std::ranges::find(buttons, title);
    if (button == buttons.end()) {
        ADD_FAILURE() << "No button " << title << " in the alert: " << alert.text;
        return {DecliningButton(alert)};
    }
    return {static_cast<int>(button - buttons.begin()), check};
}
