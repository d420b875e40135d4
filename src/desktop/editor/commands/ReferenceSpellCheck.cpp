/*
 * Finds misspelled words in the checkable fields of one table and shows them in the shared
 * spelling panel. An ongoing check starts with beginSpellCheck, which records the user's selection
 * and the starting point; checkCurrentBlock and checkNextBlock then advance through
 * showMisspelling, and endSpellCheck restores the selection. showMisspelling stores the field and
 * the position after the word, which is how the next call knows where to go on. doCheckSpelling is
 * a single search from the table's selection and doesn't need a check to be ongoing.
 */
#include "desktop/editor/commands/ReferenceSpellCheck.h"

#include "desktop/editor/EditorCommands.h"
#include "desktop/editor/table/QMRefAutoCompleteText.h"
#include "desktop/editor/table/QMRefItemCell.h"
#include "desktop/editor/table/QMRefItemTable.h"
#include "desktop/shell/spelling/CheckableFields.h"
#include "desktop/shell/spelling/QMRefsSpellChecker.h"
#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "platform/spelling/SpellChecker.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/spelling/SpellingPanel.h"

ReferenceSpellCheck::ReferenceSpellCheck(QMRefItemTable& table) : QObject(&table), m_table(table)
{
    QMRefsSpellChecker& checker = QMRefsSpellChecker::getInstance();
    const auto isEditable = [this] {
        const auto* text = m_table.textOf(m_table.selectedField());
        return text && !text->isReadOnly();
    };
    const auto findNext = [this, &checker] {
        // The checker is shared, so this object makes itself the target before each check.
        checker.makeSpellTarget(*this);
        checker.onCheckSpelling();
    };
    CommandTarget& commands = CommandTarget::of(&table);
    commands.handle(kCheckSpelling, findNext, isEditable);
    commands.handle(
        kShowSpelling,
        [this, findNext] {
            displaySpellPanel();
            findNext();
        },
        isEditable);
    // The second function reports the check mark instead of availability, so this command doesn't
    // depend on an editable field.
    commands.handle(
        kCheckSpellingWhileTyping, [&checker] { checker.setAutoSpellCheck(!checker.autoSpellCheck()); },
        [&checker](CommandState& state) { state.checked = checker.autoSpellCheck(); });
}

// The word shows in its field, where the fields are behind a tab of the PDF: the panel changes it there.
void ReferenceSpellCheck::showWord(Field field, int start, int length)
{
    m_table.bringToFront();
    if (m_table.selectRowUsingFieldID(field, start, length))
        displaySpellPanel();
}

void ReferenceSpellCheck::abandon()
{
    // The flag is cleared before the panel closes, because closing emits finished, which
    // beginSpellCheck connects to this method. The nested call then finds false and does nothing.
    if (std::exchange(m_isOngoing, false))
        SpellingPanel::shared().close();
}

void ReferenceSpellCheck::beginSpellCheck()
{
    abandon();
    m_placeBefore = selection();
    const auto [field, start, length] = m_placeBefore;
    // A selection in a field that isn't checked ends here, with m_isOngoing still false.
    if (length > 0 && !IsCheckableField(field))
        return sayComplete();
    m_isOngoing = true;
    // Without a selection the check starts at no field, and a null m_selectionEnd means the whole
    // record.
    m_field = length > 0 ? field : Field::None;
    m_next = length > 0 ? cursorAt(field, start) : QTextCursor();
    m_selectionEnd = length > 0 ? cursorAt(field, start + length) : QTextCursor();
    // Closing the panel ends the check. The panel outlasts a single check, so without
    // UniqueConnection each new one would add another connection.
    connect(&SpellingPanel::shared(), &QDialog::finished, this, &ReferenceSpellCheck::abandon,
            Qt::UniqueConnection);
}

bool ReferenceSpellCheck::checkCurrentBlock()
{
    // A selection stays within its one field, so the other rows aren't tried.
    if (!m_selectionEnd.isNull())
        return showMisspelling(m_field, m_next.position(), m_selectionEnd.position());
    return showMisspelling(m_field, m_next.position()) || checkNextBlock();
}

