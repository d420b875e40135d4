/*
 * Builds an Alert from a title, a message and up to three button texts, presents it, and
 * translates the index of the chosen button back into an AlertButton.
 */
#include "widgets/alerts/QMBasicAlert.h"

#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"

AlertButton QMBasicAlert(const std::wstring& title, const std::wstring& message,
                         const std::wstring& defaultButton, const std::wstring& alternateButton,
                         const std::wstring& otherButton)
{
    const bool hasHeading = !title.empty() && title != wLocalString("Quillmark");
    Alert alert{.text = hasHeading ? title + L"\r\r" + message : message,
                .buttons = {defaultButton.empty() ? wLocalString("OK") : defaultButton}};
    // Kept parallel to alert.buttons: with otherButton alone given, the buttons are {default,
    // other}, and index 1 gives Other, not Alternate.
    std::vector answers{AlertButton::Default};
    for (const auto& [button, answer] :
         {std::pair{alternateButton, AlertButton::Alternate}, std::pair{otherButton, AlertButton::Other}}) {
        if (!button.empty()) {
            alert.buttons.push_back(button);
            answers.push_back(answer);
        }
    }
    return answers.at(PresentAlert(alert).button);
}
