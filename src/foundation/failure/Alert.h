#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

// A message or a question for the user, in plain text.
struct Alert {
    enum class Kind { Information, Warning, Critical };

    Kind kind = Kind::Warning;
    // What follows the first blank line is shown as explanation, scrolling when it is long.
    std::wstring text;
    // The first is the default; none gives "OK". Escape chooses "Cancel", else "No", else the last.
    std::vector<std::wstring> buttons;
    // When not empty, the label of a check box such as "Don't ask again".
    std::wstring checkBox;
    // Empty for "Quillmark".
    std::wstring title;
    // The window to which it is modal; null for the active one, with the whole application waiting.
    QWidget* parent = nullptr;
    // The button that Escape chooses, where the buttons' titles don't say; -1 as above.
    int declining = -1;
    // Of a question: what is done where nobody is there to answer it, which a script is told in its place.
    std::wstring whenUnattended;
};

struct AlertAnswer {
    int button = 0; // An index into Alert::buttons.
    bool checked = false;
    bool unattended = false; // Nobody was asked, so the button is no consent to losing anything.
};

// The one way to show an alert. Returns when it has been answered. Main thread only.
AlertAnswer PresentAlert(const Alert& alert);
void PresentError(std::wstring text, QWidget* parent = nullptr);

// What becomes of an alert where nobody is there to ask: it goes to standard error, for the log, and is
// declined.
AlertAnswer LogAndDecline(const Alert& alert);

// The index of the button that declines the alert, as Escape does.
int DecliningButton(const Alert& alert);

// Presents all alerts while it lives: with dialogs in a program, from a script in a test, as a failure
// where nobody is there to ask. With no presenter, alerts go to standard error and are declined.
class ScopedAlertPresenter {
public:
    using Presenter = std::function<AlertAnswer(const Alert&)>;

    explicit ScopedAlertPresenter(Presenter presenter);
    ~ScopedAlertPresenter();
    // Presents as the presenters before this one would, as a script's hands the user what the user asked.
    AlertAnswer presentBeneath(const Alert& alert) const;
    ScopedAlertPresenter(const ScopedAlertPresenter&) = delete;
    ScopedAlertPresenter& operator=(const ScopedAlertPresenter&) = delete;

private:
    Presenter m_presenter;
};
