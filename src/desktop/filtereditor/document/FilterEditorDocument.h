#pragma once

#include "desktop/content/files/EngineContentFiles.h"

#include <QObject>

class QWidget;

// An import filter opened for editing: the engine's object, whose numbered settings the editor's pages read
// and write, and the file it came from. The filters that came with the application are never written: they
// are saved under another name. A connection file is edited the same way (ConnectionEditorDocument).
class FilterEditorDocument : public QObject {
    Q_OBJECT

public:
    using Parameter = Quillmark::FilterParameter;
    enum class SaveResult { Saved, Cancelled, Failed };

    // An untitled filter.
    explicit FilterEditorDocument(EngineContentFiles& files);

    // Tells the user and answers false when the file can't be read; the document is then unchanged.
    bool read(const CPath& path, QWidget* window = nullptr);
    // Reads its file again, or starts a new untitled one; drops the edits.
    bool revert(QWidget* window);

    const ContentKindTraits& traits() const { return m_files.traits(); }
    // Empty while untitled.
    const CPath& path() const { return m_path; }
    QString displayName() const;
    // Whether it has a full name of its own beside its file name.
    virtual bool hasFullName() const { return true; }
    bool IsBuiltInFilter() const { return m_files.isShipped(m_path); }
    bool IsCustomFilter() const { return m_files.isCustom(m_path); }
    // Its file was a favourite when it was opened, and a copy saved under another name becomes one too.
    bool IsBasedOnFavs() const { return m_basedOnFav; }

    bool isDocumentEdited() const { return m_edited; }
    void setDocumentEdited(bool edited);

    // Empty, or 0, for what is not set; also when the engine fails.
    QString GetParam(Parameter id, std::uint32_t modifier = 0) const;
    int GetParamInt(Parameter id, std::uint32_t modifier = 0) const;
    void SetParam(Parameter id, const QString& value, std::uint32_t modifier = 0);
    void SetParamInt(Parameter id, int value, std::uint32_t modifier = 0);

    bool canSave() const { return m_edited && !IsBuiltInFilter(); }
    // In place. An untitled or shipped file goes to saveDocumentAs; one outside the user's and the shipped
    // folder is written only when the user agrees.
    SaveResult saveDocument(QWidget* window);
    // Asks for a name, in the user's folder at first.
    SaveResult saveDocumentAs(QWidget* window);

signals:
    void editedChanged(bool edited);
    // Before each write, so that what the window shows reaches the document.
    void willWrite();
    // After the settings have been read again.
    void reloaded();
    void pathChanged();
    // After the file was written, under the name it now has.
    void saved();

protected:
    CBasePtr<Quillmark::IFilterService> service() const { return m_files.service(); }

private:
    QString untitledName() const;
    bool write(const CPath& path, QWidget* window);

    EngineContentFiles& m_files;
    CBasePtr<Quillmark::IFilter> m_pFilter;
    CPath m_path;
    bool m_basedOnFav = false;
    bool m_edited = false;
};
