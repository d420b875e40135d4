#pragma once

#include "desktop/styleeditor/pages/StylePage.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class TemplateField;

// The templates of citations, of the bibliography or of footnotes: one titled row of template text for each
// reference type that has one, Generic's first where it is missing. A footnote type has two rows, its full
// form and its short form. A row that the user hasn't touched keeps its stored groups exactly, also those
// that its text can't show.
class StyleTemplatePage : public StylePage {
public:
    enum class Part { Citation, Bibliography, Footnote };

    explicit StyleTemplatePage(Part part);

    void LoadData(StyleEditorDocument& document) override;
    void StoreData(StyleEditorDocument& document) override;

    // Adds a row for the type, or selects the one it has.
    void setUpWithRefType(RefType type, bool shortForm = false);
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    QString rowTitle(int row) const;
    TemplateField* rowField(int row) const;
    TemplateField* selectedRow() const { return m_selected; }

private:
    struct Row {
        int refType; // A local number.
        bool shortForm;
        QLabel* title;
        TemplateField* field;
        // The entry as it was loaded, which an untouched row stores again: the style itself may hold what
        // the preview stored of the row's edits since.
        std::optional<Orvane::WtFmtRec> loaded;
    };

    void buildControls();
    void clearRows();
    Row& addRow(int refType, bool shortForm, const Orvane::WtFmtRec* entry, const QString& title = {});
    void select(TemplateField* field);
    // Scrolls the page to the row.
    static void reveal(TemplateField* field);
    void loadFields();
    // The popups that insert into the selected row.
    void enableInserts(bool on);
    // Checks in the type popup the types that have rows.
    void markTypesWithRows();
    void insertFrom(QComboBox& popup);
    void OnSelchangeStyleFootFormat();
    Orvane::TemplateMap storedMap(bool shortForm) const;

    Part m_part;
    QComboBox* m_RefTypes = nullptr;
    QComboBox* m_Fields = nullptr;
    QComboBox* m_specials = nullptr;
    QLineEdit* m_strSeparator = nullptr;
    QCheckBox* m_Use2DigitYear = nullptr;
    QComboBox* m_nFootnoteFormat = nullptr;
    QCheckBox* m_bIncludeReferences = nullptr;
    QCheckBox* m_bExcludeTitle = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    std::vector<Row> m_rows;
    TemplateField* m_selected = nullptr;
    bool m_readOnly = false;
};
