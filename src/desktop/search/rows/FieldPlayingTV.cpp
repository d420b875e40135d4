/*
 * Makes a text edit behave as a field in a row: it grows with its text instead of scrolling,
 * leaves Return to its parents, and turns keys that would leave the text into jump requests. Its
 * vertical policy is fixed, so the height comes from sizeHint, and each change of the document's
 * size has the layout ask for it again.
 */
#include "desktop/search/rows/FieldPlayingTV.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>

namespace {

constexpr int kTextMargin = 3;
constexpr int kLeastCharacters = 10, kWantedCharacters = 32;

} // namespace

FieldPlayingTV::FieldPlayingTV()
{
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(kTextMargin);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &QWidget::updateGeometry);
}

QSize FieldPlayingTV::sizeHint() const
{
    const int oneLine = fontMetrics().height() + 2 * kTextMargin;
    // At a font height of 16 one line needs 16 + 2 * 3 = 22. A document 38 high exceeds that and
    // sets the height, while a lower one still gets 22.
    const int text = std::max(oneLine, qRound(document()->size().height()));
    return {kWantedCharacters * fontMetrics().averageCharWidth(), text + 2 * frameWidth()};
}

QSize FieldPlayingTV::minimumSizeHint() const
{
    // The width may shrink but the height may not, since without a scroll bar lines would be cut
    // off.
    return {kLeastCharacters * fontMetrics().averageCharWidth(), sizeHint().height()};
}

void FieldPlayingTV::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->ignore(); // On to the pane or dialog.
    else if (const auto jump = jumpFor(*event))
        emit jumpRequested(*jump);
    else
        QTextEdit::keyPressEvent(event);
}

void FieldPlayingTV::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    // Coming by keyboard selects the text, so that typing replaces it. A click keeps the place it
    // was aimed at.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        selectAll();
}

// Moving the cursor to the end drops the selection, so that a field left behind doesn't go on
// looking selected.
void FieldPlayingTV::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    // A menu or another window may be about to act on the selection.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
        reason != Qt::MenuBarFocusReason)
        moveCursor(QTextCursor::End);
}

std::optional<FieldPlayingTV::Jump> FieldPlayingTV::jumpFor(const QKeyEvent& event) const
{
    if (event.matches(QKeySequence::MoveToStartOfDocument))
        return Jump::First;
    if (event.matches(QKeySequence::MoveToEndOfDocument))
        return Jump::Last;
    // textCursor() answers a copy, so moving it merely tests for a line above. On the second of
    // two lines the move succeeds and the key stays with the editor, while on the first it fails
    // and the jump is made.
    if (event.matches(QKeySequence::MoveToPreviousLine) && !textCursor().movePosition(QTextCursor::Up))
        return Jump::Previous;
    if (event.matches(QKeySequence::MoveToNextLine) && !textCursor().movePosition(QTextCursor::Down))
        return Jump::Next;
    return std::nullopt;
}
