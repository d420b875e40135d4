#include "desktop/pdf/pane/PDFContainerController.h"

#include "desktop/pdf/PdfCommands.h"
#include "desktop/pdf/PdfDocumentCache.h"
#include "desktop/pdf/annotations/NoteCommands.h"
#include "desktop/pdf/annotations/NoteLayer.h"
#include "desktop/pdf/pane/PDFAnnotationListController.h"
#include "desktop/pdf/pane/PDFDisplayController.h"
#include "desktop/pdf/pane/PDFToolbarController.h"
#include "desktop/pdf/pane/PdfFindDialog.h"
#include "desktop/pdf/pane/PdfGoToDialog.h"
#include "desktop/pdf/pane/PdfPaneView.h"
#include "desktop/pdf/pane/PdfZoomDialog.h"
#include "desktop/pdf/view/PdfPasswords.h"
#include "desktop/pdf/view/PdfView.h"
#include "desktop/shell/attachments/CPdfFieldHelper.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/editing/ReferenceCommands.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/shell/library/LibraryMessages.h"
#include "desktop/shell/messages/ApplicationMessages.h"
#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "gateway/RecordListOutput.h"
#include "platform/Workspace.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "widgets/commands/CommandActions.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/commands/EditCommands.h"
#include "widgets/urls/QMURL.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <sstream>

namespace {

// What the pane says in place of a file it can't show: the cause where it is known.
QString cannotOpenMessage(PdfDocument::Problem problem, const QString& path, const QString& name)
{
    switch (problem) {
    case PdfDocument::Problem::Damaged:
        // Nothing to read is no damage the user could look for.
        if (QFileInfo(path).size() == 0)
            return qLocalString("IDS_PDF_EMPTY", name);
        return qLocalString("IDS_PDF_DAMAGED", name);
    case PdfDocument::Problem::Encrypted: return qLocalString("IDS_PDF_ENCRYPTED", name);
    case PdfDocument::Problem::WrongPassword: return qLocalString("IDS_PDF_WRONG_PASSWORD", name);
    case PdfDocument::Problem::NoPages: return qLocalString("IDS_PDF_NO_PAGES", name);
    case PdfDocument::Problem::None:
    case PdfDocument::Problem::Unreadable: break;
    }
    return qLocalString("The following file could not be opened. This may occur for a number of "
                        "reasons including, but not limited to: the file is corrupt or the relative "
                        "link was deleted.\n\nFile %1",
                        name);
}

// The pages' own menu: what the pane does to the PDF shown, or to what is selected in it.
const MenuTable kPagesMenu = {
    kEditCopy,
    kPdfAddNote,
    "-",
    kPdfPreviousPage,
    kPdfNextPage,
    kPdfGoToPage,
    "-",
    kPdfZoomIn,
    kPdfZoomOut,
    "-",
    kPdfRotateCounterClockwise,
    kPdfRotateClockwise,
    "-",
    kPdfShowNotes,
    kPdfHideNotes,
    "-",
    kPdfFind,
    kPdfPrint,
};

// The notes show or hide in every pane together.
struct NotesHidden : ApplicationBroadcast {
    bool hidden = false;
};

} // namespace

PDFContainerController::PDFContainerController(PDFRecordDataSource& source, PdfDocumentCache& cache)
    : m_PDFRecordDataSource(source), m_cache(cache), m_view(new PdfPaneView)
{
    m_displayController = new PDFDisplayController(m_view->pdfView(), *this);
    m_toolbarController =
        new PDFToolbarController(m_view->toolbar(), *this, *CommandActions::of(m_view).action(kPdfSave.id));
    m_noteLayer = new NoteLayer(m_view->pdfView(), m_view);
    m_title = qLocalString("PDF");

    setUpPaperclip();
    followView();
    followToolbar();
    followCache();
    followPane();
    handleCommandsOn(m_view);
    CommandActions::of(m_view).fill(m_view->notesRow(), kNoteToolbarRows);
    orderForTab();
    setUpNotesList();
    m_view->installEventFilter(this);
    // By the mouse on the pages, or by the keyboard while they have it.
    displayView().installEventFilter(this);
    displayView().viewport()->installEventFilter(this);
    hideDisplayView(true);
}

