#pragma once

#include "services/ITermList.h"

#include <QDialog>

class QCheckBox;
class QComboBox;

// A dialog, Update List for a journal list: the field that gives each of the four columns, starting with the
// fields linked to the list, and whether only the selected references are read. It changes nothing itself.
class QMJournalListUpdateController : public QDialog {
    Q_OBJECT

public:
    QMJournalListUpdateController(CBasePtr<Quillmark::ITermList> list, int selectedCount, QWidget* parent);

    // Always four, one for each column; Field::None for a column that gets nothing.
    std::vector<Field> fieldsIDs() const;
    bool useSelectedRecordList() const;

    QComboBox& popup(int column) const { return *m_popups.at(column); }

private:
    std::vector<QComboBox*> m_popups;
    QCheckBox* m_useSelected;
};
