/*
 * Routes each alert to the newest living ScopedAlertPresenter, or to the error stream when there
 * is none. The presenters form a stack of addresses that their constructors and destructors
 * maintain, and presentBeneath lets one hand an alert to the next older.
 */
#include "foundation/failure/Alert.h"

#include "foundation/strings/LocalString.h"

#include <algorithm>
#include <iostream>

namespace {

// The newest presents.
std::vector<const ScopedAlertPresenter::Presenter*>& presenters()
{
    static auto& presenters =
        *new std::vector<const ScopedAlertPresenter::Presenter*>; // Outlives static scopes.
    return presenters;
}

} // namespace

AlertAnswer PresentAlert(const Alert& alert)
{
    if (!presenters().empty())
        return (*presenters().back())(alert);
    return LogAndDecline(alert);
}

AlertAnswer LogAndDecline(const Alert& alert)
{
    std::string text = Common::ToUTF8(alert.text);
    std::ranges::replace(text, '\r', '\n');
    std::cerr << text << std::endl;
    return {.button = DecliningButton(alert), .unattended = true};
}

void PresentError(std::wstring text, QWidget* parent)
{
    PresentAlert({.kind = Alert::Kind::Critical, .text = std::move(text), .parent = parent});
}

int DecliningButton(const Alert& alert)
{
    if (alert.declining >= 0 && alert.declining < std::ssize(alert.buttons))
        return alert.declining;
    // Cancel wins over No wherever they stand: Yes, No, Cancel gives 2.
    for (const char* title : {"Cancel", "No"}) {
        if (const auto found = std::ranges::find(alert.buttons, wLocalString(title));
            found != alert.buttons.end())
            return static_cast<int>(found - alert.buttons.begin());
    }
    // Otherwise the last button, or 0 when there are none.
    return std::max(static_cast<int>(alert.buttons.size()) - 1, 0);
}

ScopedAlertPresenter::ScopedAlertPresenter(Presenter presenter) : m_presenter(std::move(presenter))
{
    // The list holds the address, so the object has to stay where it is while it lives.
    presenters().push_back(&m_presenter);
}

AlertAnswer ScopedAlertPresenter::presentBeneath(const Alert& alert) const
{
    // PresentAlert would start again at the newest presenter, perhaps this one, so this goes by
    // its own place in the list.
    const auto self = std::ranges::find(presenters(), &m_presenter);
    return self != presenters().end() && self != presenters().begin() ? (**(self - 1))(alert)
                                                                      : LogAndDecline(alert);
}

ScopedAlertPresenter::~ScopedAlertPresenter()
{
    // Removed by address rather than from the end, so scopes may end in any order.
    std::erase(presenters(), &m_presenter);
}
