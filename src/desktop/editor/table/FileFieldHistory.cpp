/*
 * Keeps earlier values of one file field on two stacks, filled from the record's fieldReplaced
 * signal and emptied when it is loaded or saved.
 */
#include "desktop/editor/table/FileFieldHistory.h"

#include "desktop/editor/model/EditedRecord.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/commands/EditCommands.h"

#include <QScopedValueRollback>
#include <QWidget>

FileFieldHistory::FileFieldHistory(QWidget& view, EditedRecord& record, Field field)
    : QObject(&view), m_record(record), m_field(field)
{
    const auto forget = [this] { m_undo = m_redo = {}; };
    connect(&record, &EditedRecord::loaded, this, forget);
    connect(&record, &EditedRecord::saved, this, forget);
    connect(&record, &EditedRecord::fieldReplaced, this, [this](Field replaced, const CStyledString& before) {
        // Undo and Redo set the field too. Without the flag, an Undo would be recorded as a new
        // edit and clear the redo stack.
        if (replaced == m_field && !m_isTravelling) {
            m_undo.push_back(before);
            m_redo.clear();
        }
    });

    CommandTarget& commands = CommandTarget::of(&view);
    commands.handle(
        kEditUndo, [this] { travel(m_undo, m_redo); },
        [this] { return !m_undo.empty() && !m_record.isReadOnly(); });
    commands.handle(
        kEditRedo, [this] { travel(m_redo, m_undo); },
        [this] { return !m_redo.empty() && !m_record.isReadOnly(); });
}

void FileFieldHistory::travel(Values& from, Values& to)
{
    const QScopedValueRollback travelling(m_isTravelling, true);
    // After a change from A to B, Undo puts B on the redo stack and sets A again. The stack must
    // not be empty, which the commands' conditions ensure.
    to.push_back(m_record.field(m_field));
    m_record.setField(m_field, from.back());
    from.pop_back();
}
