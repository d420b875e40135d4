#pragma once

#include "desktop/pdf/annotations/NoteDocument.h"
#include "desktop/pdf/view/PdfDocument.h"
#include "desktop/shell/editing/PDFRecordDataSource.h"
#include "foundation/files/FileIdentity.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <map>
#include <optional>

// The open PDFs of one library: every pane that asks for a file gets the same document, for as long as one of
// them holds it. It makes the library's panes, and is offered as IPdfPanes.
class PdfDocumentCache : public QObject, public IPdfPanes {
    Q_OBJECT

public:
    // Its files are watched: one that another program changes is read again once the program is done with
    // it, as followReplacedFiles does. Notes saved into a file of the library's data folder are staged at the
    // folder's top (NoteDocument::stageIn).
    PdfDocumentCache(QObject* parent, const QString& dataFolder);

    std::unique_ptr<IPdfPane> makePane(PDFRecordDataSource& source) override;

    // Registers the owner; null, with the reason, and nothing registered when the file can't be opened.
    std::shared_ptr<PdfDocument> getPDFDoc(const QString& path, const QObject* owner,
                                           PdfDocument::Problem* problem = nullptr);
    // The document goes with its last owner.
    void closePDFDoc(const QString& path, const QObject* owner);
    // Reads the file again for its owners, which are told by `reverted`. When it can no longer be opened the
    // entry goes, and so each owner shows that it can't be opened.
    void revertPDFDoc(const QString& path);
    bool holds(const QString& path) const { return m_entries.contains(path); }
    // Reads again, as revertPDFDoc does, the files that something has replaced under their names since they
    // were read. One whose notes have unsaved changes stays as it is shown until they are saved, into the
    // new version, so that they aren't lost. While `whileWritten`, a file that can't be opened stays as it
    // was read, as one that its program is still writing.
    void followReplacedFiles(bool whileWritten = false);
    // The file read for `read` is at `path` now, as after a rename: the document and its notes, saved there,
    // go with it. Told by `renamed`.
    void followRename(const QString& read, const QString& path);
    // Whether the file at `path` is the one that was read for `read`, as it is after a rename.
    bool isFileRead(const QString& read, const QString& path) const;
    // The notes of a file that an owner holds, shared as the document is; null when they can't be read or
    // are still being read.
    std::shared_ptr<NoteDocument> notesFor(const QString& path) const;
    // The notes are read on another thread, so that the pages show without waiting for them; `notesRead`
    // tells when they are there, or when they can't be read.
    bool readsNotes(const QString& path) const;

signals:
    void reverted(const QString& path);
    void renamed(const QString& read, const QString& path);
    void notesRead(const QString& path);

private:
    // What tells a file from another that takes its name, and a file from itself under another name.
    struct FileStamp {
        FileIdentity file;
        std::int64_t size = 0, modified = 0; // ns

        static std::optional<FileStamp> Of(const QString& path);
        bool isSameFile(const FileStamp& other) const { return file == other.file; }
        bool operator==(const FileStamp&) const = default;
    };

    struct Entry {
        std::shared_ptr<PdfDocument> document;
        std::optional<FileStamp> stamp; // as it was read
        std::shared_ptr<NoteDocument> notes;
        std::vector<const QObject*> owners;
        bool readingNotes = false;
        bool replaced = false; // by another version, while its notes had unsaved changes
    };

    void readNotes(const QString& path);
    // The top of the data folder for a file in it, else nothing.
    QString stagingFolderFor(const QString& path) const;
    void followNotes(const NoteDocument& notes);
    // Read again for its owners; false, with nothing changed, when it can't be opened and `keep`.
    bool revert(const QString& path, bool keep);
    // The files of the entries and their folders, where a program may put a new version in a file's place.
    void watch();

    QString m_dataFolder; // canonical
    std::map<QString, Entry> m_entries;
    QFileSystemWatcher m_watcher;
    QTimer m_written; // runs from each change of a watched file until its program has left it alone
};
