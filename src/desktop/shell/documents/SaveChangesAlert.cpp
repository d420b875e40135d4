/*
 * Turns a three-button warning into one answer, whether the document may close, and runs `save`
 * only when the first button is chosen.
 */
#include "desktop/shell/documents/SaveChangesAlert.h"

#include "desktop/shell/windows/AppWindow.h"
#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"

bool AskToSaveChanges(QWidget* window, const QString& displayName, const std::function<bool()>& save)
{
    BringToFront(window);
    const Alert question{
        .kind = Alert::Kind::Warning,
        .text = wLocalString(
            "Do you want to save the changes you made to \"%@\"?\r\rYour changes will be lost if "
            "you don't save them.",
            displayName),
        .buttons = {wLocalString("Save"), wLocalString("Don't Save"), wLocalString("Cancel")},
        .parent = window};
    const AlertAnswer answer = PresentAlert(question);
    // Comes before the switch, so that no button counts as chosen when nobody answered.
    if (answer.unattended)
        return false;
    // The numbers are places in `buttons`, so the two must change together.
    switch (answer.button) {
    case 0: return save();
    case 1: return true;
    default: return false;
    }
}
