#pragma once

#include "desktop/filtereditor/pages/EditorPage.h"

#include <QPointer>

class QComboBox;
class QMEditableTable;
class QToolButton;
class TextRows;

// The heart of a filter: for each reference type, the tags of the imported text and the field templates
// into which their text goes. The popup marks the types that have rows, and the default type is bold.
class FilterTemplates : public EditorPage {
public:
    FilterTemplates();

    void LoadData(FilterEditorDocument& document) override;
    void StoreData(FilterEditorDocument& document) override;

    QComboBox& referenceTypes() const { return *m_refTypePopUp; }
    QMEditableTable& table() const { return *m_tableTemplates; }

private:
    void OnSelChangedRefType();
    void setCheckedReftypes();
    void loadFieldsMenu();
    void OnBtnClickedInsertField(const QString& title);

    QPointer<FilterEditorDocument> m_pDoc;
    RefType m_nReferenceTypes = RefType::Generic;
    RefType m_nDefaultRefType = RefType::Generic;
    QComboBox* m_refTypePopUp;
    QToolButton* m_btnInsertField;
    QMEditableTable* m_tableTemplates;
    TextRows* m_rows;
};
