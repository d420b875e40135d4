#pragma once

#include "desktop/shell/spelling/QMSpellSRC.h"
#include "services/FieldID.h"

#include <QObject>
#include <QTextCursor>

class QMRefItemTable;

// Checks the spelling of the reference in a field table, row by row or in the selected text, and handles the
// table's spelling commands. The table owns it.
class ReferenceSpellCheck : public QObject, public QMSpellSRC {
public:
    explicit ReferenceSpellCheck(QMRefItemTable& table);

    // Selects the word and shows the spelling panel for it.
    void showWord(Field field, int start, int length);
    // Ends a check without a word to the user.
    void abandon();

    void beginSpellCheck() override;
    bool spellCheckIsOngoing() const override { return m_isOngoing; }
    bool checkCurrentBlock() override;
    bool checkNextBlock() override;
    void displaySpellPanel() override;
    bool shouldEndSpellCheck() override;
    void endSpellCheck() override;
    void doCheckSpelling() override;

private:
    struct Place {
        Field field = Field::None;
        int start = 0;
        int length = 0;
    };

    Place selection() const;
    std::vector<Field> checkableFields() const;
    // Shows the first that begins in that range of the field.
    bool showMisspelling(Field field, int from, int to = std::numeric_limits<int>::max());
    QTextCursor cursorAt(Field field, int position) const;
    void sayComplete() const;

    QMRefItemTable& m_table;
    bool m_isOngoing = false;
    Place m_placeBefore;
    Field m_field = Field::None; // The one being checked.
    // Cursors, since they follow the corrections.
    QTextCursor m_next;
    QTextCursor m_selectionEnd; // Null unless only the selection is checked.
};
