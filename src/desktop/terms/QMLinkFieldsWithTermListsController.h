#pragma once

#include "desktop/shell/library/ILibraryWindow.h"
#include "services/ITermLists.h"

#include <QDialog>
#include <QPointer>

#include <map>

class QComboBox;
class QPushButton;
class QTableWidget;

// A dialog that chooses which term list each linkable field of the open libraries is linked to. Choices are
// kept for every library shown; OK writes them all, and Cancel none.
class QMLinkFieldsWithTermListsController : public QDialog {
    Q_OBJECT

public:
    // Shows `library` first; null for the front one.
    explicit QMLinkFieldsWithTermListsController(ILibraryWindow* library, QWidget* parent);

    QComboBox& libraries() const { return *m_dbNames; }
    QTableWidget& table() const { return *m_table; }
    QPushButton& okButton() const { return *m_ok; }
    // The choice of a row: 0 for none, else the list's position plus one.
    void setChoice(int row, int choice);

    // False when a link could not be written; that has been reported.
    bool save();

private:
    void showLibrary(int index);

    std::vector<QPointer<ILibraryWindow>> m_libraries;
    std::vector<std::pair<Field, QString>> m_fieldList;
    std::map<int, std::vector<int>> m_dbFields; // By library, in the order of m_fieldList.
    CBasePtr<Quillmark::ITermLists> m_pTermsList;
    int m_curDBSelection = -1;
    QComboBox* m_dbNames;
    QTableWidget* m_table;
    QPushButton* m_ok;
};
