#include "desktop/sync/AccountDialog.h"

#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/frames/WindowFrame.h"

#include <QDialog>

#include <algorithm>

namespace AccountDialog {

QDialogButtonBox* Buttons(QDialog& dialog, QDialogButtonBox::StandardButtons buttons)
{
    auto* box = new QDialogButtonBox(buttons | QDialogButtonBox::Help);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(box, &QDialogButtonBox::helpRequested, [] { QMHelpContext::shared().onHelpbutton(); });
    return box;
}

void Refuse(const std::wstring& message, QWidget* parent)
{
    PresentAlert({.kind = Alert::Kind::Warning,
                  .text = message,
                  .buttons = {wLocalString("OK")},
                  .title = L"Quillmark",
                  .parent = parent});
    // The field that the caller gives the keyboard to takes it only in the active window, which the closed
    // alert leaves to the window manager to give back, where one runs at all.
    if (parent)
        parent->window()->activateWindow();
}

void Fit(QDialog& dialog)
{
    const int width = std::min(dialog.sizeHint().width(), RoomOnScreen(dialog).width());
    const int height = dialog.heightForWidth(width);
    dialog.resize(width, height > 0 ? height : dialog.sizeHint().height());
}

} // namespace AccountDialog
