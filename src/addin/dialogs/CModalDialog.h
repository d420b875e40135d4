#pragma once

#include "addin/messages/Failures.h"
#include "addin/messages/InkMessageBox.h"
#include "foundation/text/QtText.h"

#include <QDialog>

#include <optional>

class QDialogButtonBox;
class QHeaderView;
class QVBoxLayout;

// A dialog of the add-in. A command makes it on its stack, runs it with DoModal and, after Ok, reads from it
// what the user chose. The word processor waits meanwhile.
class CModalDialog : public QDialog {
public:
    // Once only. Escape and the close box cancel.
    DialogResult DoModal();

    void accept() override;
    void reject() override { EndDialog(DialogResult::Cancel); }

protected:
    // "%@" in the title stands for the active server's name.
    CModalDialog(std::string_view title, int helpId);

    // Runs before the window shows. What it throws ends the command.
    virtual void LoadDialogData() {}
    // On OK. False keeps the dialog open, once the user has been told why.
    virtual bool SaveDialogData() { return true; }
    virtual int GetHelpID() const { return m_helpId; }

    void EndDialog(DialogResult result);
    QVBoxLayout* content() const { return m_content; }
    // Help, Cancel and OK at first.
    QDialogButtonBox* buttons() const { return m_buttons; }
    QPushButton* okButton() const;
    // One that Return doesn't press.
    QPushButton* makeButton(std::string_view title, std::function<void()> action);
    // For a slot, which nothing may be thrown from.
    static auto guarded(std::function<void()> action)
    {
        return [action = std::move(action)] { RunGuarded(action); };
    }

    // These are restored now and kept, under that name, when the dialog closes.
    void autosaveFrame(const std::string& name, QSize firstSize);
    void autosaveColumns(const std::string& name, QHeaderView* header);

private:
    void OnHelp();

    int m_helpId;
    QVBoxLayout* m_content;
    QDialogButtonBox* m_buttons;
    std::optional<DialogResult> m_result;
};
