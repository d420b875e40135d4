#pragma once

#include <QDialogButtonBox>

#include <string>

class QDialog;
class QFormLayout;
class QWidget;

// What the sign-in and sign-up dialogs share: their width, their buttons, their alerts and their size, which
// the account's sync status takes too.
namespace AccountDialog {

// The e-mail address's field is at least as wide as that many of its font's characters.
inline constexpr int kFieldCharacters = 42;

// The buttons under the form, Help opening the dialog's help.
QDialogButtonBox* Buttons(QDialog& dialog, QDialogButtonBox::StandardButtons buttons);
// What the dialog can't take, as an alert of the program's name that stays over it.
void Refuse(const std::wstring& message, QWidget* parent);
// As wide as the dialog would be, within the screen, and as tall as its wrapped lines then are: Qt keeps a
// dialog that it sizes itself to two thirds of the screen's width, and the height of its own width, which
// cut the lines of a large font off.
void Fit(QDialog& dialog);

} // namespace AccountDialog
