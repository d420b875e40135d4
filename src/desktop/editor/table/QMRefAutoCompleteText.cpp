#include "desktop/editor/table/QMRefAutoCompleteText.h"

#include "desktop/editor/model/EditedRecord.h"
#include "desktop/editor/table/FieldHighlighter.h"
#include "desktop/shell/editing/ReferenceCommands.h"
#include "desktop/shell/spelling/CheckableFields.h"
#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "foundation/text/TidyText.h"
#include "gateway/Accessors.h"
#include "services/ITermList.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/highlighting/SearchTermHighlights.h"
#include "widgets/styledtext/BreakOverlongWords.h"
#include "widgets/styledtext/StyledTextDocument.h"
#include "widgets/urls/QMURL.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QtMath>

namespace {

constexpr int kTextMargin = 1;

bool isReturn(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// X11 makes Ctrl+D delete a character, Ctrl+K the rest of the line and Ctrl+U the line, as in a terminal.
// They are the keys of Move References to Trash, Copy Formatted and Underline, and where those are off, as in
// a reference window, the key does nothing rather than take text away unseen.
bool isCommandKey(const QKeyEvent& key)
{
    return (key.modifiers() & Qt::ControlModifier) &&
           (key.matches(QKeySequence::Delete) || key.matches(QKeySequence::DeleteEndOfLine) ||
            key.matches(QKeySequence::DeleteCompleteLine));
}

} // namespace

QMRefAutoCompleteText::QMRefAutoCompleteText(EditedRecord& record, Field field)
    : FieldView(record, field),
      m_completer(*this, kMaxLength),
      m_highlighter(new FieldHighlighter(*document(), IsCheckableField(field)))
{
    setFrameShape(NoFrame);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setContextMenuPolicy(Qt::NoContextMenu); // The table shows one.
    document()->setDocumentMargin(kTextMargin);
    BreakOverlongWords(*this);
    forgetEdits();
    fitHeight();

    // Each paragraph keeps the glyphs that its layout shaped: without them, placing and drawing the caret
    // would shape a long paragraph all over again after each keystroke.
    connect(document(), &QTextDocument::contentsChange, this, [this](int from, int, int added) {
        for (QTextBlock block = document()->findBlock(from);
             block.isValid() && block.position() <= from + added; block = block.next())
            block.layout()->setCacheEnabled(true);
    });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &QMRefAutoCompleteText::fitHeight);
    connect(document(), &QTextDocument::modificationChanged, this,
            &QMRefAutoCompleteText::onModificationChanged);
    connect(&record, &EditedRecord::aboutToBeRead, this, &QMRefAutoCompleteText::commit);
    connect(&record, &EditedRecord::saved, this, [this] {
        showSearchTerms();
        if (m_termList) // Saving may have added terms to it.
            m_highlighter->rehighlight();
    });
    CommandTarget::of(this).handle(
        kEditPasteAsPlainText, [this] { pasteAsPlainText(); }, [this] { return canPaste(); });
}

void QMRefAutoCompleteText::setAutoCompleteList(const CBasePtr<Quillmark::ITermList>& list)
{
    if (std::exchange(m_termList, list) == list)
        return;
    CBasePtr<Quillmark::IAutoCompleteParser> parser;
    if (list) {
        parser = CreateAutoCompleteParser();
        parser->AttachTermList(list, m_field);
        if (!parser->GetTermList())
            parser = nullptr;
    }
    m_completer.setParser(parser);
    m_highlighter->setParser(parser);
    m_highlighter->rehighlight();
}

void QMRefAutoCompleteText::setSearchTerms(const QStringList& terms)
{
    if (std::exchange(m_searchTerms, terms) != terms)
        showSearchTerms();
}

