#include "desktop/styleeditor/window/QMStyleEditorController.h"

#include "bibstyle/StyleFile.h"
#include "desktop/content/manager/StylePreview.h"
#include "desktop/shell/commands/DocumentCommands.h"
#include "desktop/shell/documents/SaveChangesAlert.h"
#include "desktop/shell/messages/ApplicationMessages.h"
#include "desktop/styleeditor/pages/StylePage.h"
#include "desktop/styleeditor/window/StyleEditorTree.h"
#include "foundation/failure/Alert.h"
#include "foundation/strings/LocalString.h"
#include "platform/settings/PreferenceDomain.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/forms/AccessKeys.h"
#include "widgets/forms/ActionRerouter.h"
#include "widgets/forms/ScrollingPage.h"
#include "widgets/frames/WindowFrame.h"
#include "widgets/tables/WholeRows.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr QSize kFirstSize(980, 760);
constexpr int kPanelRole = Qt::UserRole;
constexpr char kFrameName[] = "StyleEditorWindow";
// Short enough for the preview to follow typing, long enough to format once for a burst of it.
constexpr int kPreviewDelay = 15;

} // namespace

QMStyleEditorController::QMStyleEditorController(std::unique_ptr<StyleEditorDocument> document)
    : m_styleEditorDoc(std::move(document)),
      m_styleEditOutlineView(new QTreeWidget),
      m_panelBox(new QStackedWidget),
      m_preview(new QTextBrowser),
      m_previewTimer(new QTimer(this)),
      m_actionRerouter(new ActionRerouter(this)),
      m_panelArray(kStylePanelCount, nullptr),
      m_stackOfPanel(kStylePanelCount, -1)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setCloseTitle("&Close Style");

    m_styleEditOutlineView->setHeaderHidden(true);
    m_styleEditOutlineView->setRootIsDecorated(true);
    // The pages first, which Tab then takes before the preview below them.
    buildPageTree();
    auto* previewBox = new QWidget;
    auto* previewColumn = new QVBoxLayout(previewBox);
    previewColumn->setContentsMargins(0, 0, 0, 0);
    previewColumn->addWidget(new QLabel(qLocalString("Preview")));
    previewColumn->addWidget(m_preview);
    auto* right = new QSplitter(Qt::Vertical);
    right->addWidget(m_panelBox);
    right->addWidget(previewBox);
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 1);
    right->setChildrenCollapsible(false);
    auto* splitter = new QSplitter;
    splitter->addWidget(m_styleEditOutlineView);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({230, 750});
    splitter->setChildrenCollapsible(false);
    setCentralWidget(splitter);
    handleCommands();

    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(kPreviewDelay);
    connect(m_previewTimer, &QTimer::timeout, this, &QMStyleEditorController::refreshPreview);
    connect(m_actionRerouter, &ActionRerouter::controlChanged, this,
            &QMStyleEditorController::controlChanged);
    connect(m_styleEditorDoc.get(), &StyleEditorDocument::editedChanged, this, &QWidget::setWindowModified);
    connect(m_styleEditorDoc.get(), &StyleEditorDocument::willWrite, this,
            &QMStyleEditorController::updateWindow);
    connect(m_styleEditorDoc.get(), &StyleEditorDocument::reloaded, this, [this] {
        for (StylePage* page : m_panelArray) {
            if (page)
                page->styleReread();
        }
        refreshWindow();
    });
    connect(m_styleEditorDoc.get(), &StyleEditorDocument::pathChanged, this,
            &QMStyleEditorController::updateTitle);
    // The page shows the new name and times; what it shows has reached the record before the write.
    connect(m_styleEditorDoc.get(), &StyleEditorDocument::saved, this,
            &QMStyleEditorController::refreshWindow);
    connect(m_styleEditOutlineView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem* previous) {
                if (item && item->data(0, kPanelRole).toInt() < 0)
                    passOverBranch(*item, previous);
                else
                    outlineViewSelectionDidChange(item);
            });
    // The pages show fields and reference types by their names, which may change meanwhile. What was typed
    // reached the style with the preview, read by the names as they were: the page is shown again from it,
    // where storing the page now would read the old names as plain text.
    Controller::MessageBus::application().Listen<PreferencesChanged>(
        this, [this](PreferencesChanged& changed) {
            if (changed.has(PreferencePanel::ReferenceTypes))
                refreshWindow();
        });
    updateTitle();

    if (!RestoreWindowFrame(*this, PreferenceDomain::application().bytes(kFrameName)))
        ResizeWithinScreen(*this, kFirstSize); // The pages scroll.
    m_styleEditOutlineView->setCurrentItem(m_styleEditOutlineView->topLevelItem(0));
}

