#pragma once

#include "desktop/shell/library/ILibraryWindow.h"
#include "services/ITermLists.h"

#include <QDialog>
#include <QPointer>

class ITermSource;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMCustomNSTableView;
class QPushButton;
class QTabWidget;
class TermTableModel;

// A dialog, the window of the term lists of the open libraries: the Lists tab makes, renames, deletes, fills,
// imports, exports and links lists and sets their delimiters; the Terms tab shows the terms of the current
// list, finds them as the user types, adds, edits, deletes, copies and pastes them, and inserts them into the
// field that it was opened from. Everything lives in the engine; the window holds no copy of terms.
class QMTermListDialogController : public QDialog {
    Q_OBJECT

public:
    enum Tab { TermsTab = 0, ListsTab = 1 };

    explicit QMTermListDialogController(QWidget* parent = nullptr);
    ~QMTermListDialogController() override;

    // Fills the library popup, front library first.
    void loadPopups();
    // Binds to `library` (null for the front one), selects the list at `listIndex`, and shows `tab`. Chosen
    // terms are inserted into `refView`, when there is one.
    void initDialog(int listIndex, ITermSource* refView, Tab tab, ILibraryWindow* library = nullptr);

    bool isReadOnly() const { return m_isReadOnly; }
    const CBasePtr<Quillmark::ITermList>& currentList() const { return m_pTermList; }
    int currentListIndex() const { return m_selTermList; }
    QStringList termListNames() const;

    // The Lists tab.
    void onCreateList();
    void onRenameList();
    void onDeleteList();
    void onUpdateList();
    void onImportList();
    void onExportList();
    void onLinkLists();
    void selectList(int index);
    void selectLibrary(int index);

    // The Terms tab.
    void onNewTerm();
    void onEditTerm();
    void onDeleteTerm();
    void onInsertTerm();
    void scrollToMatch(const QString& text);
    // False when nothing was copied, as after a cancel.
    bool copyTermsToPasteboard();
    bool insertTermsFromPasteboard();
    void updateTableView();

    QTabWidget& tabs() const { return *m_TabView; }
    QComboBox& libraries() const { return *m_dbNames; }
    QListWidget& listsView() const { return *m_listsTableView; }
    QMCustomNSTableView& termsView() const { return *m_termsTableView; }
    QLabel& countText() const { return *m_displayCountOfTerms; }
    QPushButton& button(std::string_view name) const;
    QCheckBox& delimiterBox(int bit) const;
    QCheckBox& customBox() const { return *m_CustomCheck; }
    QLineEdit& customField() const { return *m_sCustomDelimField; }

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildListsTab(QWidget& tab);
    void buildTermsTab(QWidget& tab);
    void setTermListsArray();
    void initTermsList();
    void buildTermListsArray();
    void saveChangesToLibrary();
    void setListViewControls();
    void setTermViewControls();
    void updateTermListItemCount();
    void onTabChanged(int tab);
    void updateHeaderView();
    int columnWidth(int column);
    void fitFullNameColumn();
    void fitTerms();
    std::vector<int> selectedTermRows() const;
    void selectTermRow(std::optional<int> row, bool extend);
    ILibraryWindow* library() const;

    std::vector<QPointer<ILibraryWindow>> m_libraryList;
    CBasePtr<Quillmark::ITermLists> m_pTermsList;
    CBasePtr<Quillmark::ITermList> m_pTermList;
    int m_curDBSelection = -1;
    int m_selTermList = 0;
    ITermSource* m_pRefView = nullptr;
    QPointer<QObject> m_refViewObject; // m_pRefView, as long as it lives.
    bool m_isReadOnly = true;
    Quillmark::TermDelimiters m_delimiters; // As last read from the current list.

    QComboBox* m_dbNames;
    QTabWidget* m_TabView;
    QListWidget* m_listsTableView;
    QMCustomNSTableView* m_termsTableView;
    TermTableModel* m_terms;
    int m_abbreviationsWidth = 0;
    int m_fullNameWidth = 0;
    bool m_fitted = false; // Whether the window has been made as wide as its terms.
    QLabel* m_displayCountOfTerms;
    std::map<std::string, QPushButton*, std::less<>> m_buttons;
    std::map<int, QCheckBox*> m_delimiterBoxes;
    QCheckBox* m_CustomCheck;
    QLineEdit* m_sCustomDelimField;
};
