/*
 * Turns keys and Edit commands into changes of the selected story, with an UndoStack::Step held in
 * scope while each new edit is made. Deleting, typing and pasting plain text meet in replace(),
 * which leaves the caret behind what it put in. Typing runs through asTyping(), which joins a step
 * to the one before if revision and caret are still as the last typing left them. Copy and paste
 * share FragmentData, so that a paste from this program can bring more than text.
 */
#include "writer/window/Editor.h"

#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "writer/model/Fields.h"
#include "writer/model/Fragment.h"
#include "writer/model/Notes.h"
#include "writer/model/StoryText.h"

#include <QClipboard>
#include <QMimeData>

namespace Writer {

namespace {

// Other programs get the text; our own documents get everything.
class FragmentData : public QMimeData {
public:
    FragmentData(const Story& story, Span span) : fragment(story, span)
    {
        std::wstring text = ShownText(story, span);
        std::erase_if(text, [](wchar_t c) {
            // These go before the control characters are dealt with: any of them below the space
            // would otherwise come out as a line feed.
            return c == Word::kObjectCharacter || c == Word::kNoteMark || c == kOptionalHyphen;
        });
        std::ranges::replace(text, kNonBreakingHyphen, L'-');
        // Paragraph marks are '\r' in the story, so "a\rb" reaches other programs as two lines.
        std::ranges::replace_if(text, [](wchar_t c) { return c < L' ' && c != L'\t'; }, L'\n');
        setText(ToQString(text));
    }

