/*
 * Gives Qt's text widgets handlers for the standard edit commands. The overloads at the top hide
 * the differences between QLineEdit and the two document-based edits, so that one table in adopt()
 * serves all three. AddStandardEditHandlers() tries each cast in turn, and adopt() does nothing
 * for the casts that yield null. Enabled states are worked out when asked for, and changes of text
 * or selection tell the shared router to ask again.
 */
#include "widgets/commands/EditCommands.h"

#include "widgets/commands/CommandRouter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

constexpr const char* kAdoptedProperty = "hasStandardEditHandlers";

// What Qt's text widgets call by different names.
bool canUndo(QLineEdit& edit)
{
    return edit.isUndoAvailable();
}
bool canUndo(auto& edit)
{
    return edit.document()->isUndoAvailable();
}
bool canRedo(QLineEdit& edit)
{
    return edit.isRedoAvailable();
}
bool canRedo(auto& edit)
{
    return edit.document()->isRedoAvailable();
}
bool hasSelection(QLineEdit& edit)
{
    return edit.hasSelectedText();
}
bool hasSelection(auto& edit)
{
    return edit.textCursor().hasSelection();
}
// A line edit that hides its text, as for a password, offers neither Cut nor Copy, though Delete
// still works on its selection.
bool canCopy(QLineEdit& edit)
{
    return edit.hasSelectedText() && edit.echoMode() == QLineEdit::Normal;
}
bool canCopy(auto& edit)
{
    return hasSelection(edit);
}
bool canPaste(QLineEdit&)
{
    return !QApplication::clipboard()->text().isEmpty();
}
bool canPaste(auto& edit)
{
    return edit.canPaste();
}
bool hasText(QLineEdit& edit)
{
    return !edit.text().isEmpty();
}
bool hasText(auto& edit)
{
    return !edit.document()->isEmpty();
}
// del() would delete the character after the cursor if nothing were selected; the hasSelection
// condition in the table keeps Delete to a selection.
void deleteSelection(QLineEdit& edit)
{
    edit.del();
}
void deleteSelection(auto& edit)
{
    edit.textCursor().removeSelectedText();
}

// `focused` is the edit itself, or the box that takes the focus for it.
template <class Edit>
void adopt(QWidget& focused, Edit* edit)
{
    // The mark is on the edit, not on the box around it, and keeps a second call from connecting
    // the signals below again.
    if (!edit || edit->property(kAdoptedProperty).toBool())
        return;
    edit->setProperty(kAdoptedProperty, true);

    const struct {
        const Command& command;
        void (*run)(Edit&);
        bool (*isPossible)(Edit&);
        bool changesText;
    } rows[] = {
        {kEditUndo, [](Edit& e) { e.undo(); }, canUndo, true},
        {kEditRedo, [](Edit& e) { e.redo(); }, canRedo, true},
        {kEditCut, [](Edit& e) { e.cut(); }, canCopy, true},
        {kEditCopy, [](Edit& e) { e.copy(); }, canCopy, false},
        {kEditPaste, [](Edit& e) { e.paste(); }, canPaste, true},
        {kEditDelete, deleteSelection, hasSelection, true},
        {kEditSelectAll, [](Edit& e) { e.selectAll(); }, hasText, false},
    };
    // The handlers belong to the widget that has the focus, which for a combo or spin box is the
    // box, while they act on the edit inside it.
    CommandTarget& target = CommandTarget::of(&focused);
    for (const auto& row : rows) {
        // handle() would replace a handler that the widget already has, so its own ones are left
        // in place.
        if (target.handlerFor(row.command.id))
            continue;
        // The row is captured by copy because the table ends with this call; the command it refers
        // to is a global constant.
        target.handle(
            row.command, [edit, run = row.run] { run(*edit); },
            [edit = QPointer(edit), row] {
                // In a read-only edit with a selection, Cut is off because it changes text, while
                // Copy stays on.
                return edit && !(row.changesText && edit->isReadOnly()) && row.isPossible(*edit);
            });
    }
    QObject::connect(edit, &Edit::textChanged, &CommandRouter::shared(), &CommandRouter::invalidate);
    QObject::connect(edit, &Edit::selectionChanged, &CommandRouter::shared(), &CommandRouter::invalidate);
}

} // namespace

void AddStandardEditHandlers(QWidget& widget)
{
    adopt(widget, qobject_cast<QLineEdit*>(&widget));
    adopt(widget, qobject_cast<QTextEdit*>(&widget));
    adopt(widget, qobject_cast<QPlainTextEdit*>(&widget));
    // A combo box that isn't editable has no line edit, so the search gives null and nothing is
    // adopted.
    if (qobject_cast<QComboBox*>(&widget) || qobject_cast<QAbstractSpinBox*>(&widget))
        adopt(widget, widget.findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly));
}