void PDFContainerController::setUpPaperclip()
{
    QMenu& paperclip = m_toolbarController->paperclipMenu();
    connect(paperclip.addAction(qLocalString("&Attach PDF...")), &QAction::triggered, this,
            [this] { onAttachPDF(); });
    connect(paperclip.addAction(qLocalString("&Open with Default Application")), &QAction::triggered, this,
            [this] { OnOpenLinkPDF(); });
    connect(paperclip.addAction(qLocalString("&Remove PDF")), &QAction::triggered, this,
            [this] { onPDFRemove(); });
    paperclip.addSeparator();
    // What the user attached in the window, by the pane's Attach PDF too, shows.
    m_PDFRecordDataSource.libraryDocument().messages().Listen<PdfLinksAppended>(
        this, [this](PdfLinksAppended& appended) {
            if (appended.view && appended.view->window() == m_view->window())
                showAppended();
        });
    connect(&paperclip, &QMenu::aboutToShow, this, [this] {
        const QList<QAction*> items = m_toolbarController->paperclipMenu().actions();
        const bool shown = m_displayController->hasDocument(), writable = !libraryIsReadOnly();
        items[0]->setEnabled(writable && m_PDFRecordDataSource.hasRecord() &&
                             !m_PDFRecordDataSource.isInTrash());
        items[1]->setEnabled(shown);
        items[1]->setText(qLocalString("&Open with %1", QMURL::DefaultPDFApplicationName()));
        items[2]->setEnabled(writable && shown && !m_PDFRecordDataSource.isInTrash());
    });
}

void PDFContainerController::followView()
{
    PdfView& view = displayView();
    connect(&view, &PdfView::currentPageChanged, this, [this] { updatePDFPage(); });
    connect(&view, &PdfView::scaleChanged, this, [this] { setAutoZoom(m_displayController->actualZoom()); });
    connect(&view, &PdfView::selectionChanged, this, [] { CommandRouter::shared().invalidate(); });
}

void PDFContainerController::followToolbar()
{
    connect(&m_toolbarController->jumpPage(), &QLineEdit::returnPressed, this, [this] {
        m_displayController->onPDFJumpPage(m_toolbarController->jumpPage().text().toInt());
        updatePDFPage();
    });
    // What was typed and not gone to, as a page that isn't there, gives way to the page and zoom shown.
    connect(&m_toolbarController->jumpPage(), &QLineEdit::editingFinished, this,
            [this] { m_toolbarController->setCurrentPage(m_displayController->getCurrentPageNum()); });
    connect(m_toolbarController->zoomMenu().lineEdit(), &QLineEdit::editingFinished, this,
            [this] { m_toolbarController->setZoom(m_displayController->actualZoom() * 100); });
    const auto zoomTo = [this](const QString& text) {
        // The leading number, as "150%" has it.
        int digits = 0;
        while (digits < text.size() && text[digits].isDigit())
            ++digits;
        m_displayController->onPDFZoom(text.left(digits).toInt());
        m_toolbarController->setZoom(m_displayController->actualZoom() * 100);
    };
    // A step chosen from the list, and any zoom typed, which the list needn't hold.
    connect(&m_toolbarController->zoomMenu(), &QComboBox::textActivated, this, zoomTo);
    connect(m_toolbarController->zoomMenu().lineEdit(), &QLineEdit::returnPressed, this,
            [this, zoomTo] { zoomTo(m_toolbarController->zoomMenu().lineEdit()->text()); });
    connect(&m_toolbarController->findField(), &QLineEdit::returnPressed, this,
            [this] { m_displayController->onPDFFind(m_toolbarController->findTerm()); });
}

void PDFContainerController::followCache()
{
    connect(&m_cache, &PdfDocumentCache::reverted, this, [this](const QString& path) {
        if (path != m_shownPath)
            return;
        // The file as it is now, at the page and zoom it was shown at.
        const int page = displayView().currentPage();
        const PdfView::Fit fit = displayView().fit();
        const double scale = displayView().scaleFactor();
        std::optional<Waiting> waiting = m_waiting;
        setCurrentDoc(m_currentDocIdx);
        if (!displayView().document())
            return;
        // A print asked for meanwhile is of the file as it is now.
        if (waiting && waiting->path == m_shownPath)
            whenNotesRead(std::move(waiting->command));
        if (fit == PdfView::Fit::None)
            displayView().setScaleFactor(scale);
        else
            displayView().setFit(fit);
        keepPage(page);
    });
    connect(&m_cache, &PdfDocumentCache::renamed, this, [this](const QString& read, const QString& path) {
        if (m_shownPath == read)
            m_shownPath = path;
    });
    connect(&m_cache, &PdfDocumentCache::notesRead, this, [this](const QString& path) {
        if (path == m_shownPath && displayView().document()) {
            showNotes();
            reloadNavigation();
            // Once every pane has the notes.
            if (m_waiting && m_waiting->path == path)
                QMetaObject::invokeMethod(
                    this,
                    [this, path] {
                        if (m_waiting && m_waiting->path == path)
                            whenNotesRead(m_waiting->command);
                    },
                    Qt::QueuedConnection);
        }
    });
}

