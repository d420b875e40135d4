#pragma once

#include "bibstyle/BibStyleRec.h"
#include "foundation/files/CPath.h"

#include <QObject>

class ContentFiles;
class QWidget;

// An output style opened for editing: its record, which the editor's pages read and write, and the file it
// came from. The styles that came with the application are never written: they are saved under another name.
class StyleEditorDocument : public QObject {
    Q_OBJECT

public:
    enum class SaveResult { Saved, Cancelled, Failed };

    // An untitled style, which starts as the default template.
    explicit StyleEditorDocument(ContentFiles& files);

    // Tells the user and answers false when the file can't be read; the document is then unchanged.
    bool read(const CPath& path, QWidget* window = nullptr);
    // Reads its file again, or starts a new untitled one; drops the edits.
    bool revert(QWidget* window);
    // Reads the default template into the record; without one it keeps the record's defaults.
    void SetDefaults();

    Orvane::BibStyleRec& style() { return m_style; }
    const Orvane::BibStyleRec& style() const { return m_style; }
    // Empty while untitled.
    const CPath& path() const { return m_path; }
    QString displayName() const;
    bool IsBuiltInStyle() const;
    bool IsCustomStyle() const;
    // Its file was a favourite when it was opened, and a copy saved under another name becomes one too.
    bool IsBasedOnFavs() const { return m_basedOnFav; }

    bool isDocumentEdited() const { return m_edited; }
    void setDocumentEdited(bool edited);

    bool canSave() const { return m_edited && !IsBuiltInStyle(); }
    // In place. An untitled or shipped style goes to saveDocumentAs; one outside the user's and the shipped
    // folder is written only when the user agrees.
    SaveResult saveDocument(QWidget* window);
    // Asks for a name in the user's folder.
    SaveResult saveDocumentAs(QWidget* window);
    // Writes the style into another file, which the user chooses, and goes on editing this one as it was.
    SaveResult saveDocumentTo(QWidget* window);

signals:
    void editedChanged(bool edited);
    // Before each write, so that what the window shows reaches the record.
    void willWrite();
    // After the record has been read again.
    void reloaded();
    void pathChanged();
    // The file is written, under the name and with the times that the window shows.
    void saved();

private:
    bool write(const CPath& path, QWidget* window);
    bool writeCopy(const CPath& path, QWidget* window);

    ContentFiles& m_files;
    Orvane::BibStyleRec m_style;
    CPath m_path;
    bool m_basedOnFav = false;
    bool m_edited = false;
};
