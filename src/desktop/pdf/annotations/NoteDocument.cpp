/*
 * Keeps a PDF's notes in memory by page, turns each change into an undo entry and writes the
 * result back. addNote, removeNote and editNote push a command; QUndoStack runs its redo at once,
 * which calls insertNote, takeNote or replaceNote, and those change the lists and emit the signals
 * to redraw. Beside the notes, m_originals keeps the state each had when read or last saved, so
 * that a save can tell untouched notes from changed ones. save writes either the notes held here
 * or, when another version has taken the file's name, a merge with that version.
 */
#include "desktop/pdf/annotations/NoteDocument.h"

#include "foundation/files/CFileReplacement.h"

#include <QFileInfo>
#include <QUndoCommand>

#include <algorithm>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

class AddNoteCommand : public QUndoCommand {
public:
    AddNoteCommand(NoteDocument& document, NoteDocument::NotePtr note, int page, const QString& name)
        : QUndoCommand(name),
          m_document(document),
          m_note(std::move(note)),
          m_page(page),
          m_index(document.notes(page).size())
    {
    }
    void redo() override { m_document.insertNote(m_note, m_page, m_index); }
    // The place is recorded on undo, so that a later redo puts the note back where it stood; the
    // first redo appends, as the index starts at the page's count.
    void undo() override { m_index = m_document.takeNote(m_note); }

private:
    NoteDocument& m_document;
    NoteDocument::NotePtr m_note;
    int m_page;
    size_t m_index;
};

class RemoveNoteCommand : public QUndoCommand {
public:
    // The page is looked up through m_note, since the parameter has been moved from by then. This
    // needs m_note to be declared before m_page.
    RemoveNoteCommand(NoteDocument& document, NoteDocument::NotePtr note, const QString& name)
        : QUndoCommand(name),
          m_document(document),
          m_note(std::move(note)),
          m_page(document.pageOf(m_note.get()))
    {
    }
    void redo() override { m_index = m_document.takeNote(m_note); }
    void undo() override { m_document.insertNote(m_note, m_page, m_index); }

private:
    NoteDocument& m_document;
    NoteDocument::NotePtr m_note;
    int m_page;
    // Set by the redo that push runs, before an undo can read it.
    size_t m_index = 0;
};

class EditNoteCommand : public QUndoCommand {
public:
    EditNoteCommand(NoteDocument& document, NoteDocument::NotePtr note, int pageBefore, NoteData before,
                    int pageAfter, NoteData after, const QString& name, bool typing)
        : QUndoCommand(name),
          m_document(document),
          m_note(std::move(note)),
          m_pageBefore(pageBefore),
          m_pageAfter(pageAfter),
          m_before(std::move(before)),
          m_after(std::move(after)),
          m_typing(typing)
    {
    }
    void redo() override { m_document.replaceNote(m_note, m_pageAfter, m_after); }
    void undo() override { m_document.replaceNote(m_note, m_pageBefore, m_before); }
    // QUndoStack tries to merge only commands with equal ids other than -1, so edits that aren't
    // typing stay steps of their own.
    int id() const override { return m_typing ? 1 : -1; }
    bool mergeWith(const QUndoCommand* other) override
    {
        // The cast relies on the equal id: another command class that returned 1 on this stack
        // would break it.
        const auto* typed = static_cast<const EditNoteCommand*>(other);
        if (typed->m_note != m_note || typed->m_pageBefore != m_pageAfter)
            return false;
        // m_before stays as it is: typing "a", then "ab", then "abc" leaves one entry, which
        // undoes to the text before "a".
        m_after = typed->m_after;
        m_pageAfter = typed->m_pageAfter;
        return true;
    }

private:
    NoteDocument& m_document;
    NoteDocument::NotePtr m_note;
    int m_pageBefore;
    int m_pageAfter;
    NoteData m_before;
    NoteData m_after;
    bool m_typing;
};

} // namespace

NoteDocument::NoteDocument(const QString& path) : NoteDocument(path, AnnotationFile::read(path)) {}

NoteDocument::NoteDocument(const QString& path, AnnotationFile::Contents contents) : m_path(path)
{
    take(std::move(contents));
    connect(&m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) { emit dirtyChanged(!clean); });
}

void NoteDocument::read()
{
    take(AnnotationFile::read(m_path));
}

void NoteDocument::take(AnnotationFile::Contents contents)
{
    m_info = std::move(contents.pages);
    m_pages.assign(m_info.size(), {});
    m_originals.clear();
    for (size_t page = 0; page < contents.notes.size(); ++page)
        for (AnnotationFile::ReadNote& read : contents.notes[page]) {
            // The key and the data are taken before the next line moves the pointer out of read.
            m_originals[read.note.get()] = {read.source, static_cast<int>(page), read.note->data()};
            m_pages[page].push_back(std::move(read.note));
        }
}

