/*
 * Checks that a message box returns the code of the button chosen, and that a guard turns what an
 * action throws into at most one alert.
 */
#include "addin/messages/Failures.h"
#include "addin/messages/InkMessageBox.h"
#include "support/AlertScript.h"

#include <gtest/gtest.h>

TEST(AddinMessages, BoxAnswersWithTheButtonsCode)
{
    AlertScript alerts;
    alerts.answer(L"No");
    EXPECT_EQ(InkMessageBox(L"Go on?", MessageButtons::YesNoCancel), DialogResult::No);
    // The one scripted answer went to the first box; with none left, this one yields Cancel.
    EXPECT_EQ(InkMessageBox(L"Go on?", MessageButtons::YesNoCancel), DialogResult::Cancel);
}

TEST(AddinMessages, FailureIsShownOnceOrNotAtAll)
{
    using Texts = std::vector<std::wstring>;
    const std::pair<std::function<void()>, Texts> cases[] = {
        {[] { throw CUserException(); }, {}},
        {[] { RefuseCommand(L"No document."); }, {L"No document."}},
        {[] { throw std::runtime_error("Zu spät."); }, {L"Zu spät."}},
        {[] { throw std::runtime_error(""); }, {L"The operation failed."}},
        {[] { throw std::bad_alloc(); }, {L"There is not enough memory to complete the operation."}},
        {[] { throw 23008; }, {L"A error occurred. ID = 23008"}},
        {[] { throw short(-5); }, {L"A error occurred. ID = -5"}},
        {[] { throw 'x'; }, {L"The command could not be completed because of an unexpected error."}},
    };
    AlertScript alerts;
    for (const auto& [action, texts] : cases) {
        EXPECT_FALSE(RunGuarded(action));
        // Taking the texts also clears them, so that no case sees an earlier one's alert.
        EXPECT_EQ(alerts.takeTexts(), texts);
    }
}
