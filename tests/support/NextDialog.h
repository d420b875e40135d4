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

// Answers, as OnNextDialog would, each modal dialog of type `Dialog` that shows while it lives and that no
// OnNextDialog waits for, and that `takes` when one is given. None need come: it serves the commands that
// may or may not ask, and those that ask again until they have an answer they take.
//
//     const OnEachDialog<LoginDialog> signIn([&](LoginDialog& dialog) { ++asked, dialog.reject(); });
template <class Dialog = QDialog>
class OnEachDialog;

namespace NextDialog {

using Takes = std::function<bool(QDialog&)>;
void Await(std::string kind, Takes takes, std::function<void(QDialog&)> answer);
// Answers until Stop is given what it returned.
int Stand(Takes takes, std::function<void(QDialog&)> answer);
void Stop(int standing);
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

template <class Dialog>
class OnEachDialog {
public:
    explicit OnEachDialog(std::function<void(Dialog&)> answer, std::function<bool(Dialog&)> takes = {})
        : m_standing(NextDialog::Stand(
              [takes = std::move(takes)](QDialog& dialog) {
                  auto* const shown = dynamic_cast<Dialog*>(&dialog);
                  return shown && (!takes || takes(*shown));
              },
              [answer = std::move(answer)](QDialog& dialog) { answer(dynamic_cast<Dialog&>(dialog)); }))
    {
    }
    ~OnEachDialog() { NextDialog::Stop(m_standing); }
    OnEachDialog(const OnEachDialog&) = delete;
    OnEachDialog& operator=(const OnEachDialog&) = delete;

private:
    int m_standing;
};
