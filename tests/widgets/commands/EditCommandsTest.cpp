/*
 * Runs the edit commands by id through the shared router on Qt's text widgets, with no handler
 * attached by the tests except one that overrides Undo.
 */
#include "widgets/commands/EditCommands.h"

#include "widgets/commands/CommandRouter.h"

#include <QClipboard>
#include <QPlainTextEdit>

namespace {

bool run(const Command& command, QWidget& widget)
{
    return CommandRouter::shared().run(command.id, &widget);
}

TEST(EditCommands, WorkInEveryKindOfTextWidget)
{
    QLineEdit line;
    QTextEdit rich;
    QPlainTextEdit plain;
    QComboBox combo;
    combo.setEditable(true);
    const std::pair<QWidget*, const char*> cases[] = {
        {&line, "text"}, {&rich, "plainText"}, {&plain, "plainText"}, {&combo, "currentText"}};
    for (const auto& [widget, property] : cases) {
        SCOPED_TRACE(widget->metaObject()->className());
        QApplication::clipboard()->setText("word");
        EXPECT_FALSE(run(kEditCut, *widget));
        // The order matters: the pasted word is selected, then deleted, which gives Undo something
        // to bring back. Cut failed above because nothing was selected.
        EXPECT_TRUE(run(kEditPaste, *widget) && run(kEditSelectAll, *widget) && run(kEditDelete, *widget));
        EXPECT_EQ(widget->property(property), "");
        EXPECT_TRUE(run(kEditUndo, *widget));
        EXPECT_EQ(widget->property(property), "word");
    }
}

TEST(EditCommands, RespectReadOnlyPasswordsAndAWidgetsOwnHandler)
{
    QLineEdit edit("secret");
    bool ownUndoRan = false;
    // Attached to the field itself, this has to win over the usual Undo, and to run although the
    // field becomes read-only.
    CommandTarget::of(&edit).handle(kEditUndo, [&] { ownUndoRan = true; });
    edit.selectAll();
    edit.setReadOnly(true);
    EXPECT_FALSE(run(kEditDelete, edit));
    EXPECT_TRUE(run(kEditCopy, edit));
    edit.setEchoMode(QLineEdit::Password);
    EXPECT_FALSE(run(kEditCopy, edit));
    EXPECT_TRUE(run(kEditUndo, edit) && ownUndoRan);
}

} // namespace