void PDFContainerController::followPane()
{
    // Kept for the program's run: the file opens with it again, and its notes are saved with it.
    connect(m_view, &PdfPaneView::passwordEntered, this, [this](const QString& password) {
        const int index = m_currentDocIdx;
        PdfPasswords::remember(m_fullPath.value(index), password.toUtf8());
        setCurrentDoc(index);
        if (!displayMessage().isEmpty())
            m_view->passwordField().setFocus();
    });
    const auto goToPage = [this](int page) { m_displayController->setCurrentPage(page); };
    connect(&m_view->outline(), &PdfOutlineView::pageChosen, this, goToPage);
    connect(&m_view->thumbnails(), &PdfThumbnailView::pageChosen, this, goToPage);
}

void PDFContainerController::setUpNotesList()
{
    m_annotationList = new PDFAnnotationListController(m_view->notesList(), m_view->pdfView(), *m_noteLayer);
    connect(m_noteLayer, &NoteLayer::toolChanged, this, [] { CommandRouter::shared().invalidate(); });
    connect(m_noteLayer, &NoteLayer::activeNoteChanged, this, [] { CommandRouter::shared().invalidate(); });
    Controller::MessageBus::application().Listen<NotesHidden>(this, [this](const NotesHidden& change) {
        m_noteLayer->setHideNotes(change.hidden);
        reloadThumbnails();
        CommandRouter::shared().invalidate();
    });
}

// Tab goes along the toolbar, then along the notes' tools and styles, which are in no menu, then to the
// column beside the pages and to the pages: the tools took no Tab, and the column and the pages came before
// the toolbar's own controls.
void PDFContainerController::orderForTab()
{
    std::vector<QWidget*> order;
    QToolBar& toolbar = m_view->toolbar();
    for (QWidget* control = toolbar.nextInFocusChain(); control != &toolbar;
         control = control->nextInFocusChain()) {
        if (toolbar.isAncestorOf(control) && (control->focusPolicy() & Qt::TabFocus))
            order.push_back(control);
    }
    for (QToolButton* button : m_view->notesToolbar().findChildren<QToolButton*>()) {
        button->setFocusPolicy(Qt::TabFocus);
        order.push_back(button);
    }
    for (QWidget* column :
         {static_cast<QWidget*>(&m_view->thumbnails()), static_cast<QWidget*>(&m_view->outline()),
          static_cast<QWidget*>(&m_view->notesList())})
        order.push_back(column);
    order.push_back(&m_view->pdfView());
    for (std::size_t next = 1; next < order.size(); ++next)
        QWidget::setTabOrder(order[next - 1], order[next]);
}

PDFContainerController::~PDFContainerController()
{
    closeCurrentDoc();
    delete m_view;
}

QWidget* PDFContainerController::widget()
{
    return m_view;
}

PdfView& PDFContainerController::displayView() const
{
    return m_view->pdfView();
}

