/*
 * Opens filters and connection files in editor windows and keeps track of those windows. The
 * openers set in initialize and the content managers both lead to edit, which brings forward a
 * window that already has the file or reads it into a new document for show. The list holds
 * guarded pointers that turn null when a window is deleted, so the other methods go through
 * windows(), which leaves those out. On quitting, canQuit has to come before willQuit, which
 * deletes the windows without asking.
 */
#include "desktop/filtereditor/FilterEditorFeature.h"

#include "desktop/content/ContentManagerFactory.h"
#include "desktop/filtereditor/document/ConnectionEditorDocument.h"
#include "desktop/filtereditor/window/QMFilterEditorController.h"
#include "desktop/shell/commands/DocumentCommands.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/features/Providers.h"

#include <QApplication>

FilterEditorFeature::FilterEditorFeature() = default;

// The guarded pointers own nothing, so remaining windows are deleted here. After an earlier
// willQuit the list is empty and this does nothing.
FilterEditorFeature::~FilterEditorFeature()
{
    willQuit();
}

void FilterEditorFeature::initialize()
{
    Providers::application().provide<IContentEditors>(this);
    CommandRegistry::add({&kSave, &kSaveAs, &kRevert});
    QMDocumentController& documents = QMDocumentController::shared();
    for (const auto& [fileKind, kind] : {std::pair(FileKind::Filter, ContentKind::Filter),
                                         std::pair(FileKind::Connection, ContentKind::Connection)}) {
        documents.setOpener(fileKind, [this, kind](const CPath& path) -> ILibraryWindow* {
            // An editor is not a library window, hence the null result even when the file has
            // opened.
            edit(kind, path.qstring());
            return nullptr;
        });
    }
}

void FilterEditorFeature::storeUnsavedWork(bool ending)
{
    for (auto* window : windows())
        window->storeUnasked(ending);
}

bool FilterEditorFeature::canQuit()
{
    // Stops at the first window whose question is answered with false; the windows after it are
    // not asked.
    return std::ranges::all_of(windows(), &QMFilterEditorController::askToSaveChanges);
}

void FilterEditorFeature::willQuit()
{
    // windows() returns a copy, so the loop is not disturbed by entries that turn null as their
    // windows go.
    for (QMFilterEditorController* window : windows())
        delete window;
    m_windows.clear();
}

bool FilterEditorFeature::canEdit(ContentKind kind) const
{
    return kind == ContentKind::Filter || kind == ContentKind::Connection;
}

EngineContentFiles& FilterEditorFeature::filesOf(ContentKind kind)
{
    // The cast is unchecked and holds only for the kinds that canEdit accepts, so public methods
    // test that first.
    return static_cast<EngineContentFiles&>(ContentManagerFactory::shared().files(kind));
}

std::unique_ptr<FilterEditorDocument> FilterEditorFeature::makeDocument(ContentKind kind) const
{
    if (kind == ContentKind::Connection)
        return std::make_unique<ConnectionEditorDocument>(filesOf(kind));
    return std::make_unique<FilterEditorDocument>(filesOf(kind));
}

void FilterEditorFeature::newDocument(ContentKind kind)
{
    if (canEdit(kind))
        show(makeDocument(kind));
}

void FilterEditorFeature::edit(ContentKind kind, const QString& nameOrPath)
{
    if (!canEdit(kind))
        return;
    EngineContentFiles& files = filesOf(kind);
    const CPath path = files.editPathOf(nameOrPath);
    // Set before the search, so the manager's selection follows even when an open window is
    // reused.
    files.setCurrentItem(path.empty() ? QString() : path.get_item(CPath::item_name).qstring());
    for (QMFilterEditorController* window : windows()) {
        // An untitled document has no path and never matches, so several can be open at once,
        // while a file gets one window however its path is spelled.
        if (!path.empty() && window->document().path().canonical() == path.canonical()) {
            BringToFront(window);
            return;
        }
    }
    std::unique_ptr<FilterEditorDocument> document = makeDocument(kind);
    // read has told the user by then, and the document is dropped before any window exists. An
    // empty path skips reading and shows an untitled document.
    if (!path.empty() && !document->read(path, QApplication::activeWindow()))
        return;
    show(std::move(document));
}

void FilterEditorFeature::show(std::unique_ptr<FilterEditorDocument> document)
{
    auto* window = new QMFilterEditorController(std::move(document));
    m_windows.emplace_back(window);
    BringToFront(window);
}

std::vector<QMFilterEditorController*> FilterEditorFeature::windows() const
{
    std::vector<QMFilterEditorController*> open;
    for (const auto& window : m_windows) {
        if (window)
            open.push_back(window);
    }
    return open;
}
