#include "desktop/shell/controllers/CGeneralController.h"

#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/strings/LocalString.h"

namespace Controller {
namespace {

using enum Answer;

const std::map<Buttons, std::vector<Answer>> kButtonSets = {
    {Buttons::Ok, {Ok}},         {Buttons::OkCancel, {Ok, Cancel}},
    {Buttons::YesNo, {Yes, No}}, {Buttons::YesNoCancel, {Yes, No, Cancel}},
    {Buttons::NoYes, {No, Yes}}, {Buttons::RetryCancel, {Retry, Cancel}},
};

const std::map<Answer, std::string_view> kTitles = {
    {Ok, "OK"}, {Cancel, "Cancel"}, {Retry, "Retry"}, {Yes, "Yes"}, {No, "No"},
};

} // namespace

CGeneralController::CGeneralController(QObject* parent)
    : QObject(parent), m_messages(MessageBus::application())
{
}

CGeneralController::CGeneralController(ILibraryWindow& library)
    : QObject(&library), m_messages(library.messages()), m_library(&library)
{
}

Answer CGeneralController::DisplayWarning(std::wstring text, Buttons buttons) const
{
    return display(Alert::Kind::Warning, std::move(text), buttons);
}

Answer CGeneralController::DisplayMessage(std::wstring text, Buttons buttons) const
{
    return display(Alert::Kind::Information, std::move(text), buttons);
}

int CGeneralController::DisplayCustom(Alert::Kind kind, std::wstring text,
                                      std::vector<std::wstring> buttonTitles) const
{
    return PresentAlert({.kind = kind,
                         .text = std::move(text),
                         .buttons = std::move(buttonTitles),
                         .parent = m_library ? m_library->window() : nullptr})
        .button;
}

Answer CGeneralController::display(Alert::Kind kind, std::wstring text, Buttons buttons) const
{
    const std::vector<Answer>& answers = kButtonSets.at(buttons);
    std::vector<std::wstring> titles;
    for (const Answer answer : answers)
        titles.push_back(wLocalString(kTitles.at(answer)));
    return answers.at(DisplayCustom(kind, std::move(text), std::move(titles)));
}

} // namespace Controller
