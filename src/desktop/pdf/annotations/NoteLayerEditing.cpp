/*
 * Edits the text of a note: in a text editor laid over a free-text note, or in a window of its own
 * for any other kind. The edited note is held weakly beside its editor, and both are set and
 * dropped together. The text typed stays in the editor until commitEditing hands it to the notes
 * as one edit, while discardEditing drops it. Focus, keys and the start of another edit all lead
 * to one of these two.
 */
#include "desktop/pdf/annotations/NoteLayer.h"

#include "desktop/pdf/annotations/NoteWindow.h"
#include "desktop/pdf/view/PdfView.h"
#include "foundation/strings/LocalString.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>

// The text box's editor, over the note while it is edited, and the notes' own windows.

namespace {

QString local(const char* text)
{
    return Common::qLocalString(text);
}

} // namespace

void NoteLayer::editActiveNote()
{
    const std::shared_ptr<PdfNote> note = m_active.lock();
    if (!note || !m_notes || m_hideNotes)
        return;
    // Ends the edit in progress before m_edited and m_editor are replaced; otherwise its text
    // would be lost and its editor left on the view.
    commitEditing();
    if (note->kind() != NoteKind::FreeText) {
        openNoteWindow(note);
        return;
    }
    if (isReadOnly())
        return;
    m_edited = note;
    m_editor = new QTextEdit(m_view.viewport());
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setPlainText(note->string());
    m_editor->selectAll();
    // A new editor has no style yet. Without the reset, a note with the same colours as the last
    // one would be taken as styled already, and its editor would keep the default look.
    m_editorStyle.reset();
    m_editor->installEventFilter(this);
    placeEditor();
    m_editor->show();
    m_editor->setFocus();
    // Painted again so that paintPage, which now finds an editor, leaves the note out beneath it.
    updateNote(*note, m_notes->pageOf(note.get()));
}

void NoteLayer::placeEditor()
{
    const std::shared_ptr<PdfNote> note = m_edited.lock();
    if (!m_editor || !note || !m_notes)
        return;
    const int page = m_notes->pageOf(note.get());
    if (page < 0)
        return;
    const QTransform toViewport = m_view.pageToViewport(page);
    m_editor->setGeometry(toViewport.mapRect(note->bounds()).toAlignedRect());
    QFont font = note->data().font;
    // The font follows the zoom: 12 points at a factor of 1.5 give 18. The floor of 1 is needed
    // because Qt refuses sizes of zero or less, and pointSizeF is -1 for a font set in pixels.
    font.setPointSizeF(std::max(1.0, font.pointSizeF() * m_view.scaleFactor()));
    m_editor->setFont(font);
    styleEditor(note->data());
}

