#pragma once

#include "services/ITermLists.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// A dialog that asks for the name of a new term list, and whether it holds journals, or for a list's new
// name. OK needs a name of at most 31 characters that no list has, whatever the case.
class QMTLNameController : public QDialog {
    Q_OBJECT

public:
    // An old name renames; a new list may be one of journals.
    QMTLNameController(CBasePtr<Quillmark::ITermLists> lists, const QString& oldName, QWidget* parent);

    QString newListName() const;
    bool isJournalList() const;
    QLineEdit& nameField() const { return *m_name; }
    QPushButton& okButton() const { return *m_ok; }

private:
    void setControlState();

    CBasePtr<Quillmark::ITermLists> m_lists;
    QLineEdit* m_name;
    QCheckBox* m_journalList;
    QPushButton* m_ok;
};
