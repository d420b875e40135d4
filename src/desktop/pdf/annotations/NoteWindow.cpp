/*
 * Shows one note's text in a small tool window and writes typing back through the document. Typing
 * reaches typed(), which hands the document an edited copy of the note's data; changes made
 * elsewhere come back through the document's signals and refresh(). The m_changing flag keeps the
 * two directions apart, so that showing text is not taken for typing. The window closes itself
 * when its note is removed.
 */
#include "desktop/pdf/annotations/NoteWindow.h"

#include "foundation/strings/LocalString.h"
#include "widgets/Look.h"
#include "widgets/frames/WindowFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWindow>

// The document is held by reference and has to outlive the window. The shared pointer keeps the
// note alive here even after the document has dropped it.
NoteWindow::NoteWindow(NoteDocument& document, std::shared_ptr<PdfNote> note, bool readOnly, QWidget* parent)
    : QWidget(parent, Qt::Tool),
      m_document(document),
      m_note(std::move(note)),
      m_text(new QPlainTextEdit(this))
{
    // Closing also destroys the window, so a pointer kept elsewhere must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // Escape closes it, as it closes other small windows; what was typed is in the note already.
    CloseOnEscape(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
    m_text->setReadOnly(readOnly);
    // The Close key closes the note rather than the library window beneath it, which would take it too
    // while the note is in front.
    m_closeNote = new QAction(Common::qLocalString("Close Sticky Note"), this);
    m_closeNote->setShortcut(QKeySequence::Close);
    connect(m_closeNote, &QAction::triggered, this, &QWidget::close);
    m_text->installEventFilter(this);
    m_text->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_text, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = m_text->createStandardContextMenu(at);
        // popup() returns at once, so the menu has to delete itself when it closes. The close
        // action belongs to the window and outlives it.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addSeparator();
        menu->addAction(m_closeNote);
        menu->popup(m_text->viewport()->mapToGlobal(at));
    });
    QPalette colours = m_text->palette();
    // A note with an invalid or fully transparent colour keeps the default palette. Pure red,
    // 255,0,0, becomes a paper of about 255,153,153.
    if (const QColor color = m_note->data().color; color.isValid() && color.alpha() > 0) {
        const QColor paper = color.lighter(160); // a tint of the note's colour, though black stays black
        colours.setColor(QPalette::Base, paper);
        colours.setColor(QPalette::Text, TextColorOn(paper));
    }
    m_text->setPalette(colours);
    resize(fontMetrics().averageCharWidth() * 36, fontMetrics().lineSpacing() * 10);
    refresh();
    connect(m_text, &QPlainTextEdit::textChanged, this, &NoteWindow::typed);
    connect(&m_document, &NoteDocument::noteRemoved, this, [this](const PdfNote* removed) {
        if (removed == m_note.get())
            close();
    });
    connect(&m_document, &NoteDocument::notesChanged, this, [this] {
        // setPlainText would move the cursor to the start and drop the editor's undo history, so
        // text that already matches is left alone.
        if (m_text->toPlainText() != m_note->string())
            refresh();
    });
}

bool NoteWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        // Only the first exposure counts; left in place, the filter would activate the window
        // again each time it was uncovered.
        watched->removeEventFilter(this);
        activateWindow();
    }
    const bool isKey = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    if (watched == m_text && isKey && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Close)) {
        // Accepting the ShortcutOverride makes Qt deliver the key as an ordinary KeyPress instead
        // of firing a shortcut. That KeyPress then closes the note and goes no further.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            m_closeNote->trigger();
        return event->type() == QEvent::KeyPress;
    }
    return QWidget::eventFilter(watched, event);
}

void NoteWindow::closeEvent(QCloseEvent* event)
{
    emit closing(saveGeometry());
    QWidget::closeEvent(event);
}

void NoteWindow::refresh()
{
    const QDateTime date = m_note->data().modificationDate;
    setWindowTitle(date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : m_note->type());
    // setPlainText emits textChanged before it returns. Without the flag, typed() would record an
    // edit with a new date merely because the text was shown.
    m_changing = true;
    m_text->setPlainText(m_note->string());
    m_changing = false;
}

void NoteWindow::takeKeyboard(bool selectAll)
{
    if (selectAll)
        m_text->selectAll();
    m_text->setFocus();
    // Once it is on the screen, where the window system can give it the keyboard.
    if (QWindow* shown = windowHandle(); shown && !shown->isExposed())
        shown->installEventFilter(this);
    else
        activateWindow();
}

void NoteWindow::typed()
{
    if (m_changing)
        return;
    const int page = m_document.pageOf(m_note.get());
    // A negative page means the document no longer holds the note, so there is nothing to edit.
    if (page < 0)
        return;
    NoteData after = m_note->data();
    after.contents = m_text->toPlainText();
    after.modificationDate = QDateTime::currentDateTime();
    // The same page is given before and after, so the edit changes the note's data without moving
    // it.
    m_document.editNote(m_note, page, m_note->data(), page, after, Common::qLocalString("Edit Note"), true);
}
