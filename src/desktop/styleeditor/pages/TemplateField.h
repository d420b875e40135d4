#pragma once

#include "bibstyle/GroupRec.h"
#include "services/ReferenceTypeID.h"

#include <QTextEdit>

class QComboBox;

// Template text: field names, literal text and the few characters that separate groups, in the styles of
// their runs. Tabs, spaces and line ends can be shown as marks, and a no-break space always has a mark of
// its own, so that it can be told from a space.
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

    static void showInvisibles(bool shown);
    // Sets or clears small capitals on the selection, and for what is typed next.
    void toggleSmallCaps();
    // In place of the selection, as typing would.
    void insert(const QString& text);

signals:
    void becameFocused(TemplateField* field);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;

private:
    void applyInvisibles();

    CStyledString m_loaded;
};

// The special characters that an insert popup offers before any names; each item's data is its text.
void AddSpecialCharacters(QComboBox& popup, bool withReturn = true);
