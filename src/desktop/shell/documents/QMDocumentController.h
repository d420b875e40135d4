#pragma once

#include "desktop/shell/documents/FileKind.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/files/FileIdentity.h"

#include <functional>
#include <map>
#include <optional>

// Opens files by their kind, and keeps the open libraries. The application has the one instance.
class QMDocumentController : public QObject {
    Q_OBJECT

public:
    // Opens the library at a canonical path (a library file or a package) and makes its window, without
    // showing it. Null, or an exception, when it can't; null means that the user has been told.
    using LibraryFactory = std::function<std::unique_ptr<ILibraryWindow>(const CPath& path)>;
    // Deals with a file, and answers the library that came of it, if any. It may call openLibrary.
    using Opener = std::function<ILibraryWindow*(const CPath& path)>;

    static QMDocumentController& shared();

    QMDocumentController();
    ~QMDocumentController() override;

    void setLibraryFactory(LibraryFactory factory) { m_factory = std::move(factory); }
    bool canOpenLibraries() const { return m_factory != nullptr; }
    // FileKind::Other takes whatever is no file of ours. An opener for Library or LibraryPackage comes in
    // place of the plain opening, so that it can convert first.
    void setOpener(FileKind kind, Opener opener) { m_openers[kind] = std::move(opener); }
    bool canOpen(FileKind kind) const;

    // Asks the user for a library; empty when cancelled.
    CPath runModalOpenPanel() const;
    // Where every request to open a file arrives. A failure has been shown to the user.
    ILibraryWindow* openDocumentWithContentsOfFile(const CPath& path);
    // The plain opening of a library or package. One that is open already comes to the front, and shows if
    // it was hidden.
    ILibraryWindow* openLibrary(const CPath& path);
    // Opens a library without showing its window, for another program's request; it stays open, behind the
    // others, until the user shows or quits it. One that is open already is left where it is.
    ILibraryWindow* openHiddenLibrary(const CPath& path);
    // Whether the user has agreed to replace what is at the path of a new library.
    enum class Replacing { Refused, Agreed };
    // Creates an empty library and opens it. Unless agreed, never overwrites.
    ILibraryWindow* newDocument(const CPath& path, Replacing replacing = Replacing::Refused);

    // Asks whether the library may close, and closes it if so, or later, when it refused only for the moment.
    bool closeDocument(ILibraryWindow& library);
    // Asks front to back, until one refuses. One that refuses only for the moment calls `askAgain` later.
    bool canCloseLibraryDocuments(const std::function<void()>& askAgain = {});
    // Without asking.
    void closeAllDocuments();
    // Stores what the editors of every library hold unsaved, without asking (StoreUnsavedWork), the program
    // `ending` or not.
    void storeUnsavedWork(bool ending);

    // Front to back.
    std::vector<ILibraryWindow*> libraryDocuments() const;
    // These are null when there is no such library.
    ILibraryWindow* frontDocument() const;
    ILibraryWindow* documentForFileName(const CPath& path) const;
    // The file that the library was opened from; empty for one that isn't open.
    CPath pathOf(const ILibraryWindow& library) const;
    // Its display name, or its path while another open library goes by that name, as the user must tell
    // them apart wherever open libraries are named.
    QString distinctName(const ILibraryWindow& library) const;
    // The database may be a library, its Trash or the temporary one of its online mode.
    ILibraryWindow* documentForDatabase(OVServices::DatabaseKey database) const;

signals:
    // Before its window shows.
    void libraryCreated(ILibraryWindow& library);
    void libraryOpened(const CPath& path);
    void libraryClosed(const CPath& path);
    void frontLibraryChanged();

private:
    struct Document {
        ILibraryWindow* library; // Our child.
        CPath path;
        bool shown = true;
        // Its file's identity as it opened, which a link to it shares, and which goes with it when it is
        // moved or renamed.
        std::optional<FileIdentity> file;
    };

    bool eventFilter(QObject* watched, QEvent* event) override;
    ILibraryWindow* openNew(const CPath& path, bool shown);
    // The open library whose file this is, by whatever name: one that is still where it opened, or else one
    // that has moved here since, or none.
    const Document* documentOfFile(const CPath& path, bool inPlace) const;
    ILibraryWindow* adopt(std::unique_ptr<ILibraryWindow> library, const CPath& path, bool shown);
    void show(ILibraryWindow& library);
    void moveToFront(const ILibraryWindow& library);
    void close(ILibraryWindow& library);
    // Tells every library that the close that asked them is over.
    void closeAsked();

    LibraryFactory m_factory;
    std::map<FileKind, Opener> m_openers;
    std::vector<Document> m_documents; // Front to back.
};
