#pragma once

#include <QDialog>

#include <functional>
#include <string>

// Answers the next modal dialog of type `Dialog` that shows, as it shows, from the dialog's own loop: the
// answers wait for the dialogs' show events, not for the clock. Answers wait in the order they were asked
// for, and each takes the first dialog of its type that shows after it: one asked for inside another's
// answer takes the dialog that the answer opens. A dialog that shows again, as the same one for the next
// item, is a next dialog again. A progress window isn't one (OnceProgressShows works those). The test fails,
// as it ends, for each answer that no dialog came for.
//
//     OnNextDialog<QMChangeTextController>([](QMChangeTextController& dialog) { dialog.accept(); });
//     run("edit.changeText");
template <class Dialog = QDialog>
void OnNextDialog(std::type_identity_t<std::function<void(Dialog&)>> answer);

namespace NextDialog {

using Takes = std::function<bool(QDialog&)>;
void Await(std::string kind, Takes takes, std::function<void(QDialog&)> answer);
// Fails the running test for each answer that still waits, and forgets them. TestMain calls it as a test
// ends.
void FailUnanswered();

} // namespace NextDialog

template <class Dialog>
void OnNextDialog(std::type_identity_t<std::function<void(Dialog&)>> answer)
{
    NextDialog::Await(
        Dialog::staticMetaObject.className(),
        [](QDialog& dialog) { return dynamic_cast<Dialog*>(&dialog) != nullptr; },
        [answer = std::move(answer)](QDialog& dialog) { answer(dynamic_cast<Dialog&>(dialog)); });
}
