#pragma once

#include "services/ITermList.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;

// A dialog that chooses the fields whose terms Update List adds to an ordinary list, starting with those
// linked to it, and whether only the selected references are read. It changes nothing itself.
class QMAddTermsFromFieldsController : public QDialog {
    Q_OBJECT

public:
    // `selectedCount` is how many references the library window has selected.
    QMAddTermsFromFieldsController(CBasePtr<Quillmark::ITermList> list, int selectedCount, bool isReadOnly,
                                   QWidget* parent);

    const std::vector<Field>& fieldsIDs() const { return m_fieldIDs; }
    bool useSelectedRecordList() const;

    QComboBox& addFieldButton() const { return *m_addField; }
    QPushButton& deleteFieldButton() const { return *m_deleteField; }
    QPushButton& updateButton() const { return *m_update; }
    QCheckBox& useSelectedCheck() const { return *m_useSelected; }
    QListWidget& table() const { return *m_table; }

    void onAddField(Field field);
    void onDeleteField();

private:
    void reloadTable();
    void setControls();

    std::vector<Field> m_fieldIDs;
    bool m_isReadOnly;
    QListWidget* m_table;
    QComboBox* m_addField;
    QPushButton* m_deleteField;
    QPushButton* m_update;
    QCheckBox* m_useSelected;
};
