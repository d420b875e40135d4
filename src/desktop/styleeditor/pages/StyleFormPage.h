#pragma once

#include "desktop/styleeditor/pages/StylePage.h"

#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTextEdit;
class TemplateField;

// How a control reaches its setting of the style. A number is a code, a flag or a count; text is styled
// text, which a plain control stores as one plain run.
struct StyleValue {
    std::function<int(StyleEditorDocument&)> number;
    std::function<void(StyleEditorDocument&, int)> setNumber;
    std::function<CStyledString(StyleEditorDocument&)> text;
    std::function<void(StyleEditorDocument&, const CStyledString&)> setText;
    std::function<Orvane::Groups&(StyleEditorDocument&)> groups;
};

// A value of the style at a path of members, of whatever type it has:
//     Bind([](Orvane::BibStyleRec& style) -> auto& { return style.journalNames.format; })
template <class Path>
StyleValue Bind(Path path)
{
    using T = std::remove_cvref_t<decltype(path(std::declval<Orvane::BibStyleRec&>()))>;
    StyleValue value;
    if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
        value.number = [path](StyleEditorDocument& document) {
            return static_cast<int>(path(document.style()));
        };
        value.setNumber = [path](StyleEditorDocument& document, int number) {
            path(document.style()) = static_cast<T>(number);
        };
    } else if constexpr (std::is_same_v<T, std::wstring>) {
        value.text = [path](StyleEditorDocument& document) { return CStyledString(path(document.style())); };
        value.setText = [path](StyleEditorDocument& document, const CStyledString& text) {
            path(document.style()) = text.text();
        };
    } else if constexpr (std::is_same_v<T, CStyledString>) {
        value.text = [path](StyleEditorDocument& document) { return path(document.style()); };
        value.setText = [path](StyleEditorDocument& document, const CStyledString& text) {
            path(document.style()) = text;
        };
    } else {
        static_assert(std::is_same_v<T, Orvane::Groups>);
        value.groups = [path](StyleEditorDocument& document) -> Orvane::Groups& {
            return path(document.style());
        };
    }
    return value;
}

#define STYLE_VALUE(member) Bind([](Orvane::BibStyleRec& style) -> auto& { return style.member; })

// One control of a page.
struct StyleControl {
    enum class Kind {
        Heading,  // A title over the rows that follow.
        Text,     // One line.
        Number,   // 0 to 1000, of 16 bits.
        Check,    // On for a number but 0.
        Radio,    // Buttons of `options`, one under the other.
        Choice,   // A popup of `options`.
        Template, // Template text of `refType` (a local number), with a popup of what it can insert.
        Comments, // Styled text of several lines.
        Info,     // Shown, never stored.
    };
    struct Option {
        const char* title; // A string key.
        int value;
        const char* note = nullptr; // A string key, shown under the popup while this one is chosen.
    };

    Kind kind;
    const char* label; // A string key.
    StyleValue value = {};
    std::vector<Option> options = {};
    // A code that no option has shows at this position.
    int unknownAt = 0;
    // The control whose position enables this one, and the positions at which it does; a check box is at 1
    // while it is on. A control is also off while its enabler is.
    int enabledBy = -1;
    std::vector<int> enabledAt = {};
    int refType = Orvane::kGenericTemplate;
    std::vector<const char*> insertNames = {}; // Beside the special characters.
    bool insertsTypeFields = false;            // And the fields of `refType`.
    // The insert popup is off until its field takes the focus, and goes off again once another control
    // but the popup itself takes it.
    bool insertsFollowFocus = false;
    std::function<QString(StyleEditorDocument&)> info = {};
};

struct StyleFormTable {
    std::vector<StyleControl> controls;
    // What storing does after the controls have been written, such as copying one list into another.
    std::function<void(Orvane::BibStyleRec&)> afterStore = {};
};

// A page of controls, each of which shows one setting. The pages differ only in their tables.
class StyleFormPage : public StylePage {
public:
    explicit StyleFormPage(const StyleFormTable& table);

    void LoadData(StyleEditorDocument& document) override;
    void StoreData(StyleEditorDocument& document) override;

    // Enables the controls that depend on the others.
    void UpdateControlStates();

private:
    struct Row {
        const StyleControl* control;
        QWidget* widget = nullptr;
        QLabel* label = nullptr;
        QLineEdit* text = nullptr;
        QCheckBox* check = nullptr;
        QButtonGroup* buttons = nullptr;
        QComboBox* popup = nullptr;
        QLabel* note = nullptr;
        TemplateField* field = nullptr;
        Orvane::Groups loadedGroups; // What an untouched field stores again.
        QComboBox* inserts = nullptr;
        int fixedInserts = 0; // Before the fields of the template's type.
        QTextEdit* comments = nullptr;
    };

    void addRow(const StyleControl& control);
    void load(Row& row, StyleEditorDocument& document);
    void store(const Row& row, StyleEditorDocument& document) const;
    int positionOf(const Row& row) const;
    bool isEnabled(const Row& row) const;
    void showNote(Row& row);
    void followFocus(QWidget* focused);

    const StyleFormTable& m_table;
    std::vector<Row> m_rows;
};
