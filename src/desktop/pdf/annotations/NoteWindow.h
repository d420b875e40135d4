#pragma once

#include "desktop/pdf/annotations/NoteDocument.h"

#include <QWidget>

class QPlainTextEdit;

// A small window with the text of one note. Only typing changes the note: its text and its date, as one
// step of undo while the typing goes on. Moving or resizing the window changes nothing.
class NoteWindow : public QWidget {
    Q_OBJECT

public:
    NoteWindow(NoteDocument& document, std::shared_ptr<PdfNote> note, bool readOnly, QWidget* parent);

    const PdfNote* note() const { return m_note.get(); }
    QPlainTextEdit* textEdit() const { return m_text; }
    // Shows the note's text as it is now, without changing the note.
    void refresh();
    // Takes the keyboard with all the text selected, so that typing replaces it.
    void typeOverText();

private:
    void typed();

    NoteDocument& m_document;
    std::shared_ptr<PdfNote> m_note;
    QPlainTextEdit* m_text;
    bool m_changing = false;
};