bool ReferenceSpellCheck::checkNextBlock()
{
    const std::vector<Field> fields = checkableFields();
    const auto current = std::ranges::find(fields, m_field);
    // A field that isn't in the list, such as Field::None, starts the search at the first.
    // Otherwise it goes on after the current one without wrapping: of A, B and C with B current,
    // just C is searched. any_of stops at the first field that shows a word.
    return std::any_of(current == fields.end() ? fields.begin() : current + 1, fields.end(),
                       [this](Field field) { return showMisspelling(field, 0); });
}

void ReferenceSpellCheck::displaySpellPanel()
{
    if (auto* text = m_table.textOf(m_table.selectedField())) {
        m_table.bringToFront();
        SpellingPanel::shared().showFor(*text);
    }
}

bool ReferenceSpellCheck::shouldEndSpellCheck()
{
    if (m_selectionEnd.isNull())
        return true;
    const Alert question{.kind = Alert::Kind::Information,
                         .text = wLocalString("The spell check is complete for selection.  "
                                              "Do you wish to continue checking the entire record?"),
                         .buttons = {wLocalString("Yes"), wLocalString("No")}};
    // Button 0 is Yes, the first in the list above.
    if (PresentAlert(question).button != 0)
        return true;
    // Dropping the end cursor and the field makes checkNextBlock begin again at the first
    // checkable row.
    m_selectionEnd = {};
    m_field = Field::None;
    return false;
}

void ReferenceSpellCheck::endSpellCheck()
{
    abandon();
    m_table.selectRowUsingFieldID(m_placeBefore.field, m_placeBefore.start, m_placeBefore.length);
    sayComplete();
}

// From the caret to the last row, and round to the caret again.
void ReferenceSpellCheck::doCheckSpelling()
{
    const auto [field, start, length] = selection();
    // Starts after the selection, so the word now selected isn't found again.
    if (IsCheckableField(field) && showMisspelling(field, start + length))
        return;
    std::vector<QMRefItemCell*> rows = m_table.rows();
    // Works on a copy of the rows: A, B, C, D with B selected become C, D, A, B. The selected
    // field thus comes last and is searched from its beginning.
    if (const auto selected = std::ranges::find(rows, field, &QMRefItemCell::fieldID); selected != rows.end())
        std::ranges::rotate(rows, selected + 1);
    for (const QMRefItemCell* row : rows) {
        if (IsCheckableField(row->fieldID()) && showMisspelling(row->fieldID(), 0))
            return;
    }
}

ReferenceSpellCheck::Place ReferenceSpellCheck::selection() const
{
    const Field field = m_table.selectedField();
    const auto* text = m_table.textOf(field);
    // A field without a text gives a start and length of 0, which callers take as no selection.
    if (!text)
        return {field};
    const QTextCursor cursor = text->textCursor();
    return {field, cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

std::vector<Field> ReferenceSpellCheck::checkableFields() const
{
    std::vector<Field> fields;
    for (const QMRefItemCell* row : m_table.rows()) {
        if (IsCheckableField(row->fieldID()))
            fields.push_back(row->fieldID());
    }
    return fields;
}

bool ReferenceSpellCheck::showMisspelling(Field field, int from, int to)
{
    const auto* text = m_table.textOf(field);
    const auto word =
        text ? Platform::SpellChecker::shared().findMisspelling(text->toPlainText(), from) : std::nullopt;
    // The word's start decides: with an end of 10, a word at 8 of length 5 is shown, one at 10
    // isn't.
    if (!word || word->start >= to)
        return false;
    m_field = field;
    // Set before the word is shown, so a correction moves the cursor along. For a word at 4 of
    // length 3 it stands at 7; once the word is replaced by one of five letters, it stands at 9.
    m_next = cursorAt(field, word->end());
    showWord(field, word->start, word->length);
    return true;
}

QTextCursor ReferenceSpellCheck::cursorAt(Field field, int position) const
{
    // The field must have a text in the table; callers have checked that before they come here.
    QTextCursor cursor(m_table.textOf(field)->document());
    cursor.setPosition(position);
    return cursor;
}

void ReferenceSpellCheck::sayComplete() const
{
    PresentAlert({.kind = Alert::Kind::Information, .text = wLocalString("The spell check is complete.")});
}