void NoteDocument::revert()
{
    // Asked first, because clearing the stack makes it clean.
    const bool wasDirty = isDirty();
    m_replaced = false;
    m_undo.clear();
    try {
        // AnnotationFile::read throws before take has changed a member, so the handler still finds
        // the old number of pages and keeps it.
        read();
    } catch (const std::exception&) {
        // The file went or broke meanwhile: nothing of it is shown.
        m_pages.assign(m_pages.size(), {});
        m_originals.clear();
    }
    emit reverted();
    // A null rectangle stands for the whole page, as NoteLayer::update takes it.
    for (int page = 0; page < pageCount(); ++page)
        emit notesChanged(page, {});
    if (wasDirty)
        emit dirtyChanged(false);
}

NoteDocument::~NoteDocument()
{
    // Clearing a stack with unsaved steps emits cleanChanged, and the constructor's handler then
    // emits dirtyChanged from this object. Done here, that happens while the object is still
    // whole.
    m_undo.clear();
}

int NoteDocument::pageOf(const PdfNote* note) const
{
    for (size_t page = 0; page < m_pages.size(); ++page)
        for (const NotePtr& candidate : m_pages[page])
            if (candidate.get() == note)
                return static_cast<int>(page);
    return -1;
}

// Finds the owning pointer for a plain one; null when the note is on no page, even if an undo
// entry still holds it.
NoteDocument::NotePtr NoteDocument::shared(const PdfNote* note) const
{
    for (const std::vector<NotePtr>& page : m_pages)
        for (const NotePtr& candidate : page)
            if (candidate.get() == note)
                return candidate;
    return nullptr;
}

void NoteDocument::addNote(NotePtr note, int page, const QString& actionName)
{
    if (page < 0 || page >= pageCount() || !note)
        return;
    m_undo.push(new AddNoteCommand(*this, std::move(note), page, actionName));
}

void NoteDocument::removeNote(const NotePtr& note, const QString& actionName)
{
    // For a note on no page the command would record page -1, and its undo would ask for a page
    // that doesn't exist.
    if (note && pageOf(note.get()) >= 0)
        m_undo.push(new RemoveNoteCommand(*this, note, actionName));
}

void NoteDocument::editNote(const NotePtr& note, int pageBefore, const NoteData& before, int pageAfter,
                            const NoteData& after, const QString& actionName, bool typing)
{
    // The two given states are compared, not the note itself, which a drag has already changed.
    if (!note || (pageBefore == pageAfter && before == after))
        return;
    m_undo.push(new EditNoteCommand(*this, note, pageBefore, before, pageAfter, after, actionName, typing));
}

void NoteDocument::insertNote(const NotePtr& note, int page, size_t index)
{
    std::vector<NotePtr>& notes = m_pages.at(page);
    // An index past the end appends.
    notes.insert(notes.begin() + static_cast<std::ptrdiff_t>(std::min(index, notes.size())), note);
    emit notesChanged(page, note->displayRect());
}

// Returns the place the note had, for insertNote to restore, or 0 when it was on no page. The
// argument must not be a reference into the page's own list, because the erase shifts that list
// while the note is still used after it.
size_t NoteDocument::takeNote(const NotePtr& note)
{
    const int page = pageOf(note.get());
    if (page < 0)
        return 0;
    std::vector<NotePtr>& notes = m_pages[page];
    const auto at = std::find(notes.begin(), notes.end(), note);
    const auto index = static_cast<size_t>(at - notes.begin());
    notes.erase(at);
    // Sent after the erase, so a listener that asks pageOf gets -1.
    emit noteRemoved(note.get());
    emit notesChanged(page, note->displayRect());
    return index;
}

void NoteDocument::replaceNote(const NotePtr& note, int page, const NoteData& data)
{
    const int current = pageOf(note.get());
    // Taken before the data changes: the area the note leaves must be redrawn as well as the one
    // it comes to.
    const QRectF old = note->displayRect();
    if (current != page && current >= 0) {
        // A note that changes page goes to the end of the new page's list, also when undo brings
        // it back. Listeners get noteRemoved for it although it lives on.
        takeNote(note);
        note->setData(data);
        insertNote(note, page, m_pages.at(page).size());
    } else {
        note->setData(data);
    }
    if (current >= 0)
        emit notesChanged(current, old);
    emit notesChanged(page, note->displayRect());
}

