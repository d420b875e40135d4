#pragma once

#include "bibstyle/GroupRec.h"
#include "services/ReferenceTypeID.h"

#include <QTextEdit>

class QComboBox;

// Template text: field names, literal text and the few characters that separate groups, in the styles of
// their runs. Tabs, spaces and line ends show as marks, and a no-break space a mark of its own (Qt's), so
// that it can be told from a space; small capitals show as capitals.
class TemplateField : public QTextEdit {
    Q_OBJECT

public:
    explicit TemplateField(QWidget* parent = nullptr);

    void setTemplateText(const CStyledString& text);
    CStyledString templateText() const;
    // Whether the text is still what was set.
    bool isUntouched() const { return templateText() == m_loaded; }

    // Groups as the template text of a type (a local number), and back.
    void setGroups(const Orvane::Groups& groups, int localRefType);
    Orvane::Groups groups(int localRefType) const;

    // Sets or clears small capitals on the selection, and for what is typed next.
    void toggleSmallCaps();
    // In place of the selection, as typing would.
    void insert(const QString& text);
    // The clipboard's text, in the style of the insertion point.
    void pasteAsPlainText();

signals:
    void becameFocused(TemplateField* field);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    QSize sizeHint() const override;

private:
    void showInvisibles();

    CStyledString m_loaded;
};

// The special characters that an insert popup offers before any names; each item's data is its text.
void AddSpecialCharacters(QComboBox& popup, bool withReturn = true);
// A popup headed "Insert" that types into the field what is chosen in it: the special characters, then
// these names (string keys), then whatever items are added to it later.
QComboBox* MakeInsertPopup(TemplateField& field, const std::vector<const char*>& names);
