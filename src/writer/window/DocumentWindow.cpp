/*
 * Builds one document's window from views over the document's stories and keeps title, signs,
 * notes pane and commands in step with it. Commands are registered with the window's CommandTarget
 * and act through the editor or the document. The document's signals then come back, and a
 * single-shot timer gathers them into one showState(), while followSelection() moves the focus at
 * once. The main text's view has to be created before the notes' views, since mainView() is the
 * first of m_views. Closing runs through closeEvent(), which asks mayClose() before the processor
 * closes the document.
 */
#include "writer/window/DocumentWindow.h"

#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "widgets/commands/CommandActions.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/commands/EditCommands.h"
#include "writer/window/CommandBarView.h"
#include "writer/window/RibbonBar.h"
#include "writer/window/StoryView.h"
#include "writer/window/StyleDialog.h"
#include "writer/window/WriterCommands.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>

namespace Writer {

namespace {

// Wide enough for the add-in's tab to show every group whole at the usual font.
constexpr QSize kWindowSize(1100, 860);
constexpr int kNotesHeight = 150;

const MenuTable kMenus = {
    {"&File",
     {kNewDocument, kOpenDocument, "-", kSaveDocument, kSaveDocumentAs, "-", kCloseDocument, kQuitWriter}},
    {"&Edit", {kEditUndo, kEditRedo, "-", kEditCut, kEditCopy, kEditPaste, kEditDelete, "-", kEditSelectAll}},
    {"&View", MenuTable{kShowFieldCodes, kShowNotes, "-", kRibbonKeys}},
    {"&Insert", MenuTable{kInsertFootnote, kInsertSectionBreak}},
    {"F&ormat", MenuTable{kParagraphStyle}},
};
const MenuTable kHomeTab = {
    {"Document", {kSaveDocument, kNewDocument, kOpenDocument, kSaveDocumentAs}},
    {"Edit", {kEditPaste, kEditCut, kEditCopy, kEditSelectAll, kEditUndo, kEditRedo}},
    {"Text", {kParagraphStyle, kInsertFootnote, kInsertSectionBreak}},
    {"View", MenuTable{kShowFieldCodes, kShowNotes}},
};
const MenuTable kContextMenu = {kEditCut, kEditCopy, kEditPaste, "-", kParagraphStyle};

// Sets both colours, so that the sign stays legible whatever the desktop's palette. The label
// starts without a parent; the status bar that it is added to takes it over.
QLabel* createSign()
{
    auto* sign = new QLabel;
    sign->setStyleSheet("background: #FFF1C2; color: #5C4400; border-radius: 3px; padding: 1px 8px;");
    return sign;
}

// A null `text` hides the sign, since the pointer itself converts to the bool that setVisible()
// takes.
void showSign(QLabel& sign, const char* text, const char* tip)
{
    sign.setVisible(text);
    sign.setText(qLocalString(text ? text : ""));
    sign.setToolTip(qLocalString(tip));
}

} // namespace

// The argument has been moved from once m_document is set, so m_editor and m_wasEditable read the
// member. That works because m_document is declared before both in the class.
DocumentWindow::DocumentWindow(WordProcessor& processor, Ribbon& ribbon, OpenDocumentPtr document)
    : m_processor(processor),
      m_ribbon(ribbon),
      m_document(std::move(document)),
      m_editor(m_document),
      m_wasEditable(m_document->isEditable())
{
    // An accepted close deletes the window, and the QPointers that Desk holds to its windows then
    // turn null.
    setAttribute(Qt::WA_DeleteOnClose);
    // Otherwise QMainWindow would answer a right click with its own menu of dock widgets. The
    // text's menu comes from the views instead, by contextMenuWanted.
    setContextMenuPolicy(Qt::NoContextMenu);
    // Has to come before createNotesPane(): the first view is what mainView() returns, and the one
    // that gets the Sheet look.
    StoryView* text = addView(m_document->content().mainText());
    createNotesPane();
    createStatusBar();
    handleCommands();
    CommandActions::of(this).fill(*menuBar(), kMenus);
    new CommandBarView(*this, processor);

    auto* rule = new QFrame;
    rule->setFrameStyle(QFrame::HLine | QFrame::Plain);
    rule->setForegroundRole(QPalette::Mid);
    rule->setFixedHeight(1);
    setCentralWidget(new QWidget);
    auto* layout = new QVBoxLayout(centralWidget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_ribbonBar = new RibbonBar(this, kHomeTab, ribbon, processor, *m_document);
    m_ribbonBar->setText([this]() -> QWidget* { return &mainView(); });
    layout->addWidget(m_ribbonBar);
    layout->addWidget(rule);
    layout->addWidget(text, 1);
    text->setFocus();
    // At most 92 % of the free screen: with 1280 by 800 available, the window becomes 1100 by 736.
    resize(kWindowSize.boundedTo(screen()->availableSize() * 0.92));

    // The interval stays 0, so the timer fires as soon as control is back in the event loop. A
    // command that signals many changes in a row thus costs a single showState().
    m_stateChange.setSingleShot(true);
    connect(&m_stateChange, &QTimer::timeout, this, &DocumentWindow::showState);
    const auto stateChanged = [this] {
        CommandRouter::shared().invalidate();
        if (!m_stateChange.isActive())
            m_stateChange.start();
    };
    connect(m_document.get(), &OpenDocument::changed, this, stateChanged);
    connect(m_document.get(), &OpenDocument::selectionMoved, this, stateChanged);
    // Not left to the timer: the focus has to be in the right view before the next key arrives.
    connect(m_document.get(), &OpenDocument::selectionMoved, this, &DocumentWindow::followSelection);
    showState();
}

// The view is created without a parent, and the caller has to put it into a layout or splitter
// that takes it over. m_views keeps plain pointers, in the order of creation.
StoryView* DocumentWindow::addView(Story& story)
{
    auto* view = new StoryView(m_processor, m_document, story,
                               m_views.empty() ? StoryView::Look::Sheet : StoryView::Look::Plain);
    connect(view, &StoryView::contextMenuWanted, this, &DocumentWindow::showContextMenu);
    return m_views.emplace_back(view);
}

void DocumentWindow::createNotesPane()
{
    // Both views are made even if the document has no notes yet; showState() shows each one only
    // while its story is present.
    auto* stories = new QSplitter(Qt::Vertical);
    for (const Word::StoryType type : {Word::StoryType::Footnotes, Word::StoryType::ClosingNotes})
        stories->addWidget(addView(m_document->content().notes(type)));
    m_notes = new QDockWidget(qLocalString("Notes"), this);
    // Closable only, so the pane can be neither moved to another edge nor floated.
    m_notes->setFeatures(QDockWidget::DockWidgetClosable);
    m_notes->setWidget(stories);
    addDockWidget(Qt::BottomDockWidgetArea, m_notes);
    resizeDocks({m_notes}, {kNotesHeight}, Qt::Vertical);
    // Starts hidden; the showState() at the end of the constructor shows it if there are notes.
    m_notes->hide();
    // The signal also comes when the pane merely goes out of sight along with its window.
    // isHidden() is true only if the pane itself was hidden, so the caret isn't taken from a note
    // in the other cases.
    connect(m_notes, &QDockWidget::visibilityChanged, this, [this] {
        CommandRouter::shared().invalidate();
        // Closed with a note's text selected, the pane hands the caret back to the text: typing and the
        // commands would otherwise go on in a note that no longer shows.
        if (m_notes->isHidden() && !mainView().hasSelection() && m_document->isOpen()) {
            mainView().takeSelection();
            mainView().setFocus();
        }
    });
}

void DocumentWindow::createStatusBar()
{
    statusBar()->addWidget(m_place = new QLabel);
    m_place->setIndent(6);
    statusBar()->addPermanentWidget(m_tracking = createSign());
    statusBar()->addPermanentWidget(m_lock = createSign());
}

void DocumentWindow::handleCommands()
{
    CommandTarget& target = CommandTarget::of(this);
    // A local that is gone when the commands run, so the lambdas below that need it capture it by
    // copy, with [=, this].
    const auto isEditable = [this] { return m_document->isEditable(); };
    target.handle(kSaveDocument, [this] { m_document->Save(); });
    target.handle(kSaveDocumentAs, [this] { m_document->askAndSaveAs(); });
    // Through close() and so closeEvent(), which asks about unsaved changes.
    target.handle(kCloseDocument, [this] { close(); });
    target.handle(kParagraphStyle, [this] { showStyleDialog(); }, isEditable);
    // The text takes Tab, so F6 goes to the ribbon, and back.
    target.handle(kRibbonKeys,
                  [this] { m_ribbonBar->hasKeyboard() ? m_ribbonBar->leave() : m_ribbonBar->enter(); });
    // Needs the selection in the main text: a note can't be given a footnote of its own.
    target.handle(
        kInsertFootnote, [this] { m_editor.insertFootnote(); },
        [=, this] { return isEditable() && mainView().hasSelection(); });
    target.handle(
        kInsertSectionBreak, [this] { m_editor.insertSectionBreak(); },
        [=, this] { return isEditable() && m_editor.isInOpenText(); });
    target.handle(
        kShowFieldCodes,
        [this] {
            const Word::ViewPtr view = m_document->ActiveWindow()->View();
            view->SetShowFieldCodes(!view->ShowFieldCodes());
        },
        [this](CommandState& state) { state.checked = m_document->view().showFieldCodes; });
    target.handle(
        kShowNotes, [this] { m_notes->setVisible(m_notes->isHidden()); },
        [this](CommandState& state) {
            state.enabled = hasNotes();
            state.checked = !m_notes->isHidden();
        });
    handleUndo();
}

void DocumentWindow::handleUndo()
{
    // Both state functions keep this reference, so content() has to go on returning the same
    // Document for as long as the window lives.
    const UndoStack& stack = m_document->content().undoStack();
    CommandTarget& target = CommandTarget::of(this);
    target.handle(
        kEditUndo, [this] { m_editor.undo(); },
        [this, &stack](CommandState& state) {
            state.enabled = m_document->isEditable() && stack.canUndo();
            // The name is read only when there is a step that could have one.
            if (state.enabled)
                state.title = qLocalString("IDS_WRITER_UNDO", stack.undoName());
        });
    target.handle(
        kEditRedo, [this] { m_editor.redo(); },
        [this, &stack](CommandState& state) {
            state.enabled = m_document->isEditable() && stack.canRedo();
            if (state.enabled)
                state.title = qLocalString("IDS_WRITER_REDO", stack.redoName());
        });
}

void DocumentWindow::showStyleDialog()
{
    // The add-in may ask for it from a dialog of its own.
    QWidget* modal = QApplication::activeModalWidget();
    // exec() runs a loop of its own and returns only when the dialog is closed.
    StyleDialog(m_document, modal ? modal : this).exec();
}

void DocumentWindow::showContextMenu(const QPoint& globalPosition)
{
    // The menu is a child of the window, which could be deleted while exec() runs its loop. The
    // QPointer is null by then, and deleting null does nothing.
    const QPointer menu = new QMenu(this);
    CommandActions::of(this).fill(*menu, kContextMenu);
    menu->addSeparator();
    AddMenuEntries(*menu, MenuEntriesOf(m_ribbon.contextMenu()));
    menu->exec(globalPosition);
    delete menu.data();
}

void DocumentWindow::followSelection()
{
    const auto view = std::ranges::find_if(m_views, &StoryView::hasSelection);
    if (view == m_views.end())
        return;
    // The pane and the view may still be hidden, as showState() runs later, and a widget that
    // isn't visible can't take the keyboard yet.
    if (*view != &mainView()) {
        m_notes->show();
        (*view)->show();
    }
    (*view)->setFocus();
}

// Skips the first view, which is the main text's, and so needs m_views to have at least that one.
bool DocumentWindow::hasNotes() const
{
    return std::any_of(m_views.begin() + 1, m_views.end(),
                       [](const StoryView* view) { return view->story().isPresent(); });
}

void DocumentWindow::showState()
{
    // The timer may fire after the document was closed but before the window is gone.
    if (!m_document->isOpen())
        return;
    setWindowTitle(qLocalString("IDS_WRITER_TITLE", m_document->Name()));
    // Shows only if the title set above holds Qt's "[*]" placeholder.
    setWindowModified(!m_document->Saved());
    for (StoryView* view : m_views) {
        // Done before the view is hidden, or Qt would hand the focus to whatever widget is next in
        // the tab order.
        if (view->hasFocus() && !view->story().isPresent())
            mainView().setFocus();
        if (view != &mainView())
            view->setVisible(view->story().isPresent());
    }
    // The pane is moved only when the first note appears or the last one goes. Closed by the user,
    // it therefore stays closed while notes are merely edited.
    if (std::exchange(m_hadNotes, hasNotes()) != hasNotes())
        m_notes->setVisible(hasNotes());

    const Document& content = m_document->content();
    const LiveSpan& selection = m_document->selection();
    QStringList place;
    // Two breaks make three sections: behind the first break countsAt() gives 1, which shows as
    // section 2 of 3. Without breaks, or with the caret in a note, nothing is shown.
    if (const int breaks = content.mainText().counts().divisions; breaks > 0 && mainView().hasSelection())
        place << qLocalString("IDS_WRITER_SECTION",
                              selection.story().countsAt(selection.span().start).divisions + 1, breaks + 1);
    if (selection.story().fieldAround(selection.span().start))
        place << qLocalString("IDS_WRITER_IN_FIELD");
    m_place->setText(place.join("  ·  "));

    const bool isProtected = content.facts.protection != Word::ProtectionType::None;
    // Protection takes precedence over read-only, as there is one sign for both.
    showSign(*m_lock,
             isProtected              ? "IDS_WRITER_PROTECTED"
             : m_document->ReadOnly() ? "IDS_WRITER_READ_ONLY"
                                      : nullptr,
             isProtected ? "IDS_WRITER_PROTECTED_TIP" : "IDS_WRITER_READ_ONLY_TIP");
    // Tracking that is switched on takes precedence over changes tracked earlier; both share one
    // tip.
    showSign(*m_tracking,
             content.settings().trackRevisions ? "IDS_WRITER_TRACKING"
             : content.facts.hasTrackedChanges ? "IDS_WRITER_TRACKED"
                                               : nullptr,
             "IDS_WRITER_TRACKED_TIP");
    // Only a flip is passed on to the ribbon, though this runs after each move of the caret as
    // well.
    if (std::exchange(m_wasEditable, m_document->isEditable()) != m_document->isEditable())
        emit m_ribbon.invalidated({});
}

void DocumentWindow::changeEvent(QEvent* event)
{

    // The event comes on losing activation too. That case is passed over, so the document stays
    // the active one while another program is in front.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_processor.setActive(m_document.get());
    QMainWindow::changeEvent(event);
}

bool DocumentWindow::mayClose()
{
    if (m_document->Saved())
        return true;
    // The values are the indexes of the buttons below, so both lists have to keep the same order.
    enum { Save, Cancel, Discard };
    const int answer =
        PresentAlert({.text = wLocalString("IDS_WRITER_SAVE_CHANGES", m_document->Name()),
                      .buttons = {wLocalString("Save"), wLocalString("Cancel"), wLocalString("Don't Save")},
                      .title = wLocalString("IDS_WRITER_NAME"),
                      .parent = this})
            .button;
    // Stays false unless Save() returns true, so a save that fails keeps the window open as Cancel
    // does.
    bool saved = false;
    if (answer == Save)
        RunReportingFailures([&] { saved = m_document->Save(); });
    return saved || answer == Discard;
}

void DocumentWindow::closeEvent(QCloseEvent* event)
{
    // The order matters: a document that is closed already needs no question, and while the router
    // holds commands back the close is refused without asking.
    event->setAccepted(!m_document->isOpen() || (!CommandRouter::shared().isHeldBack() && mayClose()));
    // isOpen() is asked again because the document may have been closed before the event, or while
    // the question was showing.
    if (event->isAccepted() && m_document->isOpen())
        m_processor.close(*m_document);
}

} // namespace Writer
