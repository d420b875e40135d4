#pragma once

#include "desktop/styleeditor/pages/StylePage.h"

#include <optional>

class QComboBox;
class QPushButton;
class TemplateField;

// The categories of the bibliography as one text: a heading line, then the names of the reference types
// that the category holds, one a line. A heading may be centred. A heading that reads as a type's name
// starts with a backquote.
class StyleCategoriesPage : public StylePage {
public:
    StyleCategoriesPage();

    void LoadData(StyleEditorDocument& document) override;
    void StoreData(StyleEditorDocument& document) override;

    TemplateField& text() const { return *m_text; }

    // The type that a line names: plain text in no style of its own, the whole line less its line break.
    static std::optional<RefType> MatchReferenceType(const CStyledString& line);

private:
    // The name and a line break at the insertion point, as a type's line.
    void insertType(const QString& name);
    void showAlignment();

    TemplateField* m_text;
    QComboBox* m_types;
    QPushButton* m_left;
    QPushButton* m_centre;
};
