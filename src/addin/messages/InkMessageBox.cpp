/*
 * Builds an alert from a text and a choice of buttons, titled with the name kept in theApp. The
 * buttons' titles and results stay side by side in one list, so the position of the chosen button
 * leads straight back to its result.
 */
#include "addin/messages/InkMessageBox.h"

#include "foundation/failure/Alert.h"

CApplication theApp;

namespace {

struct Button {
    const char* title;
    DialogResult result;
};

std::vector<Button> buttonsOf(MessageButtons buttons)
{
    constexpr Button ok{"OK", DialogResult::Ok}, cancel{"Cancel", DialogResult::Cancel};
    constexpr Button abort{"Abort", DialogResult::Abort}, retry{"Retry", DialogResult::Retry};
    constexpr Button yes{"Yes", DialogResult::Yes}, no{"No", DialogResult::No};
    switch (buttons) {
    case MessageButtons::Ok: break;
    case MessageButtons::OkCancel: return {ok, cancel};
    case MessageButtons::AbortRetryCancel: return {abort, retry, cancel};
    case MessageButtons::YesNoCancel: return {yes, no, cancel};
    case MessageButtons::YesNo: return {yes, no};
    case MessageButtons::RetryCancel: return {retry, cancel};
    }
    // Ok comes here through its break, so the list holds at least one button.
    return {ok};
}

} // namespace

DialogResult InkMessageBox(std::wstring text, MessageButtons buttons)
{
    const std::vector<Button> shown = buttonsOf(buttons);
    Alert alert;
    alert.text = std::move(text);
    alert.title = theApp.GetAppName();
    for (const Button& button : shown)
        alert.buttons.push_back(wLocalString(button.title));
    const auto chosen = static_cast<std::size_t>(PresentAlert(alert).button);
    // Any position outside the list counts as Cancel, even for YesNo, which has no such button;
    // the cast turns a negative one into a huge index.
    return chosen < shown.size() ? shown[chosen].result : DialogResult::Cancel;
}