QMStyleEditorController::~QMStyleEditorController() = default;

void QMStyleEditorController::buildPageTree()
{
    std::vector<QTreeWidgetItem*> parents;
    for (const StyleTopic& topic : StyleEditorTree()) {
        parents.resize(topic.depth);
        auto* item = parents.empty() ? new QTreeWidgetItem(m_styleEditOutlineView)
                                     : new QTreeWidgetItem(parents.back());
        item->setText(0, qLocalString(topic.title));
        item->setData(0, kPanelRole, topic.panel);
        parents.push_back(item);
        if (topic.panel < 0) {
            // A branch is never selected: it only holds its pages.
            item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
            continue;
        }
        StylePage* page = topic.make();
        AccessKeys::giveAsShown(*page);
        m_stackOfPanel[topic.panel] = m_panelBox->addWidget(ScrollingPage(page));
        connect(page, &StylePage::edited, this, [this] {
            if (!m_loading)
                controlChanged();
        });
        m_panelArray[topic.panel] = page;
    }
    m_styleEditOutlineView->expandAll();
    KeepRowsWhole(*m_styleEditOutlineView);
}

void QMStyleEditorController::handleCommands()
{
    CommandTarget& target = CommandTarget::of(this);
    target.handle(
        kSave, [this] { m_styleEditorDoc->saveDocument(this); },
        [this] { return m_styleEditorDoc->canSave(); });
    target.handle(kSaveAs, [this] { m_styleEditorDoc->saveDocumentAs(this); });
    target.handle(kSaveACopy, [this] { m_styleEditorDoc->saveDocumentTo(this); });
    target.handle(
        kRevert, [this] { m_styleEditorDoc->revert(this); },
        [this] { return m_styleEditorDoc->isDocumentEdited(); });
}

void QMStyleEditorController::showPanel(int number)
{
    for (QTreeWidgetItemIterator it(m_styleEditOutlineView); *it; ++it) {
        if ((*it)->data(0, kPanelRole).toInt() == number) {
            m_styleEditOutlineView->setCurrentItem(*it);
            return;
        }
    }
}

// A topic that only holds pages is never selected: the arrows pass over it to the page beyond it, the way
// they were going, where they would leave the page shown with no topic of it selected, and a click opens its
// first page.
void QMStyleEditorController::passOverBranch(QTreeWidgetItem& branch, QTreeWidgetItem* previous)
{
    QTreeWidget& topics = *m_styleEditOutlineView;
    const bool upwards = previous && QGuiApplication::mouseButtons() == Qt::NoButton &&
                         topics.visualItemRect(previous).top() > topics.visualItemRect(&branch).top();
    QTreeWidgetItem* next = upwards ? topics.itemAbove(&branch) : topics.itemBelow(&branch);
    if (!next)
        next = upwards ? topics.itemBelow(&branch) : topics.itemAbove(&branch);
    // Once the key or click has been handled, which selects the topic that it made current.
    if (next)
        QMetaObject::invokeMethod(
            this,
            [this, &branch, next] {
                if (m_styleEditOutlineView->currentItem() == &branch)
                    m_styleEditOutlineView->setCurrentItem(next);
            },
            Qt::QueuedConnection);
}

