#pragma once

#include "addin/dialogs/CModalDialog.h"

class CEmbeddedLibraryDatabase;
class QMCategoriesTableViewController;
class RecordListPane;
class RecordPreview;

// Configure Categories: the user sorts the cited references into categories. It changes the database, which
// the caller stores after Ok.
class CConfigureBibliographyCategoriesDlg : public CModalDialog {
public:
    explicit CConfigureBibliographyCategoriesDlg(CEmbeddedLibraryDatabase& database);

private:
    QWidget* makeCategoriesPane();
    void LoadDialogData() override;
    bool SaveDialogData() override;
    void showSelectedGroup();
    // Those of the selected group that match the query, with that row selected.
    void RefreshRecordList(int row);
    void onReferencesMoved();
    // The row to select once the selected references have gone into another category.
    int rowAfterMove() const;
    void OnSearch(const std::wstring& query);
    void updatePreview();

    QMCategoriesTableViewController* m_categories;
    QPushButton* m_deleteButton;
    RecordPreview* m_preview;
    RecordListPane* m_records;
    std::wstring m_query;
};