void NoteLayer::styleEditor(const NoteData& data)
{
    const EditorStyle style{data.color.isValid() && data.color.alpha() > 0 ? data.color : QColor(Qt::white),
                            data.fontColor.isValid() ? data.fontColor : QColor(Qt::black), data.alignment};
    // This runs at each placing, so also after paints. Setting the same formats again would change
    // the editor's document each time, with a new repaint and a new step in the editor's own undo.
    if (style == m_editorStyle)
        return;
    m_editorStyle = style;
    QPalette colours = m_editor->palette();
    colours.setColor(QPalette::Base, style.background);
    colours.setColor(QPalette::Text, style.text);
    m_editor->setPalette(colours);
    // Every line, and those typed next; what is selected stays so.
    const Qt::Alignment alignment = style.alignment == 1   ? Qt::AlignHCenter
                                    : style.alignment == 2 ? Qt::AlignRight
                                                           : Qt::AlignLeft;
    QTextOption option = m_editor->document()->defaultTextOption();
    option.setAlignment(alignment);
    m_editor->document()->setDefaultTextOption(option);
    QTextCursor all(m_editor->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(alignment);
    all.mergeBlockFormat(format);
}

void NoteLayer::commitEditing()
{
    const std::shared_ptr<PdfNote> note = m_edited.lock();
    if (!m_editor)
        return;
    // Read first, since discardEditing lets go of the editor. The note is held by the local
    // pointer, so it outlasts the reset of m_edited, and unchanged text adds no edit.
    const QString typed = m_editor->toPlainText();
    discardEditing();
    if (!note || !m_notes || typed == note->string())
        return;
    const int page = m_notes->pageOf(note.get());
    if (page < 0)
        return;
    NoteData after = note->data();
    after.contents = typed;
    m_notes->editNote(note, page, note->data(), page, after, local("Edit Note"));
}

void NoteLayer::discardEditing()
{
    if (QTextEdit* editor = m_editor.data()) {
        // Cleared before the focus moves, so that a call back into this class finds no editor, and
        // before the note is updated, so that paintPage draws it again. The widget is deleted
        // later because this can run inside its own key event.
        m_editor = nullptr;
        editor->removeEventFilter(this);
        editor->hide();
        editor->deleteLater();
        m_view.setFocus();
        if (const std::shared_ptr<PdfNote> note = m_edited.lock(); note && m_notes)
            if (const int page = m_notes->pageOf(note.get()); page >= 0)
                updateNote(*note, page);
    }
    m_edited.reset();
}

bool NoteLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            discardEditing();
            return true;
        }
        // With Shift held the key goes on to the editor, which starts a new line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            commitEditing();
            return true;
        }
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            commitEditing();
            return true;
        }
    }
    // Not for a menu or a dialog that it opens, as the colour's or the font's, whose change it then shows.
    if (watched == m_editor && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
        QMetaObject::invokeMethod(this, [this] { commitEditing(); }, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

// The window that shows the note, or null. A window that was destroyed leaves a null pointer in
// the list, which is passed over.
NoteWindow* NoteLayer::noteWindow(const PdfNote* note) const
{
    for (const QPointer<NoteWindow>& window : m_windows)
        if (window && window->note() == note)
            return window;
    return nullptr;
}

void NoteLayer::openNoteWindow(const std::shared_ptr<PdfNote>& note, bool isNew)
{
    // Asking for a window that is open closes it, so the same double click opens and shuts it.
    if (NoteWindow* open = noteWindow(note.get())) {
        open->close();
        return;
    }
    auto* window = new NoteWindow(*m_notes, note, isReadOnly(), m_view.window());
    std::erase_if(m_windows, [](const QPointer<NoteWindow>& w) { return w.isNull(); });
    m_windows.emplace_back(window);
    std::erase_if(m_windowPlaces, [](const auto& place) { return place.first.expired(); });
    const auto remembered =
        std::ranges::find_if(m_windowPlaces, [&](const auto& place) { return place.first.lock() == note; });
    // The weak pointer lets the note go while its window is open. The earlier place of the same
    // note is removed before the new one is added, so a note has one place at most.
    connect(window, &NoteWindow::closing, this, [this, note = std::weak_ptr(note)](const QByteArray& place) {
        std::erase_if(m_windowPlaces, [&](const auto& kept) { return kept.first.lock() == note.lock(); });
        m_windowPlaces.emplace_back(note, place);
    });
    // Where it was last, within the screen; else beside the pointer, on the side where it has room.
    if (remembered != m_windowPlaces.end() && window->restoreGeometry(remembered->second))
        return showNoteWindow(*window, isNew);
    const QPoint pointer = QCursor::pos();
    // To the lower right of the pointer at first. With the pointer at x 1900, a window 300 wide
    // and a screen ending at 1919, the right edge would be at 2215, so it moves to 1884 and the
    // window starts at 1585.
    QRect place(pointer + QPoint(16, 16), window->size());
    if (const QScreen* screen = QGuiApplication::screenAt(pointer)) {
        const QRect room = screen->availableGeometry();
        if (place.right() > room.right())
            place.moveRight(pointer.x() - 16);
        if (place.bottom() > room.bottom())
            place.moveBottom(pointer.y() - 16);
        // Applied last, so that a window larger than the room keeps its top left corner on the
        // screen and runs over at the other sides.
        place.moveTopLeft({std::max(place.left(), room.left()), std::max(place.top(), room.top())});
    }
    window->move(place.topLeft());
    showNoteWindow(*window, isNew);
}

void NoteLayer::showNoteWindow(NoteWindow& window, bool isNew)
{
    window.show();
    // It takes the keyboard, so that the Close key closes it and not the window beneath.
    window.takeKeyboard(isNew && !isReadOnly());
}

void NoteLayer::closeNoteWindows()
{
    // The list is emptied before the first window closes, so that nothing run by the closing can
    // change it during the loop.
    for (QPointer<NoteWindow>& window : std::exchange(m_windows, {}))
        if (window)
            window->close();
}
