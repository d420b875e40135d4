/*
 * Keeps a document, the tree of its pages and the page on show in step. Choosing a tree item
 * stores the page that is left into the document and loads the chosen one from it, so the document
 * carries the data between pages. The document asks for the same two steps by signals: a store
 * before it writes, a load after it was reloaded. Changes in controls come through the rerouter
 * and mark the document edited. The constructor builds the pages, connects the signals and selects
 * the first item last, since that selection loads the first page.
 */
#include "desktop/filtereditor/window/QMFilterEditorController.h"

#include "desktop/filtereditor/pages/EditorPage.h"
#include "desktop/filtereditor/window/EditorPages.h"
#include "desktop/shell/commands/DocumentCommands.h"
#include "desktop/shell/documents/SaveChangesAlert.h"
#include "desktop/shell/editing/ReferenceCommands.h"
#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "platform/settings/PreferenceDomain.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/commands/EditCommands.h"
#include "widgets/forms/AccessKeys.h"
#include "widgets/forms/ActionRerouter.h"
#include "widgets/forms/ScrollingPage.h"
#include "widgets/frames/WindowFrame.h"
#include "widgets/tables/QMEditableTable.h"
#include "widgets/tables/WholeRows.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>

namespace {

constexpr QSize kFirstSize(860, 600);
constexpr int kPageRole = Qt::UserRole;

// The grid that has the keyboard, or one of whose cells is being typed in.
QMEditableTable* gridOf(QWidget* focus)
{
    // Walks up from the focus widget, because the editor of a cell is a descendant of its grid and
    // not the grid itself.
    for (; focus; focus = focus->parentWidget()) {
        if (auto* grid = qobject_cast<QMEditableTable*>(focus))
            return grid;
    }
    return nullptr;
}

} // namespace

QMFilterEditorController::QMFilterEditorController(std::unique_ptr<FilterEditorDocument> document)
    : m_filterEditorDoc(std::move(document)),
      m_filterEditOutlineView(new QTreeWidget),
      m_panelBox(new QStackedWidget),
      m_actionRerouter(new ActionRerouter(this))
{
    // Closing deletes the window, and with it the document that it owns.
    setAttribute(Qt::WA_DeleteOnClose);
    const bool connection = m_filterEditorDoc->traits().kind == ContentKind::Connection;
    setCloseTitle(connection ? "&Close Connection" : "&Close Filter");

    m_filterEditOutlineView->setHeaderHidden(true);
    m_filterEditOutlineView->setRootIsDecorated(true);
    auto* splitter = new QSplitter;
    splitter->addWidget(m_filterEditOutlineView);
    splitter->addWidget(m_panelBox);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 660});
    splitter->setChildrenCollapsible(false);
    setCentralWidget(splitter);
    buildPageTree();
    handleCommands();

    connect(m_actionRerouter, &ActionRerouter::controlChanged, this,
            [this] { m_filterEditorDoc->setDocumentEdited(true); });
    connect(m_filterEditorDoc.get(), &FilterEditorDocument::editedChanged, this, &QWidget::setWindowModified);
    // What the page on show holds goes into the document just before it is written; without this a
    // save would miss the changes made since the page was chosen.
    connect(m_filterEditorDoc.get(), &FilterEditorDocument::willWrite, this,
            &QMFilterEditorController::updateWindow);
    connect(m_filterEditorDoc.get(), &FilterEditorDocument::reloaded, this,
            &QMFilterEditorController::refreshWindow);
    connect(m_filterEditorDoc.get(), &FilterEditorDocument::pathChanged, this,
            &QMFilterEditorController::updateTitle);
    connect(m_filterEditOutlineView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { outlineViewSelectionDidChange(item); });
    updateTitle();

    if (!RestoreWindowFrame(*this, PreferenceDomain::application().bytes(frameName())))
        ResizeWithinScreen(*this, kFirstSize);
    // Comes after the connections, so that outlineViewSelectionDidChange runs for the first page
    // as for any later one.
    m_filterEditOutlineView->setCurrentItem(m_filterEditOutlineView->topLevelItem(0));
}

QMFilterEditorController::~QMFilterEditorController() = default;

const char* QMFilterEditorController::frameName() const
{
    return m_filterEditorDoc->traits().kind == ContentKind::Connection ? "ConnectionEditorWindow"
                                                                       : "FilterEditorWindow";
}

void QMFilterEditorController::buildPageTree()
{
    // Holds the path of items down to the row before. "Author Parsing" (depth 1) cuts it to one
    // entry, "Field Editing", and becomes its child; "Editor Parsing" cuts it to that same entry
    // again; "MARC Records" (depth 0) empties it and becomes a top item. A depth more than one
    // below the row before would leave a null parent in the path.
    std::vector<QTreeWidgetItem*> parents;
    for (const EditorPageRow& row : EditorPagesOf(m_filterEditorDoc->traits().kind)) {
        parents.resize(row.depth);
        auto* item = parents.empty() ? new QTreeWidgetItem(m_filterEditOutlineView)
                                     : new QTreeWidgetItem(parents.back());
        item->setText(0, qLocalString(row.title));
        // The number serves for both m_panelArray and m_panelBox, so a row must add exactly one
        // page to each.
        item->setData(0, kPageRole, static_cast<int>(m_panelArray.size()));
        parents.push_back(item);

        EditorPage* page = row.make();
        AccessKeys::giveAsShown(*page);
        m_panelBox->addWidget(ScrollingPage(page));
        m_panelArray.push_back(page);
    }
    m_filterEditOutlineView->expandAll();
    KeepRowsWhole(*m_filterEditOutlineView);
}

