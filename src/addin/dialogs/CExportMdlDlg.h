#pragma once

#include "addin/dialogs/CModalDialog.h"
#include "citation/IServer.h"

class QComboBox;
class QRadioButton;

// Asks into which library the document's records go: an open one, one on disk or a new one.
class CExportMdlDlg : public CModalDialog {
public:
    enum class ImportType { Import = 0, Export = 1 };

    explicit CExportMdlDlg(ImportType type);

    WT::ImportMode choice() const { return m_choice; }
    const std::wstring& libraryPath() const { return m_libraryPath; }

private:
    void LoadDialogData() override;
    bool SaveDialogData() override;
    void UpdateLibList();
    void updateControls();
    bool ChooseNewLib();
    void onClickBrowseButton();

    QRadioButton* m_openExisting;
    QRadioButton* m_createNew;
    QComboBox* m_libList;
    QPushButton* m_browseButton;
    WT::ImportMode m_choice = WT::ImportMode::OpenLibrary;
    std::wstring m_libraryPath;
};

// The path of a library file that the user picks; empty when that was cancelled.
std::wstring ChooseExistingLibrary(const std::wstring& folder);
