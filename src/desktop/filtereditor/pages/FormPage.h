#pragma once

#include "desktop/filtereditor/pages/EditorPage.h"
#include "widgets/numbers/NumberFieldValidator.h"

#include <QPointer>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

// A page of controls, each of which shows one setting. The pages differ only in their tables.
struct FormControl {
    enum class Kind {
        Text,
        Secret,       // A text shown as dots.
        Number,       // Kept in `range`.
        Choice,       // A popup of `options`.
        Radio,        // Buttons of `options`, one under the other.
        Check,        // On for `onText`, or for any number but 0 without one.
        Delimiter,    // A check box and its text, empty while it is off.
        Field,        // A popup of the generic fields.
        RefType,      // A popup of the reference types.
        Encoding,     // Popups of the engine's names.
        RecordSyntax, // A choice at once sets the MARC delimiter.
        SourceTag,    // The tags of the journal-article templates.
    };
    struct Option {
        const char* title; // A string key.
        int value;
    };

    Kind kind;
    Quillmark::FilterParameter parameter;
    const char* label; // A string key.
    std::uint32_t modifier = 0;
    std::vector<Option> options = {};
    // The index of the control whose position enables this one, and the positions at which it does; a check
    // box is at 1 while it is on.
    int enabledBy = -1;
    std::vector<int> enabledAt = {};
    NumberFieldValidator::Rule range = {};
    // A number below this loads as `range.defaultValue`.
    int smallest = 0;
    // A value the file doesn't hold loads blank and may stay so; one it holds comes back when the field is
    // left empty.
    bool blankWhenUnset = false;
    const char* onText = nullptr;
    const char* offText = nullptr;
};

struct FormTable {
    std::vector<FormControl> controls;
};

class FormPage : public EditorPage {
public:
    explicit FormPage(const FormTable& table);

    void LoadData(FilterEditorDocument& document) override;
    void StoreData(FilterEditorDocument& document) override;

    // Enables the controls that depend on the others.
    void UpdateControlStates();

private:
    struct Row {
        const FormControl* control;
        QWidget* widget;
        QWidget* label = nullptr;
        QLineEdit* text = nullptr;
        QComboBox* popup = nullptr;
        QCheckBox* check = nullptr;
        QButtonGroup* buttons = nullptr;
        // The value as loaded, which a popup keeps until the user chooses.
        QString loaded;
    };

    void addRow(const FormControl& control);
    void load(Row& row, FilterEditorDocument& document);
    QString valueOf(const Row& row) const;
    int positionOf(const Row& row) const;
    void loadSourceTags(Row& row, FilterEditorDocument& document);

    std::vector<Row> m_rows;
    QPointer<FilterEditorDocument> m_pDoc;
};
