/*
 * Changes the case of the selected text and removes formatting, in whichever text or line edit has
 * the focus. A case command runs the whole text through withCase and puts back only the selected
 * part, which works because the offsets in the old and the new text agree. A single shortcut is
 * shared by the case commands: running one of them moves it to the next entry of kCases, with
 * m_nextCase as the only state kept between runs.
 */
#include "desktop/app/commands/TextCommands.h"

#include "desktop/app/commands/FocusedEdit.h"
#include "foundation/text/CStyledString.h"
#include "foundation/text/QtText.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "services/IWordListService.h"
#include "widgets/commands/CommandRouter.h"

using Orvane::TextCases;

namespace {

constexpr Command kRemoveFormatting{"edit.removeFormatting", "Re&move Formatting", "", "edit-clear-all"};

// In the order in which one shortcut goes round them.
constexpr struct {
    Command command;
    TextCases mode;
} kCases[] = {
    {{"edit.sentenceCase", "&Sentence case."}, TextCases::Sentence},
    {{"edit.lowerCase", "&lowercase"}, TextCases::Lower},
    {{"edit.upperCase", "&UPPERCASE"}, TextCases::Upper},
    {{"edit.everyWordCase", "&Capitalize Each Word"}, TextCases::Capitalized},
    {{"edit.toggleCase", "&tOGGLE cASE"}, TextCases::Toggled},
};
constexpr const char* kCycleShortcut = "Ctrl+Alt+C";

bool hasSelectedText()
{
    const auto* text = focusedEdit<QTextEdit>();
    const auto* line = focusedEdit<QLineEdit>();
    return (text && text->textCursor().hasSelection()) || (line && line->hasSelectedText());
}

// Given all of a text, so that the starts of its sentences are seen. The length stays the same.
QString withCase(QString text, TextCases mode)
{
    std::vector<std::wstring> keptPhrases;
    // Without the service the list stays empty, and the case is changed with no phrases kept as
    // they are.
    if (const auto lists = GetWordListService()) {
        for (const std::string& phrase : lists->GetWords(Quillmark::IWordListService::List::ChangeCase))
            keptPhrases.push_back(Common::UTF8ToWide(phrase));
    }
    CStyledString styled(text.toStdWString());
    Orvane::SetCase(styled, mode, keptPhrases);
    return ToQString(styled.text());
}

void changeCase(QLineEdit& edit, TextCases mode)
{
    // Read before the insertion, which replaces the selection and leaves nothing selected. The
    // same range is then selected again, so that the next case can be applied to it at once.
    const int start = edit.selectionStart();
    const QString changed = withCase(edit.text(), mode).mid(start, edit.selectionLength());
    if (changed == edit.selectedText())
        return;
    edit.insert(changed);
    edit.setSelection(start, static_cast<int>(changed.size()));
}

void changeCase(QTextEdit& edit, TextCases mode)
{
    QTextCursor cursor = edit.textCursor();
    // Kept apart rather than as start and end, so that a selection made backwards is still a
    // backwards one afterwards.
    const int anchor = cursor.anchor(), position = cursor.position();
    // The raw text has one UTF-16 unit for each cursor position, and swapping one separator for
    // one '\r' keeps it so. An index into this string is therefore also a position in the
    // document.
    const QString before = edit.document()->toRawText().replace(QChar::ParagraphSeparator, '\r');
    const QString after = withCase(before, mode);

    // Character by character, so that each keeps its style.
    const int end = cursor.selectionEnd();
    // Makes all the replacements a single step for Undo.
    cursor.beginEditBlock();
    for (int at = cursor.selectionStart(), length = 0; at < end; at += length) {
        // A character beyond U+FFFF takes two units, which must be replaced together: one that
        // starts at 5 covers 5 and 6, and the loop goes on at 7.
        length = before[at].isHighSurrogate() ? 2 : 1;
        // What didn't change is left alone. This also passes over the paragraph ends, where both
        // strings hold the '\r', so that no paragraph is replaced.
        if (before.mid(at, length) == after.mid(at, length))
            continue;
        cursor.setPosition(at);
        cursor.setPosition(at + length, QTextCursor::KeepAnchor);
        // The cursor now stands just after the old character, and charFormat() gives the format of
        // the character before the cursor, so the new one takes over exactly that style.
        cursor.insertText(after.mid(at, length), cursor.charFormat());
    }
    cursor.endEditBlock();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
}

void OnChangeCase(TextCases mode)
{
    // Only a focused edit of one of these two kinds is changed; with anything else in focus,
    // nothing happens.
    if (auto* text = focusedEdit<QTextEdit>())
        changeCase(*text, mode);
    else if (auto* line = focusedEdit<QLineEdit>())
        changeCase(*line, mode);
}

} // namespace

void TextCommands::initialize()
{
    CommandTarget& commands = CommandTarget::of(qApp);
    // A character without a format of its own is shown in the editor's font.
    commands.handle(
        kRemoveFormatting, [] { focusedEdit<QTextEdit>()->setCurrentCharFormat({}); },
        [] { return focusedEdit<QTextEdit>() != nullptr; });

    for (std::size_t index = 0; index < std::size(kCases); ++index) {
        commands.handle(
            kCases[index].command,
            [this, index] {
                OnChangeCase(kCases[index].mode);
                // Goes round at the end: after the last entry, index 4, (4 + 1) % 5 is 0, the
                // sentence case. A command chosen from the menu moves the shortcut just as the
                // shortcut itself does.
                m_nextCase = (index + 1) % std::size(kCases);
            },
            [this, index](CommandState& state) {
                state.enabled = hasSelectedText();
                // One entry at a time has the shortcut and the others get an empty one, so
                // pressing the same keys again runs the next command.
                state.shortcut = index == m_nextCase ? kCycleShortcut : "";
            });
    }
}