void PDFContainerController::handleCommandsOn(QObject* owner)
{
    CommandTarget& target = CommandTarget::of(owner);
    const auto shown = [this] { return m_displayController->hasDocument(); };
    target.handle(
        kPdfPreviousPage, [this] { onPDFPrevPage(); },
        [this] { return m_displayController->hasDocument() && !m_displayController->isFirstPage(); });
    target.handle(
        kPdfNextPage, [this] { onPDFNextPage(); },
        [this] { return m_displayController->hasDocument() && !m_displayController->isLastPage(); });
    target.handle(
        kPdfZoomIn, [this] { onPDFZoomStep(true); },
        [this] {
            return m_displayController->hasDocument() && !m_displayController->zoomLargestIncrement();
        });
    target.handle(
        kPdfZoomOut, [this] { onPDFZoomStep(false); },
        [this] {
            return m_displayController->hasDocument() && !m_displayController->zoomSmallestIncrement();
        });
    target.handle(kPdfGoToPage, [this] { PdfGoToDialog::run(*m_displayController, m_view); }, shown);
    target.handle(kPdfZoom, [this] { PdfZoomDialog::run(*m_displayController, m_view); }, shown);
    target.handle(kPdfRotateClockwise, [this] { m_displayController->onViewRotatePagesClockwise(); }, shown);
    target.handle(
        kPdfRotateCounterClockwise, [this] { m_displayController->onViewRotatePagesCounterClockwise(); },
        shown);
    target.handle(kPdfFind, [this] { onPDFFind(); }, shown);
    target.handle(
        kPdfFindNext, [this] { m_displayController->onViewFindNext(); },
        [this] { return m_displayController->hasMatches(); });
    target.handle(
        kPdfFindPrevious, [this] { m_displayController->onViewFindPrevious(); },
        [this] { return m_displayController->hasMatches(); });
    target.handle(kPdfPrint, [this] { whenNotesRead([this] { m_displayController->onPDFPrint(); }); }, shown);
    target.handle(kPdfEmail, [this] { onPDFEmail(); }, shown);
    // Not for a reference in the Trash, whose notes can't be saved. It asks nothing: a question would offer
    // to give the notes up.
    target.handle(kPdfSave, [this] { save(); }, [this] { return canSave(); });
    for (const auto& [command, hide] : {std::pair{&kPdfShowNotes, false}, std::pair{&kPdfHideNotes, true}}) {
        target.handle(
            *command, [hide] { Controller::MessageBus::application().Send(NotesHidden{.hidden = hide}); },
            [this, hide](CommandState& state) {
                state.checked = m_noteLayer->hidesNotes() == hide;
                state.enabled = m_displayController->hasDocument() && !libraryIsReadOnly() && !state.checked;
            });
    }
    m_noteLayer->handleCommandsOn(*owner);
    if (owner != m_view)
        return;
    target.handle(
        kEditCopy, [this] { m_displayController->onUpdateEditCopy(); },
        [this] { return m_displayController->hasSelection(); });
    // While the pages have the keyboard, Select All chooses all of their text, and nothing on them is cut
    // or pasted: the router would else take these on to the window's references, and Cut would take the
    // shown one out of the list.
    CommandTarget& pages = CommandTarget::of(&displayView());
    pages.handle(kEditSelectAll, [this] { selectAllText(); }, shown);
    for (const Command* none : {&kEditCut, &kEditPaste})
        pages.handle(*none, [] {}, [] { return false; });
    // Open File opens the PDF that they show, not the reference's first file.
    pages.handle(
        kOpenAttachment, [this] { OnOpenLinkPDF(); },
        [this](CommandState& state) {
            state.enabled = m_displayController->hasDocument();
            state.title = qLocalString("Open with %@", QMURL::DefaultPDFApplicationName());
        });
}

void PDFContainerController::selectAllText()
{
    const PdfDocument* document = displayView().document();
    if (!document)
        return;
    const int last = document->pageCount() - 1;
    QApplication::setOverrideCursor(Qt::WaitCursor); // each page's text is read
    displayView().setSelection(
        PdfSelection::between(*document, 0, 0, last, int(document->text(last)->text.size())));
    QApplication::restoreOverrideCursor();
}

void PDFContainerController::onTitleChanged(std::function<void(const QString&)> tell)
{
    connect(this, &PDFContainerController::titleChanged, this, std::move(tell));
}

void PDFContainerController::sourceChanged()
{
    if (!m_view->isVisible()) {
        m_behind = true;
        // The tab shows while the pane doesn't: it names the file shown only while its reference is selected.
        const bool shownRecord =
            m_PDFRecordDataSource.hasRecord() && m_PDFRecordDataSource.refID() == myRefID;
        updateTitle(shownRecord && !m_view->isShowingMessage() ? currentDoc() : std::nullopt);
        return;
    }
    m_behind = false;
    const std::optional<CStyledString> field =
        m_PDFRecordDataSource.hasRecord() ? attachmentsField() : std::optional<CStyledString>();
    if (m_PDFRecordDataSource.refID() == myRefID && field == m_followedField &&
        m_PDFRecordDataSource.hasRecord() == bool(myRefID))
        return;
    refresh();
}

