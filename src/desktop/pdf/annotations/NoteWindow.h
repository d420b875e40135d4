#pragma once

#include "desktop/pdf/annotations/NoteDocument.h"

#include <QWidget>

class QAction;
class QPlainTextEdit;

// A small window with the text of one note. Only typing changes the note: its text and its date, as one
// step of undo while the typing goes on. Moving or resizing the window changes nothing in the note or the
// file; whoever opens it may keep where it was (closing).
class NoteWindow : public QWidget {
    Q_OBJECT

public:
    NoteWindow(NoteDocument& document, std::shared_ptr<PdfNote> note, bool readOnly, QWidget* parent);

    const PdfNote* note() const { return m_note.get(); }
    QPlainTextEdit* textEdit() const { return m_text; }
    // "Close Sticky Note": the Close key, and the text's context menu.
    QAction* closeAction() const { return m_closeNote; }
    // Shows the note's text as it is now, without changing the note.
    void refresh();
    // Takes the keyboard; with all the text selected, typing replaces it.
    void takeKeyboard(bool selectAll);

signals:
    // As it closes, with its place and size as saveGeometry gives them.
    void closing(const QByteArray& geometry);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void typed();

    NoteDocument& m_document;
    std::shared_ptr<PdfNote> m_note;
    QPlainTextEdit* m_text;
    QAction* m_closeNote;
    bool m_changing = false;
};
