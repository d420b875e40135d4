#include "desktop/shell/confirm/QMConfirmDialogController.h"

#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "platform/settings/PreferenceDomain.h"

namespace {

using enum ConfirmAnswer;

struct Button {
    const char* title;
    ConfirmAnswer answer;
};

struct Question {
    ConfirmKind kind;
    const char* key;
    const char* message;
    const char* explanation;
    std::vector<Button> buttons; // The first is the default.
};

const Question& questionOf(ConfirmKind kind)
{
    constexpr const char* cannotUndo = "This action cannot be undone.";
    constexpr const char* saveChanges = "Save changes to record?";
    constexpr const char* changesLost = "If you don't save, your changes will be lost.";
    static const std::vector<Button> deleteOrCancel{{"Delete", Yes}, {"Cancel", Cancel}};
    static const std::vector<Button> removeOrCancel{{"Remove", Yes}, {"Cancel", Cancel}};
    static const Question questions[] = {
        {ConfirmKind::DeleteReferences, "ShowDeleteDialog", "", cannotUndo, deleteOrCancel},
        {ConfirmKind::DeleteGroup, "ShowDeleteGroupDialog", "", cannotUndo, deleteOrCancel},
        {ConfirmKind::DeleteFromGroup, "ShowDeleteFromDialog", "", cannotUndo, removeOrCancel},
        {ConfirmKind::DeleteGroupSet, "ShowDeleteGroupSet", "", cannotUndo, deleteOrCancel},
        {ConfirmKind::SaveReference,
         "ShowSaveDialog",
         saveChanges,
         changesLost,
         {{"Save", Yes}, {"Cancel", Cancel}, {"Don't Save", No}}},
        {ConfirmKind::SaveQuickEdit,
         "ShowSaveDialog",
         saveChanges,
         changesLost,
         {{"Save", Yes}, {"Don't Save", No}}},
        {ConfirmKind::FindFullText,
         "ShowFindFullTextDialog",
         "Full text will be downloaded in the background.  Do you wish to continue?",
         "This may slow down the performance of other activities.\n\n"
         "We recommend you select a wide range of records.\n\n"
         "Success of finding full text files depends on access to on-line sources.",
         {{"Continue", Yes}, {"Cancel", Cancel}}},
        {ConfirmKind::UpdateAllFields,
         "ShowRecordUpdateUpdateAllFieldsDialog",
         "Are you sure you want to update all fields?",
         "You have made changes to the reference.  Updating all fields may overwrite some of those changes.",
         {{"No", No}, {"Yes", Yes}}},
        {ConfirmKind::NoUpdateNeeded,
         "ShowRecordUpdateNoUpdateDialog",
         "All selected references are up to date.",
         "Check back later for more updates.",
         {{"OK", Yes}}},
    };
    return *std::ranges::find(questions, kind, &Question::kind);
}

std::wstring textOf(const Question& question, const std::wstring& prompt)
{
    if (prompt.find(L"\r\r") != prompt.npos)
        return prompt;
    const std::wstring message = prompt.empty() ? wLocalString(question.message) : prompt;
    return (message.empty() ? L"" : message + L"\r\r") + wLocalString(question.explanation);
}

} // namespace

QMConfirmDialogController::QMConfirmDialogController(ConfirmKind kind, std::wstring prompt)
    : m_kind(kind), m_prompt(std::move(prompt))
{
}

bool QMConfirmDialogController::getShowDlgPref() const
{
    return IsConfirmationShown(questionOf(m_kind).key);
}

ConfirmAnswer QMConfirmDialogController::doModal(QWidget* window) const
{
    if (!getShowDlgPref())
        return Yes;

    const Question& question = questionOf(m_kind);
    Alert alert{.kind = question.buttons.size() > 1 ? Alert::Kind::Warning : Alert::Kind::Information,
                .text = textOf(question, m_prompt),
                .checkBox = wLocalString("Do not show this message again"),
                .parent = window};
    for (const Button& button : question.buttons)
        alert.buttons.push_back(wLocalString(button.title));

    const AlertAnswer chosen = PresentAlert(alert);
    const ConfirmAnswer answer = chosen.unattended ? Cancel : question.buttons.at(chosen.button).answer;
    if (answer != Cancel)
        Platform::PreferenceDomain::application().setValue(question.key, QString(chosen.checked ? "F" : "T"));
    return answer;
}

bool IsConfirmationShown(std::string_view key)
{
    // Whatever is not a clear "no" asks: going ahead unasked can't be undone.
    const QString value = Platform::PreferenceDomain::application().value(key).toString();
    return value != "F" && value != "0" && value != "false";
}