bool PDFContainerController::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: the view's own destruction still sends its events here, when it is no pane any more.
    // Each time it comes into view: the editor that holds the record may have changed its attachments.
    if (event->type() == QEvent::Show && watched == m_view)
        QMetaObject::invokeMethod(this, [this] { sourceChanged(); }, Qt::QueuedConnection);
    if (event->type() == QEvent::ContextMenu &&
        (watched == &displayView() || watched == displayView().viewport())) {
        const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        // A command may take the pane, and the layer with it, away.
        const QPointer<NoteLayer> layer = m_noteLayer;
        if (layer)
            layer->setMenuPoint(QPointF(displayView().viewport()->mapFromGlobal(menuEvent->globalPos())));
        ShowContextMenu(&displayView(), kPagesMenu, menuEvent->globalPos());
        if (layer)
            layer->setMenuPoint(std::nullopt);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void PDFContainerController::refresh()
{
    // Without a reference the paperclip has no PDFs to list, nor a reference to attach one to.
    m_toolbarController->paperclip().setEnabled(m_PDFRecordDataSource.hasRecord());
    if (!m_PDFRecordDataSource.hasRecord()) {
        saveIfChanged();
        closeCurrentDoc();
        myRefID = {};
        hideDisplayView(true);
        update_filtered_PDF_list();
        build_paperclip_menu();
        return;
    }
    // The file shown stays at its page while the record still holds it, under its name or another, as
    // after a sync has given it the server's name.
    const bool sameRecord = m_PDFRecordDataSource.refID() == myRefID;
    const QString shown = m_shownPath;
    const int page = displayView().currentPage();
    if (!sameRecord)
        saveIfChanged();
    myRefID = m_PDFRecordDataSource.refID();
    update_filtered_PDF_list();
    int index = -1;
    for (int each = 0; sameRecord && !shown.isEmpty() && each < m_fullPath.size() && index < 0; ++each)
        if (m_fullPath[each] == shown || m_cache.isFileRead(shown, m_fullPath[each]))
            index = each;
    if (sameRecord) {
        // Notes not saved yet are saved where the file is now.
        if (index >= 0) {
            m_cache.followRename(shown, m_fullPath[index]);
            m_currentDocIdx = index;
        }
        saveIfChanged();
    }
    closeCurrentDoc();
    setCurrentDoc(index);
    if (index >= 0)
        keepPage(page);
    build_paperclip_menu();
    m_toolbarController->updatePaperclipMenu();
    setAutoZoom(m_displayController->actualZoom());
}

void PDFContainerController::clearRecordInfo()
{
    closeCurrentDoc();
    myRefID = {};
    hideDisplayView(true);
    update_filtered_PDF_list();
    build_paperclip_menu();
}

std::optional<CStyledString> PDFContainerController::attachmentsField() const
{
    return m_PDFRecordDataSource.currentPDFField();
}

void PDFContainerController::update_filtered_PDF_list()
{
    m_shortName.clear();
    m_fullPath.clear();
    m_linkText.clear();
    m_followedField.reset();
    if (!m_PDFRecordDataSource.hasRecord())
        return;
    const std::optional<CStyledString> field = attachmentsField();
    m_followedField = field;
    const CBasePtr<OVServices::IDatabase> database = m_PDFRecordDataSource.libraryDocument().getDatabase();
    if (!field || !database)
        return;
    const std::vector<CPdfFieldHelper::LinkInfoRec> links =
        CPdfFieldHelper(*database, *field).GetInfo(*field);
    if (!links.empty())
        hideDisplayView(false);
    for (const CPdfFieldHelper::LinkInfoRec& link : links) {
        if (link.path.empty() || QString::fromStdWString(link.path.copy_unicode_item(CPath::item_extension))
                                     .compare("pdf", Qt::CaseInsensitive))
            continue;
        m_fullPath.push_back(QString::fromStdString(link.path.native()));
        m_shortName.push_back(QString::fromStdWString(link.name()));
        m_linkText.push_back(Common::ToUTF8(link.linkText));
    }
}

void PDFContainerController::selectPDFItem(int index)
{
    if (!m_PDFRecordDataSource.hasRecord() || index >= m_fullPath.size())
        return;
    // Choosing the PDF already shown neither reopens it nor asks about its notes.
    if (index >= 0 && index == m_currentDocIdx && !m_shownPath.isEmpty() && m_shownPath == m_fullPath[index])
        return m_toolbarController->updatePaperclipMenu();
    setCurrentDoc(index);
    m_toolbarController->updatePaperclipMenu();
}

void PDFContainerController::setCurrentDoc(int index)
{
    if (m_fullPath.isEmpty())
        return hideDisplayView(true);
    bool shown = false;
    if (index >= 0) {
        shown = setDoc(index);
    } else if (index == -1) {
        for (int each = 0; each < m_fullPath.size() && !shown; ++each)
            shown = setDoc(each);
    } else {
        for (int each = int(m_fullPath.size()) - 1; each >= 0 && !shown; --each)
            shown = setDoc(each);
    }
    hideDisplayView(!shown, true);
    if (shown)
        updateTitle(currentDoc());
}

bool PDFContainerController::setDoc(int index)
{
    // Whatever was shown is given back: the cache decides how long a document lives. The file shown again,
    // as once it has been read again, keeps its place there, and its notes: given back, they could go with
    // it, while they are still telling the panes what they read.
    saveIfChanged();
    m_currentDocIdx = index;
    const QString path = m_fullPath.value(index);
    if (path != m_shownPath)
        closeCurrentDoc();
    else
        setWaiting(std::nullopt);
    PdfDocument::Problem problem = PdfDocument::Problem::None;
    std::shared_ptr<PdfDocument> document = m_cache.getPDFDoc(path, this, &problem);
    if (!document) {
        closeCurrentDoc();
        displayView().setDocument(nullptr);
        setDisplayMessage(cannotOpenMessage(problem, path, m_shortName.value(index)));
        m_view->askForPassword(problem == PdfDocument::Problem::Encrypted ||
                               problem == PdfDocument::Problem::WrongPassword);
        return false;
    }
    m_view->askForPassword(false);
    m_shownPath = path;
    displayView().setDocument(document);
    showNotes();
    // Asked now: by the time the notes are saved, the pane may show another record.
    m_shownInTrash = m_PDFRecordDataSource.isInTrash();
    displayView().setFit(PdfView::Fit::Width);
    displayView().goToPage(0);
    reloadNavigation();
    return true;
}

void PDFContainerController::keepPage(int page)
{
    if (displayView().document() && page > 0 && page < displayView().pageCount())
        displayView().goToPage(page);
}

std::optional<QString> PDFContainerController::currentDoc() const
{
    if (m_currentDocIdx < 0 || m_currentDocIdx >= m_shortName.size())
        return std::nullopt;
    return m_shortName[m_currentDocIdx];
}

void PDFContainerController::closeCurrentDoc()
{
    setWaiting(std::nullopt);
    if (m_shownPath.isEmpty())
        return;
    if (m_noteLayer)
        m_noteLayer->setNotes(nullptr);
    displayView().setDocument(nullptr);
    m_cache.closePDFDoc(std::exchange(m_shownPath, {}), this);
}

void PDFContainerController::revertCurrentDoc()
{
    if (!m_shownPath.isEmpty())
        m_cache.revertPDFDoc(m_shownPath);
}

void PDFContainerController::saveIfChanged()
{
    askToSave(Leaving::Stays);
}

bool PDFContainerController::mayClose()
{
    return askToSave(Leaving::Closes);
}

// Another window may show the same PDF, whose notes it would otherwise go on showing.
bool PDFContainerController::mayCloseWindow()
{
    return askToSave(Leaving::ClosesForgetting);
}

bool PDFContainerController::isChanged() const
{
    const std::shared_ptr<NoteDocument> notes = m_cache.notesFor(m_shownPath);
    return !m_shownPath.isEmpty() && notes && notes->isDirty();
}

bool PDFContainerController::canSave() const
{
    return isChanged() && !m_shownInTrash && !libraryIsReadOnly();
}

void PDFContainerController::save()
{
    if (const std::shared_ptr<NoteDocument> notes = committedNotes();
        notes && notes->isDirty() && !m_shownInTrash && !libraryIsReadOnly())
        writeNotes(*notes);
}

std::shared_ptr<NoteDocument> PDFContainerController::committedNotes()
{
    std::shared_ptr<NoteDocument> notes = m_cache.notesFor(m_shownPath);
    if (m_shownPath.isEmpty() || !notes || !m_noteLayer)
        return nullptr;
    m_noteLayer->commitEditing();
    if (m_annotationList)
        m_annotationList->commitEditing();
    return notes;
}

bool PDFContainerController::writeNotes(NoteDocument& notes)
{
    QString error;
    if (notes.save(&error)) {
        trackChangedPDF();
        return true;
    }
    PresentError(
        wLocalString("The notes could not be saved in the PDF %1.", m_shortName.value(m_currentDocIdx)) +
            L"\n\n" + error.toStdWString(),
        m_view->window());
    return false;
}

bool PDFContainerController::askToSave(Leaving leaving)
{
    const bool closing = leaving != Leaving::Stays;
    const std::shared_ptr<NoteDocument> notes = committedNotes();
    if (!notes || !notes->isDirty())
        return true;
    if (m_shownInTrash) {
        PresentError(wLocalString("This Record is in the Trash and cannot be saved."), m_view->window());
        notes->revert();
        return true;
    }
    Alert question;
    question.text = wLocalString("Save changes to the PDF?") + L"\r\r" +
                    wLocalString("If you don't save, your changes will be lost.");
    question.buttons = {wLocalString("Save"), wLocalString("Don't Save")};
    if (closing)
        question.buttons.push_back(wLocalString("Cancel"));
    question.parent = m_view->window();
    question.whenUnattended =
        wLocalString("Nobody could be asked about the changes to the notes in the PDF %1, so "
                     "they are saved.",
                     m_shortName.value(m_currentDocIdx));
    const AlertAnswer answer = PresentAlert(question);
    // Nobody to ask is no consent to losing the notes.
    if (!answer.unattended && answer.button == 2)
        return false;
    if (!answer.unattended && answer.button == 1) {
        if (leaving != Leaving::Closes)
            notes->revert(); // closing forgets them anyway, unless someone else keeps the window open
        return true;
    }
    return writeNotes(*notes) || !closing;
}

void PDFContainerController::trackChangedPDF()
{
    const CBasePtr<OVServices::IDatabase> database = m_PDFRecordDataSource.libraryDocument().getDatabase();
    const RecordId record = myRefID ? myRefID : m_PDFRecordDataSource.refID();
    if (!database || !record || m_currentDocIdx < 0 || std::size_t(m_currentDocIdx) >= m_linkText.size())
        return;
    // Sync sends the file again and the search reads its text again; the file itself is saved either way.
    CBasePtr<Quillmark::IPdfCollection> files;
    if (GetDatabaseExtension()->GetPdfCollection(*database, files) == Status::Ok)
        std::ignore = files->FileChanged(record.number, m_linkText[std::size_t(m_currentDocIdx)]);
}

QString PDFContainerController::displayMessage() const
{
    return m_view->isShowingMessage() ? m_view->message() : QString();
}

void PDFContainerController::hideDisplayView(bool hide, bool keepMessage)
{
    updateTitle(std::nullopt);
    if (hide) {
        if (!keepMessage) {
            m_view->askForPassword(false);
            setDisplayMessage(m_PDFRecordDataSource.hasRecord()
                                  ? qLocalString("There are no PDFs attached to this reference.")
                                  : qLocalString("No reference is selected."));
        }
        m_view->showMessage(true);
        if (!m_shownPath.isEmpty() || displayView().document())
            closeCurrentDoc();
        reloadNavigation();
    } else {
        m_view->showMessage(false);
    }
    updatePDFPage();
}

void PDFContainerController::setDisplayMessage(const QString& message)
{
    m_view->setMessage(message);
}

void PDFContainerController::updateTitle(const std::optional<QString>& name)
{
    QString title = qLocalString("PDF");
    if (!m_fullPath.isEmpty() && name && !name->isEmpty())
        title += " - " + QString(*name).replace('&', "&&"); // a tab's text, whose & marks its key
    if (std::exchange(m_title, title) != title)
        emit titleChanged(title);
}

void PDFContainerController::build_paperclip_menu()
{
    m_toolbarController->buildPaperclipMenu(m_shortName, m_fullPath);
}

void PDFContainerController::setAutoCurrentPage(int page)
{
    m_toolbarController->setAutoCurrentPage(page);
}

void PDFContainerController::setCurrentPage(int page)
{
    m_toolbarController->setCurrentPage(page);
}

void PDFContainerController::setPageCount(int count)
{
    m_toolbarController->setEndPage(count);
}

void PDFContainerController::setZoom(double scale)
{
    m_toolbarController->setZoom(scale * 100);
}

void PDFContainerController::setAutoZoom(double scale)
{
    m_toolbarController->setAutoZoom(scale * 100);
}

void PDFContainerController::updatePDFPage()
{
    const int count = m_displayController->getPageCount();
    const int page = std::min(m_displayController->getCurrentPageNum(), count);
    setAutoCurrentPage(page);
    setPageCount(count);
    setAutoZoom(m_displayController->actualZoom());
    // Without pages the fields, and the choice of the column beside them, have nothing to act on.
    for (QWidget* field :
         std::initializer_list<QWidget*>{&m_toolbarController->jumpPage(), &m_toolbarController->zoomMenu(),
                                         &m_toolbarController->findField(), &m_view->navigationPopup()})
        field->setEnabled(m_displayController->hasDocument());
    m_view->thumbnails().setCurrentPage(page - 1);
    CommandRouter::shared().invalidate();
}

void PDFContainerController::onPDFNextPage()
{
    m_displayController->OnViewNextPage();
    setCurrentPage(m_displayController->getCurrentPageNum());
}

void PDFContainerController::onPDFPrevPage()
{
    m_displayController->OnViewPrevPage();
    setCurrentPage(m_displayController->getCurrentPageNum());
}

void PDFContainerController::onPDFZoomStep(bool in)
{
    const double percent = m_displayController->actualZoom() * 100;
    const double step =
        in ? PDFToolbarController::nextZoom(percent) : PDFToolbarController::prevZoom(percent);
    m_displayController->setZoomDisplay(step / 100);
}

void PDFContainerController::onPDFFind()
{
    const std::optional<QString> text = PdfFindDialog::run(*m_displayController, m_view);
    if (text)
        m_toolbarController->setFindTermStringValue(*text);
}

int PDFContainerController::linkIndexOfCurrentDoc() const
{
    const std::optional<CStyledString> field = attachmentsField();
    const CBasePtr<OVServices::IDatabase> database = m_PDFRecordDataSource.libraryDocument().getDatabase();
    if (!field || !database)
        return -1;
    const std::vector<CPdfFieldHelper::LinkInfoRec> links =
        CPdfFieldHelper(*database, *field).GetInfo(*field);
    for (int index = 0; index < int(links.size()); ++index) {
        if (QString::fromStdString(links[index].path.native()) == m_fullPath.value(m_currentDocIdx))
            return index;
    }
    return -1;
}

void PDFContainerController::onPDFRemove()
{
    if (const int index = linkIndexOfCurrentDoc(); index >= 0) {
        saveIfChanged();
        m_PDFRecordDataSource.removePDF(index);
        refresh();
    }
}

void PDFContainerController::onAttachPDF()
{
    m_PDFRecordDataSource.attachPDF(m_view);
}

void PDFContainerController::showAppended()
{
    if (!m_PDFRecordDataSource.hasRecord())
        return;
    // The file appended, last in the field, shows when the pane does; when it can't be opened, the one
    // shown stays at its page.
    refresh();
    const QString shown = m_shownPath;
    const int page = displayView().currentPage();
    selectPDFItem(-2);
    if (!shown.isEmpty() && m_shownPath == shown)
        keepPage(page);
}

void PDFContainerController::OnOpenLinkPDF()
{
    const std::optional<CStyledString> field = attachmentsField();
    const CBasePtr<OVServices::IDatabase> database = m_PDFRecordDataSource.libraryDocument().getDatabase();
    const int index = linkIndexOfCurrentDoc();
    if (field && database && index >= 0)
        CPdfFieldHelper(*database, *field).LaunchLink(*field, index);
}

bool PDFContainerController::libraryIsReadOnly() const
{
    return m_PDFRecordDataSource.libraryDocument().IsReadOnly();
}

void PDFContainerController::showNotes()
{
    // The notes are drawn over the pages by the layer, from the file's annotations; while they are being
    // read the pages show without them, as they will once the notes are there.
    const std::shared_ptr<NoteDocument> notes = m_cache.notesFor(m_shownPath);
    displayView().document()->setRendersAnnotations(!notes && !m_cache.readsNotes(m_shownPath));
    m_noteLayer->setNotes(notes);
    // Notes that the file can't take would only be lost at the save.
    m_noteLayer->setReadOnly(libraryIsReadOnly() || (notes && !notes->canSave()), !libraryIsReadOnly());
}

void PDFContainerController::whenNotesRead(std::function<void()> command)
{
    if (m_cache.readsNotes(m_shownPath)) {
        setWaiting(Waiting{m_shownPath, std::move(command)});
        return;
    }
    setWaiting(std::nullopt);
    command();
}

void PDFContainerController::setWaiting(std::optional<Waiting> waiting)
{
    if (waiting.has_value() != m_waiting.has_value()) {
        if (waiting)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    m_waiting = std::move(waiting);
}

void PDFContainerController::reloadNavigation()
{
    m_view->outline().setDocument(displayView().sharedDocument());
    reloadThumbnails();
}

void PDFContainerController::reloadThumbnails()
{
    // The pages as the view shows them: without their notes while those are hidden.
    const bool notesShown = m_noteLayer->notes() && !m_noteLayer->hidesNotes();
    m_view->thumbnails().setDocument(displayView().sharedDocument(),
                                     notesShown ? m_cache.notesFor(m_shownPath) : nullptr);
    m_view->thumbnails().setCurrentPage(displayView().document() ? displayView().currentPage() : -1);
}

void PDFContainerController::onPDFEmail()
{
    const RecordId id = m_PDFRecordDataSource.refID();
    const CBasePtr<OVServices::IDatabase> database = m_PDFRecordDataSource.libraryDocument().getDatabase();
    if (!id || !database)
        return;
    const CBasePtr<OVServices::IRecordList> records =
        GetDatabaseService()->CreateRecordList(std::span(&id, 1));
    auto* editors = m_PDFRecordDataSource.libraryDocument().providers().find<IReferenceEditors>();
    if (editors && !editors->saveModifiedRecords(*records, SavePrompt::SaveOrDiscard))
        return;
    saveIfChanged();
    std::ostringstream text;
    if (!SaveRecordList(*records, PrintStream::OutputFormat::Utf8Text, text))
        return; // what failed has been told
    Platform::Workspace::Mail mail{
        qLocalString("IDS_EMAIL_ATTACHMENT_SUBJECT"), ToQString(text.view()).remove('\r'), {}};
    const QString path = fullPathOf(m_currentDocIdx);
    if (QFileInfo::exists(path))
        mail.attachments.push_back(path);
    else
        PresentError(wLocalString("IDS_EMAIL_PDF_MISSING", m_shortName.value(m_currentDocIdx)),
                     m_view->window());
    Platform::Workspace::composeMail(mail, [] {
        PresentError(wLocalString("Quillmark Unable to Send E-mail") + L"\n\n" +
                     wLocalString("IDS_NO_MAIL_PROGRAM"));
    });
}
