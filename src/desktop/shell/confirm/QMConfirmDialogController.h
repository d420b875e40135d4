#pragma once

#include <string>
#include <string_view>

class QWidget;

enum class ConfirmKind {
    DeleteReferences = 0,
    DeleteGroup = 1,
    SaveReference = 2, // Save, Don't Save, Cancel
    DeleteFromGroup = 3,
    FindFullText = 5,
    DeleteGroupSet = 6,
    SaveQuickEdit = 7, // Save, Don't Save
    UpdateAllFields = 10,
    NoUpdateNeeded = 11,
};

// Yes stands for the button that goes ahead: Delete, Save, Continue.
enum class ConfirmAnswer { Yes, No, Cancel };

// A question that the user can switch off.
//
//     if (QMConfirmDialogController(ConfirmKind::DeleteGroup, prompt).doModal(window) == ConfirmAnswer::Yes)
class QMConfirmDialogController {
public:
    // The prompt replaces the kind's message, and what follows "\r\r" in it replaces its explanation.
    explicit QMConfirmDialogController(ConfirmKind kind, std::wstring prompt = {});

    // False once the user has asked not to see it again.
    bool getShowDlgPref() const;
    // Yes, without asking, when it is switched off; Cancel, whatever its buttons, when nobody is there to
    // ask. Without a window the whole application waits.
    ConfirmAnswer doModal(QWidget* window) const;

private:
    ConfirmKind m_kind;
    std::wstring m_prompt;
};

// The one way to read a "Show...Dialog" setting, which holds "T" or "F", or in older files "1" or "0".
bool IsConfirmationShown(std::string_view key);