void QMRefAutoCompleteText::setSelectionRange(int start, int length)
{
    const int last = document()->characterCount() - 1;
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::min(start, last));
    cursor.setPosition(std::min(start + length, last), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void QMRefAutoCompleteText::reload(bool anew)
{
    const bool isTypedIn = document()->isModified();
    if (anew) // What was typed belongs to the record before.
        forgetEdits();
    const CStyledString& value = m_record.field(m_field);
    if (value == m_committed && !(anew && isTypedIn))
        return;

    const QScopedValueRollback loading(m_isLoading, true);
    const int caret = anew ? 0 : textCursor().position();
    m_committed = value;
    m_highlighter->markTermsLater();
    SetStyledText(*document(), m_committed);
    setSelectionRange(caret, 0);
    showSearchTerms();
}

void QMRefAutoCompleteText::showReadOnly(bool readOnly)
{
    if (readOnly == isReadOnly())
        return;
    setReadOnly(readOnly);
    if (readOnly)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void QMRefAutoCompleteText::selectContents(bool all)
{
    setSelectionRange(0, all ? document()->characterCount() : 0);
}

bool QMRefAutoCompleteText::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && isCommandKey(*static_cast<QKeyEvent*>(event)))
        return false;
    const bool handled = QTextEdit::event(event);
    // The formats of the links and the found terms hold the colours of the palette that they were made in.
    if (event->type() == QEvent::PaletteChange) {
        m_highlighter->rehighlight();
        showSearchTerms();
    }
    return handled;
}

void QMRefAutoCompleteText::keyPressEvent(QKeyEvent* event)
{
    if (isCommandKey(*event))
        return event->ignore();
    if (!isReadOnly() && m_completer.handleKeyDown(*event))
        return;
    // Home and End stay within the field, as in any text field; with Ctrl they go to the first or last row.
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        if (event->key() == Qt::Key_Home)
            return emit jumpToFirstRow();
        if (event->key() == Qt::Key_End)
            return emit jumpToLastRow();
    }
    const QString text = event->text();
    // A key held with Ctrl, or with Ctrl and Shift, types nothing, as in Qt (with Alt too it is AltGr's).
    const bool isTyping = !text.isEmpty() && (text[0].isPrint() || text[0].isSurrogate()) &&
                          event->modifiers() != Qt::ControlModifier &&
                          event->modifiers() != (Qt::ControlModifier | Qt::ShiftModifier);
    if (isReadOnly() || !(isTyping || isReturn(*event)))
        return QTextEdit::keyPressEvent(event);
    if (room() < std::max<qsizetype>(text.size(), 1))
        return refuseText();
    if (isReturn(*event)) // With Shift too: a field has only one kind of line.
        return insertTyped("\n");

    const int revision = document()->revision();
    m_completer.willInsert();
    if (!replaceSelection(text))
        QTextEdit::keyPressEvent(event);
    if (document()->revision() != revision)
        m_completer.doAutoComplete();
}

void QMRefAutoCompleteText::inputMethodEvent(QInputMethodEvent* event)
{
    const bool commits = !isReadOnly() && !event->commitString().isEmpty();
    if (commits && room() + event->replacementLength() < event->commitString().size()) {
        QInputMethodEvent nothing;
        QTextEdit::inputMethodEvent(&nothing);
        return refuseText();
    }
    const bool isComposing = !textCursor().block().layout()->preeditAreaText().isEmpty();
    if (!isComposing)
        m_completer.willInsert();
    // Text that an input method gives whole, composing nothing, replaces the selection as typing does.
    const bool replaces = commits && !isComposing && event->preeditString().isEmpty() &&
                          event->replacementLength() == 0 && replaceSelection(event->commitString());
    if (!replaces)
        QTextEdit::inputMethodEvent(event);
    if (commits && event->preeditString().isEmpty())
        m_completer.doAutoComplete();
}

bool QMRefAutoCompleteText::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasText() || source->hasHtml();
}

void QMRefAutoCompleteText::insertFromMimeData(const QMimeData* source)
{
    if (isReadOnly() || !source)
        return;
    const CStyledString text = StyledTextOf(*source, document()->defaultFont());
    const QString units = ToQString(text.text());
    const CStyledString fitting =
        text.Left(ToCodePointOffset(units, std::clamp(room(), 0, static_cast<int>(units.size()))));
    if (!fitting.empty()) {
        m_completer.willInsert();
        if (QTextCursor cursor = textCursor(); source->hasHtml())
            InsertStyledText(cursor, fitting);
        else
            insertTyped(ToQString(fitting.text()));
        m_completer.doAutoComplete();
    }
    if (fitting.length() < text.length())
        refuseText();
}

