#pragma once

#include "desktop/pdf/annotations/AnnotationFile.h"
#include "desktop/pdf/annotations/PdfNote.h"

#include <QObject>
#include <QUndoStack>

#include <map>
#include <memory>
#include <vector>

// The notes of one PDF file, shared by every pane that shows it, with its one undo stack. Every change goes
// through the operations here, each undoable; the file is changed only by save.
class NoteDocument : public QObject {
    Q_OBJECT
public:
    using NotePtr = std::shared_ptr<PdfNote>;

    // Throws std::exception when the file can't be read as a PDF.
    explicit NoteDocument(const QString& path);
    // From what was read of the file elsewhere, such as on another thread.
    NoteDocument(const QString& path, AnnotationFile::Contents contents);
    ~NoteDocument() override;

    const QString& path() const { return m_path; }
    // The file has another name now: save writes there.
    void moveTo(const QString& path) { m_path = path; }
    // Where save makes the file's new version before it takes the file's place; beside the file when empty.
    // For a file of a library's data folder that is the folder's top, where what a stopped save left is
    // cleared by the next file that comes in or by opening the library, not left in the file's own folder.
    void stageIn(const QString& folder) { m_stagingFolder = folder; }
    // Another version of the file has taken its name since it was read, as a sync's does, while the notes
    // have unsaved changes. Saving then writes those changes into that version, which keeps its own notes,
    // and reads it again: the changes made here are the newer ones, and nothing of either side is lost.
    void fileReplaced() { m_replaced = true; }
    bool isFileReplaced() const { return m_replaced; }
    int pageCount() const { return static_cast<int>(m_pages.size()); }
    const AnnotationFile::PageInfo& pageInfo(int page) const { return m_info.at(page); }
    const std::vector<NotePtr>& notes(int page) const { return m_pages.at(page); }
    // -1 when the note is on no page.
    int pageOf(const PdfNote* note) const;
    NotePtr shared(const PdfNote* note) const;

    QUndoStack& undoStack() { return m_undo; }
    // Changes that aren't saved.
    bool isDirty() const { return !m_undo.isClean(); }

    // The operations, each one step of undo under its name.
    void addNote(NotePtr note, int page, const QString& actionName);
    void removeNote(const NotePtr& note, const QString& actionName);
    // Moves and changes a note in one step; the note has already been changed to `after` by a drag, or is
    // changed now. `before` is what undo puts back. Typing in a note merges into one step.
    void editNote(const NotePtr& note, int pageBefore, const NoteData& before, int pageAfter,
                  const NoteData& after, const QString& actionName, bool typing = false);
    // Several operations that undo as one, such as joining two notes.
    void beginMacro(const QString& actionName) { m_undo.beginMacro(actionName); }
    void endMacro() { m_undo.endMacro(); }

    // Tells every pane that part of a page must be drawn again, while a note is dragged.
    void touch(int page, const QRectF& pageRect) { emit notesChanged(page, pageRect); }

    // Writes the notes into the file; false, with the reason, leaves the file and the changes as they were.
    bool save(QString* error);
    // Whether a save can write the file: its folder, which takes the new file in its place, may be written,
    // and so may the folder where the new file is made first. A file on a disk mounted read-only, or in a
    // folder that its owner keeps from changes, can't take notes.
    bool canSave() const;
    // Forgets the changes: the notes are read again from the file, and there is nothing to undo.
    void revert();

    // The primitives of the undo entries.
    void insertNote(const NotePtr& note, int page, size_t index);
    size_t takeNote(const NotePtr& note);
    void replaceNote(const NotePtr& note, int page, const NoteData& data);

signals:
    // A rectangle of page space to draw again on every pane showing the file.
    void notesChanged(int page, const QRectF& pageRect);
    void noteRemoved(const PdfNote* note);
    void dirtyChanged(bool dirty);
    // Before the file is written: a text being typed goes into its note first.
    void aboutToSave();
    // Every note may have changed or gone.
    void reverted();
    void saved();

private:
    void read();
    void take(AnnotationFile::Contents contents);
    // Whether the note stands in the file as it was read, on that page.
    bool isUntouched(const PdfNote* note, int page) const;
    using WrittenPages = std::vector<std::vector<AnnotationFile::WrittenNote>>;
    // The notes as the file is to hold them: those of the file that nothing here changed as they were.
    WrittenPages written() const;
    // The same for a version that replaced the file: its own notes, but those that were read here and have
    // been changed or removed since, and then what was added or changed here.
    WrittenPages mergedInto(const AnnotationFile::Contents& version) const;

    struct Original {
        AnnotationFile::Source source;
        int page;
        NoteData data;
    };

    QString m_path;
    QString m_stagingFolder;
    std::vector<AnnotationFile::PageInfo> m_info;
    std::vector<std::vector<NotePtr>> m_pages;
    std::map<const PdfNote*, Original> m_originals;
    QUndoStack m_undo;
    bool m_replaced = false;
};