// Compares states, not history: a note that was changed and then undone is untouched again. A
// removed note is asked about with page -1, which matches no original.
bool NoteDocument::isUntouched(const PdfNote* note, int page) const
{
    const auto original = m_originals.find(note);
    return original != m_originals.end() && original->second.page == page &&
           original->second.data == note->data();
}

NoteDocument::WrittenPages NoteDocument::written() const
{
    WrittenPages pages(m_pages.size());
    for (size_t page = 0; page < m_pages.size(); ++page)
        for (const NotePtr& note : m_pages[page]) {
            AnnotationFile::WrittenNote written{note.get(), std::nullopt};
            if (isUntouched(note.get(), static_cast<int>(page)))
                written.untouchedSource = m_originals.at(note.get()).source;
            pages[page].push_back(written);
        }
    return pages;
}

NoteDocument::WrittenPages NoteDocument::mergedInto(const AnnotationFile::Contents& version) const
{
    // The version sets the number of pages: if it has 3, a note changed here on page index 4 goes
    // to index 2.
    WrittenPages pages(version.pages.size());
    // The notes read here that have been changed or removed since: the version's copies of them give way.
    std::vector<const Original*> superseded;
    for (const auto& [note, original] : m_originals)
        if (!isUntouched(note, pageOf(note)))
            superseded.push_back(&original);
    for (size_t page = 0; page < version.notes.size() && page < pages.size(); ++page)
        for (const AnnotationFile::ReadNote& read : version.notes[page]) {
            // The version's notes are other objects, so page and data identify a copy. Each entry
            // is used up by one match: of two equal notes in the version, with one removed here,
            // the first gives way and the second stays. A note that the version changed as well
            // matches nothing and is kept beside the one from here.
            const auto same = std::ranges::find_if(superseded, [&](const Original* original) {
                return original && original->page == static_cast<int>(page) &&
                       original->data == read.note->data();
            });
            if (same != superseded.end())
                *same = nullptr;
            else
                pages[page].push_back({read.note.get(), read.source});
        }
    // Then what was added or changed here, on its page, or the last one of a shorter version.
    for (size_t page = 0; page < m_pages.size() && !pages.empty(); ++page)
        for (const NotePtr& note : m_pages[page])
            if (!isUntouched(note.get(), static_cast<int>(page)))
                pages[std::min(page, pages.size() - 1)].push_back({note.get(), std::nullopt});
    return pages;
}

bool NoteDocument::canSave() const
{
    // As the writes will be made: with this process's effective rights.
    const auto writable = [](const QString& path) {
        return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
    };
    // The file itself is replaced, never written: one that its mode marks read-only, as a copy from a disc
    // is, takes notes all the same.
    return writable(QFileInfo(m_path).absolutePath()) &&
           (m_stagingFolder.isEmpty() || writable(m_stagingFolder));
}

bool NoteDocument::save(QString* error)
{
    // Must come first: text that a listener commits now becomes an undo entry and has to be among
    // the notes collected below.
    emit aboutToSave();
    const auto failed = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Read from the version that took the file's name; its notes are written from here.
    std::optional<AnnotationFile::Contents> version;
    if (m_replaced) {
        try {
            // Stored outside this block because mergedInto returns plain pointers to the version's
            // notes, which must live until write is done.
            version = AnnotationFile::read(m_path);
        } catch (const std::exception& failure) {
            return failed(QString::fromLocal8Bit(failure.what()));
        }
    }
    const AnnotationFile::WriteResult result =
        AnnotationFile::write(m_path, version ? mergedInto(*version) : written());
    if (!result.ok)
        return failed(result.error);
    CFileReplacement replacement(m_path.toStdString(), CFileReplacement::Flush::OnCommit,
                                 m_stagingFolder.toStdString());
    replacement.write(result.bytes);
    // A failure here or earlier leaves m_originals and the undo stack alone, so the changes still
    // count as unsaved and save can be tried again.
    if (!replacement.commit())
        return failed(QString::fromStdString(replacement.error()));
    if (version) {
        // Its pages and notes are what there is now.
        revert();
        emit saved();
        return true;
    }
    // The file now holds each note as it is: that is what the next save compares with.
    m_originals.clear();
    // Runs through result.sources in the order in which written listed the notes: with 2, 0 and 1
    // notes on three pages, the first page takes entries 0 and 1 and the third takes entry 2.
    size_t next = 0;
    for (size_t page = 0; page < m_pages.size(); ++page)
        for (const NotePtr& note : m_pages[page])
            m_originals[note.get()] = {result.sources.at(next++), static_cast<int>(page), note->data()};
    // The entries are kept: undo still works after a save, and makes the notes dirty again.
    m_undo.setClean();
    emit saved();
    return true;
}