void QMRefAutoCompleteText::insertTyped(const QString& text)
{
    if (!replaceSelection(text))
        insertPlainText(text);
}

bool QMRefAutoCompleteText::replaceSelection(const QString& text)
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return false;
    QTextCursor first(document());
    first.setPosition(cursor.selectionStart());
    first.setPosition(cursor.selectionStart() + 1, QTextCursor::KeepAnchor);
    // Only the styles that a field keeps: not the marks of links and terms.
    cursor.insertText(text, CharFormatOf(AttributesToSE(first.charFormat(), document()->defaultFont())));
    setTextCursor(cursor);
    return true;
}

void QMRefAutoCompleteText::mouseMoveEvent(QMouseEvent* event)
{
    QTextEdit::mouseMoveEvent(event);
    const bool isOverLink = !event->buttons() && !linkUnder(*event).isEmpty();
    const bool wouldOpen = isOverLink && (event->modifiers() & Qt::ControlModifier);
    viewport()->setCursor(wouldOpen ? Qt::PointingHandCursor : Qt::IBeamCursor);
    setToolTip(isOverLink ? qLocalString("Ctrl+click to open the link") : QString());
}

void QMRefAutoCompleteText::mouseReleaseEvent(QMouseEvent* event)
{
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier) &&
        !textCursor().hasSelection())
        QMURL::LaunchURL(linkUnder(*event).toStdWString());
}

void QMRefAutoCompleteText::wheelEvent(QWheelEvent* event)
{
    event->ignore(); // The table scrolls.
}

void QMRefAutoCompleteText::pasteAsPlainText()
{
    QMimeData plain;
    plain.setText(QGuiApplication::clipboard()->text());
    insertFromMimeData(&plain);
}

void QMRefAutoCompleteText::commit()
{
    if (document()->isModified() && !m_isLoading)
        commitText();
}

void QMRefAutoCompleteText::commitText()
{
    m_committed = styledStringFromAttributedString(*document());
    changeNtoR(m_committed);
    m_record.commitTyping(m_field, m_committed);
    const QScopedValueRollback committing(m_isCommitting, true);
    document()->setModified(false);
}

void QMRefAutoCompleteText::forgetEdits()
{
    // Not clearUndoRedoStacks, after which the document takes itself for modified.
    const QScopedValueRollback loading(m_isLoading, true);
    document()->setModified(false);
    document()->setUndoRedoEnabled(false);
    document()->setUndoRedoEnabled(true);
}

void QMRefAutoCompleteText::onModificationChanged(bool modified)
{
    if (m_isLoading)
        return;
    if (!modified) { // Undone back to what the record had, which may be as it is stored.
        if (!m_isCommitting)
            commitText();
        return;
    }
    m_record.noteTyping(m_field);
    showSearchTerms();
}

void QMRefAutoCompleteText::showSearchTerms()
{
    if (!m_searchTerms.isEmpty() && !m_record.isFieldChanged(m_field))
        highlightSearchTerms(*this, m_searchTerms);
    else
        clearSearchTermHighlights(*this);
}

void QMRefAutoCompleteText::fitHeight()
{
    setFixedHeight(std::max(qCeil(document()->size().height()), fontMetrics().height() + 2 * kTextMargin));
}

int QMRefAutoCompleteText::room() const
{
    const QTextCursor cursor = textCursor();
    return kMaxLength - (document()->characterCount() - 1) + cursor.selectionEnd() - cursor.selectionStart();
}

void QMRefAutoCompleteText::refuseText()
{
    PresentError(wLocalString("tooMuchtextInField", kMaxLength), window());
}

QString QMRefAutoCompleteText::linkUnder(const QMouseEvent& event) const
{
    const int position = document()->documentLayout()->hitTest(event.position(), Qt::ExactHit);
    if (position < 0)
        return {};
    const QTextBlock paragraph = document()->findBlock(position);
    return FieldHighlighter::linkAt(paragraph.text(), position - paragraph.position());
}