void QMFilterEditorController::handleCommands()
{
    CommandTarget& target = CommandTarget::of(this);
    target.handle(
        kSave, [this] { m_filterEditorDoc->saveDocument(this); },
        [this] { return m_filterEditorDoc->canSave(); });
    target.handle(kSaveAs, [this] { m_filterEditorDoc->saveDocumentAs(this); });
    target.handle(
        kRevert, [this] { m_filterEditorDoc->revert(this); },
        [this] { return m_filterEditorDoc->isDocumentEdited(); });
    // A grid takes the rows copied from one of its kind, also while a cell is being typed in; a field, as
    // the cell otherwise, takes the text, which every field of these pages holds plain.
    target.handle(
        kEditPasteAsPlainText,
        [this] {
            // The grid is asked first, since it can take whole rows even while one of its cells
            // has the focus; what it declines goes to the paste command of the focus widget.
            if (QMEditableTable* grid = gridOf(focusWidget()); grid && grid->shouldHandlePaste())
                grid->pasteAsPlainText();
            else if (focusWidget())
                CommandRouter::shared().run(kEditPaste.id, focusWidget());
        },
        [this] {
            QMEditableTable* grid = gridOf(focusWidget());
            return (grid && grid->shouldHandlePaste()) ||
                   (focusWidget() && CommandRouter::shared().state(kEditPaste.id, focusWidget()).enabled);
        });
}

void QMFilterEditorController::outlineViewSelectionDidChange(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // Must come before m_currentPanel changes, or the edits of the page that is left would be lost
    // when it is loaded again.
    if (m_currentPanel)
        m_currentPanel->StoreData(*m_filterEditorDoc);
    const int number = item->data(0, kPageRole).toInt();
    m_currentPanel = m_panelArray[number];
    m_panelBox->setCurrentIndex(number);
    QMHelpContext::setSecretIdentity(this, "Filter " + item->text(0));
    // The rerouter turns to the new page before refreshWindow stops and restarts the rerouting
    // around the load.
    m_actionRerouter->attachView(*m_currentPanel);
    refreshWindow();
}

void QMFilterEditorController::updateWindow()
{
    if (!m_currentPanel)
        return;
    // The focus is cleared before the store, so that the page reads the finished text of the
    // field.
    if (QWidget* focus = focusWidget())
        focus->clearFocus(); // Ends the typing in a field.
    m_currentPanel->StoreData(*m_filterEditorDoc);
}

void QMFilterEditorController::refreshWindow()
{
    if (!m_currentPanel)
        return;
    // Loading fills the controls, which is no change by the user: with the rerouting on, it could
    // mark the document edited.
    m_actionRerouter->endRerouting();
    m_currentPanel->LoadData(*m_filterEditorDoc);
    m_actionRerouter->beginRerouting();
}

void QMFilterEditorController::updateTitle()
{
    // Qt shows its modified mark at "[*]" and takes a doubled one as plain text, so a document
    // named "a[*]b" gets the title "a[*][*]b[*]".
    setWindowTitle(m_filterEditorDoc->displayName().replace("[*]", "[*][*]") + "[*]");
    setWindowModified(m_filterEditorDoc->isDocumentEdited());
}

void QMFilterEditorController::storeUnasked(bool ending)
{
    if (!m_filterEditorDoc->isDocumentEdited())
        return;
    // One that Save would ask a name for can't be saved.
    const bool named = !m_filterEditorDoc->path().empty() && !m_filterEditorDoc->IsBuiltInFilter();
    // Without a name the save isn't tried, as it would open a dialog. Every result but Saved ends
    // in the alert.
    if (!named || m_filterEditorDoc->saveDocument(this) != FilterEditorDocument::SaveResult::Saved)
        PresentError(wLocalString(ending ? "IDS_CHANGES_LOST_AT_END" : "IDS_CHANGES_NOT_SAVED_UNASKED",
                                  m_filterEditorDoc->displayName()),
                     this);
}

bool QMFilterEditorController::askToSaveChanges()
{
    if (!m_filterEditorDoc->isDocumentEdited())
        return true;
    return AskToSaveChanges(this, m_filterEditorDoc->displayName(), [this] {
        return m_filterEditorDoc->saveDocument(this) == FilterEditorDocument::SaveResult::Saved;
    });
}

void QMFilterEditorController::closeEvent(QCloseEvent* event)
{
    // Text still being typed is stored first, so that it counts among the changes that the
    // question is about.
    updateWindow();
    if (askToSaveChanges())
        event->accept();
    else
        event->ignore();
}

void QMFilterEditorController::hideEvent(QHideEvent* event)
{
    // Kept at every hiding under the key that the constructor reads, one for filter windows and
    // one for connection windows.
    PreferenceDomain::application().setValue(frameName(), saveGeometry());
    AppWindow::hideEvent(event);
}
