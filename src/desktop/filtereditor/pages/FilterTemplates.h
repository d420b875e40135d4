#pragma once

#include "desktop/filtereditor/pages/EditorPage.h"

#include <QPointer>

#include <optional>

class QComboBox;
class QLineEdit;
class QMEditableTable;
class QPushButton;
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
    void OnPrefsChange();
    void OnSelChangedRefType();
    void setCheckedReftypes();
    // Rows pasted from another type's grid get this type's field names.
    void setGridType();
    void loadFieldsMenu();
    // What is being typed into a field template, where a field name goes in place of the selection.
    void rememberTypedTemplate(const QLineEdit& editor, int row);
    void OnBtnClickedInsertField(const QString& title);

    struct TypedTemplate {
        int row;
        QString text;
        int start, length;
    };

    QPointer<FilterEditorDocument> m_pDoc;
    RefType m_nReferenceTypes = RefType::Generic;
    RefType m_nDefaultRefType = RefType::Generic;
    QComboBox* m_refTypePopUp;
    QPushButton* m_btnInsertField;
    QMEditableTable* m_tableTemplates;
    TextRows* m_rows;
    std::optional<TypedTemplate> m_typed;
};