void QMStyleEditorController::outlineViewSelectionDidChange(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const int number = item->data(0, kPanelRole).toInt();
    if (number < 0)
        return;
    updateWindow();
    m_currentPanel = m_panelArray[number];
    m_currentNumber = number;
    m_panelBox->setCurrentIndex(m_stackOfPanel[number]);
    QMHelpContext::setSecretIdentity(this, secretIdentity());
    refreshWindow();
}

QString QMStyleEditorController::secretIdentity() const
{
    const QTreeWidgetItem* item = m_styleEditOutlineView->currentItem();
    if (!item || item->data(0, kPanelRole).toInt() < 0)
        return windowTitle();
    QString key = "Style";
    if (const char* section = StyleHelpSection(item->data(0, kPanelRole).toInt()))
        key += QString(" ") + section;
    return key + " " + item->text(0);
}

void QMStyleEditorController::controlChanged()
{
    m_panelChanged = true;
    m_styleEditorDoc->setDocumentEdited(true);
    m_previewTimer->start();
}

void QMStyleEditorController::refreshPreview()
{
    m_previewTimer->stop();
    updateWindow();
    m_preview->clear();
    const CPath file = m_previewFolder / L"Preview.qms";
    if (!file.empty() &&
        Orvane::StyleUtils::SaveStyle(file, m_styleEditorDoc->style()) == OVServices::Status::Ok)
        MakeStylePreview(file, *m_preview->document());
    m_preview->moveCursor(QTextCursor::Start);
}

bool QMStyleEditorController::isPreviewPending() const
{
    return m_previewTimer->isActive();
}

void QMStyleEditorController::updateWindow()
{
    // A page that the user hasn't changed since it was loaded leaves the style as it is, also where its
    // controls can't show a value exactly.
    if (m_currentPanel && m_panelChanged)
        m_currentPanel->StoreData(*m_styleEditorDoc);
}

void QMStyleEditorController::refreshWindow()
{
    if (!m_currentPanel)
        return;
    m_actionRerouter->endRerouting();
    m_loading = true;
    m_currentPanel->LoadData(*m_styleEditorDoc);
    m_loading = false;
    m_panelChanged = false;
    // After loading, which makes the rows of the template pages.
    m_actionRerouter->attachView(*m_currentPanel);
    m_actionRerouter->beginRerouting();
    m_previewTimer->start();
}

void QMStyleEditorController::updateTitle()
{
    setWindowTitle(m_styleEditorDoc->displayName().replace("[*]", "[*][*]") + "[*]");
    setWindowModified(m_styleEditorDoc->isDocumentEdited());
}

void QMStyleEditorController::storeUnasked(bool ending)
{
    if (!m_styleEditorDoc->isDocumentEdited())
        return;
    // One that Save would ask a name for can't be saved.
    const bool named = !m_styleEditorDoc->path().empty() && !m_styleEditorDoc->IsBuiltInStyle();
    if (!named || m_styleEditorDoc->saveDocument(this) != StyleEditorDocument::SaveResult::Saved)
        PresentError(wLocalString(ending ? "IDS_CHANGES_LOST_AT_END" : "IDS_CHANGES_NOT_SAVED_UNASKED",
                                  m_styleEditorDoc->displayName()),
                     this);
}

bool QMStyleEditorController::askToSaveChanges()
{
    if (!m_styleEditorDoc->isDocumentEdited())
        return true;
    return AskToSaveChanges(this, m_styleEditorDoc->displayName(), [this] {
        return m_styleEditorDoc->saveDocument(this) == StyleEditorDocument::SaveResult::Saved;
    });
}

void QMStyleEditorController::closeEvent(QCloseEvent* event)
{
    updateWindow();
    if (askToSaveChanges())
        event->accept();
    else
        event->ignore();
}

void QMStyleEditorController::hideEvent(QHideEvent* event)
{
    PreferenceDomain::application().setValue(kFrameName, saveGeometry());
    AppWindow::hideEvent(event);
}
