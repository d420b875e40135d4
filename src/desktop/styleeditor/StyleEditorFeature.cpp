/*
 * Opens output styles in editor windows, one document to a window, and reuses the window that
 * already shows a file. Requests from the style manager and from opened files both end in edit().
 * The feature tracks its windows by QPointer, and windows() returns a fresh list of the live ones,
 * so callers can delete windows while they loop over it.
 */
#include "desktop/styleeditor/StyleEditorFeature.h"

#include "desktop/content/ContentManagerFactory.h"
#include "desktop/shell/commands/DocumentCommands.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/features/Providers.h"
#include "desktop/styleeditor/window/QMStyleEditorController.h"

#include <QApplication>
#include <QFileInfo>

namespace {

ContentFiles& styles()
{
    return ContentManagerFactory::shared().files(ContentKind::Style);
}

} // namespace

StyleEditorFeature::StyleEditorFeature() = default;

StyleEditorFeature::~StyleEditorFeature()
{
    // Harmless after an earlier willQuit(), which leaves the list empty.
    willQuit();
}

void StyleEditorFeature::initialize()
{
    Providers::application().provide<IStyleEditors>(this);
    CommandRegistry::add({&kSave, &kSaveAs, &kRevert});
    // Null because a style opens in an editor window, not in a library window.
    QMDocumentController::shared().setOpener(FileKind::Style, [this](const CPath& path) -> ILibraryWindow* {
        edit(ContentKind::Style, path.qstring());
        return nullptr;
    });
}

void StyleEditorFeature::storeUnsavedWork(bool ending)
{
    for (auto* window : windows())
        window->storeUnasked(ending);
}

bool StyleEditorFeature::canQuit()
{
    // Stops at the first window that answers false, so the later ones aren't asked.
    return std::ranges::all_of(windows(), &QMStyleEditorController::askToSaveChanges);
}

void StyleEditorFeature::willQuit()
{
    for (QMStyleEditorController* window : windows())
        delete window;
    m_windows.clear();
}

void StyleEditorFeature::newDocument(ContentKind kind)
{
    if (canEdit(kind))
        show(std::make_unique<StyleEditorDocument>(styles()));
}

void StyleEditorFeature::edit(ContentKind kind, const QString& nameOrPath)
{
    if (!canEdit(kind))
        return;
    ContentFiles& files = styles();
    CPath path = files.pathOf(nameOrPath);
    // A style that the folders don't know may still be a file elsewhere. If `path` stays empty, no
    // window matches, nothing is read, and an untitled style opens.
    if (path.empty() && QFileInfo(nameOrPath).isFile())
        path = CPath(nameOrPath);
    for (QMStyleEditorController* window : windows()) {
        // Canonical paths, so that two spellings of one file find the same window.
        if (!path.empty() && window->document().path().canonical() == path.canonical()) {
            BringToFront(window);
            return;
        }
    }
    auto document = std::make_unique<StyleEditorDocument>(files);
    // Read before any window exists, so a failure leaves no empty editor behind.
    if (!path.empty() && !document->read(path, QApplication::activeWindow()))
        return;
    show(std::move(document));
}

void StyleEditorFeature::show(std::unique_ptr<StyleEditorDocument> document)
{
    auto* window = new QMStyleEditorController(std::move(document));
    // This takes no ownership: the entry turns null if the window is deleted elsewhere, and
    // willQuit() deletes those that are left.
    m_windows.emplace_back(window);
    BringToFront(window);
}

std::vector<QMStyleEditorController*> StyleEditorFeature::windows() const
{
    std::vector<QMStyleEditorController*> open;
    for (const auto& window : m_windows) {
        if (window)
            open.push_back(window);
    }
    return open;
}
