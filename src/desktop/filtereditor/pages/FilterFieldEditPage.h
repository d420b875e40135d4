#pragma once

#include "desktop/filtereditor/pages/EditorPage.h"
#include "services/FieldID.h"

#include <QPointer>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// Per field, how the case of the imported text is changed and which items are left out of it.
class FilterFieldEditPage : public EditorPage {
public:
    FilterFieldEditPage();

    void LoadData(FilterEditorDocument& document) override;
    void StoreData(FilterEditorDocument& document) override;

    QComboBox& fields() const { return *m_fieldEditingPopUp; }
    void OnSelChangedFieldEditing();
    void OnBtnClickedAdd();
    void OnBtnClickedRemove();

private:
    void showField(Field field);
    void store(Field field);
    QStringList items() const;

    QPointer<FilterEditorDocument> m_pDoc;
    Field m_iLastFieldID = Field::None;
    QComboBox* m_fieldEditingPopUp;
    QComboBox* m_fieldCasingPopUp;
    QListWidget* m_selOmittedItems;
    QLineEdit* m_editOmitText;
    QPushButton* m_btnAdd;
    QPushButton* m_btnRemove;
};