    const Fragment fragment;
};

} // namespace

// Nothing goes in front of a note's number.
Span Editor::selected() const
{
    Span span = WithWholeFields(story(), m_document->selection().span());
    // Steps over the number and keeps the span valid: a caret {0, 0} becomes {1, 1}, and a
    // selection {0, 5} becomes {1, 5}.
    if (story().pieceAt(span.start)->item.kind == Piece::Kind::NoteNumber)
        span = {span.start + 1, std::max(span.start + 1, span.end)};
    return span;
}

// When paragraphs are joined, the text in front keeps its format, though it has lost its mark.
void Editor::replace(Span span, std::wstring_view text)
{
    Story& edited = story();
    // Read before the text is replaced, since this mark may be inside the span.
    const ParagraphFormatPtr format = edited.markAt(span.start)->item.paragraph;
    // If the span starts with the paragraph, nothing of it is left in front, and the mark that
    // remains decides the format.
    const bool hasTextInFront = edited.paragraphAt(span.start).start < span.start;
    const Span inserted = ReplaceText(edited, span, text);
    if (hasTextInFront)
        ChangePiece(edited, edited.markAt(span.start), [&](Piece& mark) { mark.paragraph = format; });
    m_document->select(edited, Span::at(inserted.end));
}

// Typing "a" at 5 leaves the caret at 6; a "b" that finds caret and revision unchanged joins that
// step. A click elsewhere changes the caret, and any other edit the revision, so either begins a
// new step.
void Editor::asTyping(const std::function<void()>& edit)
{
    const std::uint64_t before = m_document->Revision();
    const bool continues = before == m_typedRevision && m_document->selection().span() == m_typedCaret;
    {
        // The inner block closes this step before joinLastSteps() is called, which needs it
        // finished.
        const UndoStack::Step step = m_document->edit("Typing");
        edit();
    }
    // An edit that changed nothing must not get as far as joining, which would merge steps that
    // were there before.
    if (m_document->Revision() == before)
        return;
    if (continues)
        m_document->content().undoStack().joinLastSteps();
    m_typedRevision = m_document->Revision();
    m_typedCaret = m_document->selection().span();
}

void Editor::type(std::wstring_view text)
{
    asTyping([&] { replace(selected(), text); });
}

void Editor::endParagraph()
{
    // The break itself still joins the typing in front of it; only what follows starts afresh.
    asTyping([&] {
        replace(selected(), L"\r");
        const StyleSheet& styles = m_document->content().styles();
        const Span caret = m_document->selection().span();
        // The following style applies only to a new paragraph that is empty, its length 1 being
        // the mark alone. Enter in the middle of a heading therefore leaves both halves headings.
        const Style* style = styles.styleOf(*story().markAt(caret.start)->item.paragraph);
        const Style* next = style ? styles.withId(style->next) : nullptr;
        if (next && next != style && story().paragraphAt(caret.start).length() == 1)
            ApplyStyle(story(), caret, *next);
    });
    m_typedRevision = 0; // Each paragraph is a step of its own.
}

void Editor::erase(std::optional<Span> character, bool backwards)
{
    const Span caret = m_document->selection().span();
    if (!caret.empty())
        return eraseSelection("Delete");
    if (!character)
        return;
    // The outermost field that the character is in and the caret isn't.
    std::shared_ptr<Field> entered;
    // With a field over {10, 20} and the caret at 20, Backspace is given {19, 20}: the field
    // contains it and ends at the caret, so it gets selected, and the next Backspace deletes it.
    // The last match wins, which relies on FieldsAround() listing outer fields after inner ones.
    for (const int position : {character->start, character->end}) {
        for (const auto& field : FieldsAround(story(), position)) {
            const Span whole = field->whole();
            if (whole.contains(*character) &&
                (backwards ? whole.end <= caret.start : whole.start >= caret.start))
                entered = field;
        }
    }
    // A character whose piece belongs to a field, but which didn't lead to a selection here, is
    // left alone.
    if (entered)
        m_document->select(story(), entered->whole());
    else if (!story().pieceAt(character->start)->item.field)
        asTyping([&] { replace(*character, {}); });
}

void Editor::eraseSelection(std::string_view stepName)
{
    const UndoStack::Step step = m_document->edit(stepName);
    replace(selected(), {});
}

void Editor::copy() const
{
    // The clipboard takes ownership of the data.
    QApplication::clipboard()->setMimeData(new FragmentData(story(), selected()));
}

bool Editor::canPaste()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

void Editor::paste()
{
    // The cast succeeds only while this program's own data is on the clipboard; after a copy
    // elsewhere there is just text.
    const auto* own = dynamic_cast<const FragmentData*>(QApplication::clipboard()->mimeData());
    // Asked before the paste changes the story. The alert waits until the step below is closed, as
    // it runs a loop of its own.
    const bool isWhole = !own || own->fragment.fitsInto(story());
    {
        const UndoStack::Step step = m_document->edit("Paste");
        // In text from elsewhere "\r\n" is replaced first, or each such line end would make two
        // paragraphs: "a\r\nb\nc" goes in as "a\rb\rc".
        if (own)
            m_document->select(story(), Span::at(own->fragment.paste(story(), selected()).end));
        else
            replace(
                selected(),
                QApplication::clipboard()->text().replace("\r\n", "\r").replace('\n', '\r').toStdWString());
    }
    // After a Cut, the user would otherwise take it all for moved.
    if (!isWhole)
        PresentAlert(
            {.text = wLocalString("IDS_WRITER_PASTED_IN_PART"), .title = wLocalString("IDS_WRITER_NAME")});
}

void Editor::undo()
{
    m_document->undo();
    selectLastEdit();
}

void Editor::redo()
{
    m_document->redo();
    selectLastEdit();
}

// An edit inside a field is the add-in's more often than not, and no reason to leave where one was.
void Editor::selectLastEdit()
{
    const auto [edited, position] = m_document->content().lastEdit();
    // The selection stays where it was if undoing has removed the story itself, such as that of
    // the only note.
    if (edited && edited->isPresent() && !edited->fieldAround(position))
        m_document->select(*edited, Span::at(position));
}

bool Editor::isInOpenText() const
{
    // The end of the selection, because that is where insertSectionBreak() puts the break.
    const int caret = selected().end;
    return story().type() == Word::StoryType::MainText && !story().fieldAround(caret) &&
           !story().markAt(caret)->item.container;
}

void Editor::insertFootnote()
{
    const UndoStack::Step step = m_document->edit("Insert Footnote");
    Document& content = m_document->content();
    // In a field, it would be gone with the next update.
    int position = selected().end;
    // Moves behind the last field listed, which has to be the outermost.
    for (const auto& field : FieldsAround(story(), position))
        position = field->whole().end;
    const auto note = InsertNote(content, Word::StoryType::Footnotes, Span::at(position));
    // story() follows the selection, so the caret is first put behind the reference in the text,
    // and only then is the new note's text selected.
    m_document->select(story(), Span::at(PositionOf(note->reference) + 1));
    m_document->select(content.notes(note->type), NoteText(content, *note));
}

void Editor::insertSectionBreak()
{
    const UndoStack::Step step = m_document->edit("Insert Section Break");
    // Nothing selected is replaced: the break goes in at the selection's end, and the caret behind
    // it.
    m_document->select(
        story(), Span::at(InsertSectionBreak(story(), story().clamp(Span::at(selected().end)).start).end));
}

} // namespace Writer
