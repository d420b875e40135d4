#pragma once

#include "gateway/RefTypesMap.h"

#include <QDialog>

#include <optional>
#include <set>
#include <string>

class QComboBox;
class QPushButton;
class QTableWidget;

// A dialog that renames reference types and their fields, beside the names of Generic, on a copy of the
// panel's table. Generic itself is shown but never edited.
class RefTypeEditorController : public QDialog {
    Q_OBJECT

public:
    RefTypeEditorController(const RefTypesMap& map, std::vector<Field> fieldList, RefType shown,
                            QWidget* parent);

    // With the edits; take it after OK.
    const RefTypesMap& editedMap() const { return m_map; }
    // The type shown last, which becomes the default one for new references.
    RefType currentType() const { return m_current; }

    QComboBox& typePopup() const { return *m_types; }
    QTableWidget& table() const { return *m_table; }
    QPushButton& applyToAllButton() const { return *m_applyToAll; }
    QPushButton& defaultsButton() const { return *m_defaults; }

    void showType(RefType type);
    // Gives the selected field's label to every type but Generic.
    void onApplyToAllRefsButton();
    // Gives the shown type its built-in names again.
    void onQuillmarkDefaultsButton();

private:
    void loadPopup();
    void showCurrentType();
    void cellEdited(int row, int column);
    void updateButtons();
    // Gives the shown type back the name that it had before the typing, and says why, where the name typed
    // is another type's.
    bool refuseNameInUse();

    RefTypesMap m_map;
    const std::vector<Field> m_fieldList;
    RefType m_current;
    std::set<int> m_modifiedRows;
    std::optional<std::wstring> m_refusedName;
    std::wstring m_nameBefore; // The shown type's, as its name began to be typed.
    bool m_filling = false;
    QComboBox* m_types;
    QTableWidget* m_table;
    QPushButton* m_applyToAll;
    QPushButton* m_defaults;
};
