#pragma once

#include "addin/dialogs/CModalDialog.h"
#include "addin/dialogs/citations/EditedCitations.h"

class CitationEditor;
class CitationOutline;
class QLabel;
class QMenu;

// The commands that the dialog offers beside its own.
struct CEditCitationsToolsCallback {
    std::function<void(std::vector<WT::Citation>)> editLibraryReferences;
    // The edits are written to the document before any of these runs.
    std::function<void()> reformat, formatBibliography, exportLibrary;
};

// Edit & Manage Citations. It changes the list that it is given, which the caller applies after Ok.
class CEditCitationDlg : public CModalDialog {
public:
    CEditCitationDlg(EditedCitations& citations, CEditCitationsToolsCallback tools);

    // Reads the list again if the document has changed, as it does when a format result comes.
    void RefreshDlg();
    // Whether edits were written for a tool, which may have been cancelled before it formatted them.
    bool hasAppliedEdits() const { return m_hasAppliedEdits; }

private:
    QMenu* makeRowMenu();
    QMenu* makeToolsMenu();
    void LoadDialogData() override;
    void RefreshList(int selected);
    void onSelectionChanged();
    // The entry that the selected one would change places with, one row up or down.
    std::optional<int> neighbour(int rows) const;
    void move(int rows);
    void OnInsertCitation();
    void OnUpdateReference();
    void OnRemoveCitation();
    std::vector<WT::Citation> FindCitations(const std::wstring& query, int citationsInGroup);
    void runTool(const std::function<void()>& tool);
    int selected() const;

    EditedCitations& m_citations;
    CEditCitationsToolsCallback m_tools;
    CitationOutline* m_outline;
    CitationEditor* m_editor;
    QPushButton* m_upButton;
    QPushButton* m_downButton;
    QPushButton* m_rowButton;
    QList<QAction*> m_referenceActions; // Those that don't apply to a note.
    QLabel* m_status;
    bool m_isSearching = false;
    bool m_hasAppliedEdits = false;
};
