#pragma once

#include "desktop/filtereditor/pages/EditorPage.h"

#include <QPointer>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QMEditableTable;
class QPushButton;
class TextRows;

// How the lines that continue a field are told apart: by indentation or not, smart or by a number of spaces,
// and per tag an indentation of its own.
class FilterContinuationPage : public EditorPage {
public:
    FilterContinuationPage();

    void LoadData(FilterEditorDocument& document) override;
    void StoreData(FilterEditorDocument& document) override;

    void UpdateControlStates();
    void OnBtnPressedClear();

private:
    void loadTags(const FilterEditorDocument& document);

    QPointer<FilterEditorDocument> m_pDoc;
    QButtonGroup* m_ignoreIndentOption;
    QButtonGroup* m_smartIndentOption;
    QLineEdit* m_indentedSpacesText;
    QLabel* m_labelIndented;
    QLabel* m_labelSpaces;
    QLabel* m_labelExceptions;
    QMEditableTable* m_tableExceptions;
    QPushButton* m_btnClear;
    TextRows* m_rows;
};
