/*
 * Builds the window around a field table: the type bar above it, a toolbar, and a status line with
 * the dates. addPdfPane moves the bar and table into the first of two tabs; until then the other
 * PDF methods do nothing or answer false. Switching tabs shows or hides a second type popup in the
 * toolbar. Each change of dates or size lays out the status line again, from a margin measured at
 * the first showing. Closing and activation are passed on as signals for others to act on.
 */
#include "desktop/editor/window/QMReferenceWindow.h"

#include "desktop/editor/EditorCommands.h"
#include "desktop/editor/table/QMRefItemTable.h"
#include "desktop/editor/table/ReferenceTypeBar.h"
#include "desktop/shell/commands/DocumentCommands.h"
#include "desktop/shell/editing/ReferenceCommands.h"
#include "foundation/strings/LocalString.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/commands/CommandActions.h"
#include "widgets/commands/CommandTarget.h"
#include "widgets/frames/PanelTabs.h"
#include "widgets/frames/WindowFrame.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr QSize kDefaultSize(700, 640);

// clang-format off
const MenuTable kToolbar = {
    kPreviousReference, kNextReference, "-", kSave, kRevert, "-",
    "edit.bold", "edit.italic", "edit.underline", "edit.superscript", "edit.subscript", "-",
    kAttachFile, kAttachFigure, kOpenLink, "references.findFullText", "references.findUpdates",
    "references.email", "-", kSpellCheck,
};
// clang-format on

QString dateOf(std::int64_t seconds)
{
    // The day is that of the user's own time zone.
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(seconds).date(), QLocale::ShortFormat);
}

} // namespace

QMReferenceWindow::QMReferenceWindow(EditedRecord& record, QMRefItemTable& table)
    : m_timestamps(new QLabel), m_toolbar(addToolBar(qLocalString("Reference"))), m_table(table)
{
    setCloseTitle("&Close Reference");
    QMHelpContext::setSecretIdentity(this, "Quillmark Reference Window");
    ResizeWithinScreen(*this, kDefaultSize);

    auto* typeBar = new ReferenceTypeBar(record);
    setCentralWidget(new QWidget);
    auto* layout = new QVBoxLayout(centralWidget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(typeBar);
    layout->addWidget(&table);
    CommandTarget::of(typeBar).setNext(&table);
    table.takeDropsOn(*this);
    statusBar()->addWidget(m_timestamps);

    m_toolbar->setMovable(false);
    CommandActions::of(this).fill(*m_toolbar, kToolbar);
    m_toolbar->addSeparator(); // Before the read status, which comes and goes.
    // The type above the fields is on the reference's tab; this one stands in for it on the PDF's, first,
    // where a narrow window keeps it.
    auto* toolbarType = new ReferenceTypePopup(record);
    toolbarType->setToolTip(qLocalString("Reference Type"));
    toolbarType->setAccessibleName(toolbarType->toolTip());
    // The toolbar must be filled by now, as front() needs at least one action.
    QAction* first = m_toolbar->actions().front();
    // The actions are kept, not the widgets, because a widget in a QToolBar is shown and hidden
    // through its action.
    m_toolbarType = {m_toolbar->insertWidget(first, toolbarType), m_toolbar->insertSeparator(first)};
    showToolbarType(false);
}

void QMReferenceWindow::addPdfPane(QWidget& pane)
{
    // Taking the widget out comes first: setCentralWidget deletes the one it replaces, and the
    // type bar and table would go with it.
    QWidget* reference = takeCentralWidget();
    m_tabs = new PanelTabs;
    m_tabs->addTab(reference, qLocalString("Reference"));
    m_tabs->addTab(&pane, qLocalString("PDF"));
    CommandTarget::of(&pane).setNext(&m_table);
    setCentralWidget(m_tabs);
    // The order of the addTab calls makes 1 the PDF's index, which the methods below rely on too.
    // Connecting last skips the signal from adding the first tab; the popup is hidden already.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int shown) { showToolbarType(shown == 1); });
}

void QMReferenceWindow::showToolbarType(bool show)
{
    for (QAction* item : m_toolbarType)
        item->setVisible(show);
}

void QMReferenceWindow::setPdfTitle(const QString& title)
{
    if (m_tabs) {
        m_tabs->setTabText(1, title);
        // A tab's text needs "&&" to show one ampersand, but a tooltip shows both, so "A && B"
        // becomes "A & B" there.
        m_tabs->setTabToolTip(1, QString(title).replace("&&", "&"));
    }
}

void QMReferenceWindow::showPdfPane(bool show)
{
    if (m_tabs)
        m_tabs->setCurrentIndex(show ? 1 : 0);
}

bool QMReferenceWindow::showsPdfPane() const
{
    return m_tabs && m_tabs->currentIndex() == 1;
}

void QMReferenceWindow::setTitle(QString title)
{
    // Kept before replace changes the string in place.
    m_title = title;
    // Qt puts the modified mark where "[*]" stands and reads a doubled one as plain text. "Notes
    // [*]" becomes "Notes [*][*][*]", which shows as "Notes [*]" with the mark after it.
    setWindowTitle(title.replace("[*]", "[*][*]") + "[*]");
}

void QMReferenceWindow::setStatusBarTimestamps(QMRecord::Timestamps timestamps)
{
    // Zero stands for no date, and the empty string leaves that part out of the line.
    m_added = timestamps.added != 0 ? dateOf(timestamps.added) : QString();
    m_updated = timestamps.updated != 0 ? dateOf(timestamps.updated) : QString();
    fitTimestamps();
}

// The dates go on one line where the window is wide enough for it, and one under the other where the user has
// narrowed it, which cut the line off.
void QMReferenceWindow::fitTimestamps()
{
    const QString& added = m_added;
    const QString& updated = m_updated;
    QString line = added.isEmpty() ? QString() : qLocalString("IDS_REF_TIMESTAMP_ADDED") + added;
    if (!updated.isEmpty()) {
        line +=
            qLocalString(line.isEmpty() ? "IDS_REF_TIMESTAMP_UPDATED_NOADDED" : "IDS_REF_TIMESTAMP_UPDATED") +
            updated;
    }
    // Before the first showing the margin isn't measured yet, and a single date has nothing to
    // break. Otherwise a line of 400 pixels with 24 around it stays whole at a width of 424 and
    // breaks at 423.
    if (!m_shown || added.isEmpty() || updated.isEmpty() ||
        m_timestamps->fontMetrics().horizontalAdvance(line) + m_aroundTimestamps <= statusBar()->width())
        m_timestamps->setText(line);
    else
        m_timestamps->setText(qLocalString("IDS_REF_TIMESTAMP_ADDED") + added + '\n' +
                              qLocalString("IDS_REF_TIMESTAMP_UPDATED_NOADDED") + updated);
}

void QMReferenceWindow::updateReadStatusButton(bool isRead)
{
    CommandActions& actions = CommandActions::of(this);
    // The toolbar offers the opposite of the present state: a read reference gets kMarkAsUnread.
    // Removing an action that isn't there does nothing, so the first call needs no special case.
    m_toolbar->removeAction(actions.action((isRead ? kMarkAsRead : kMarkAsUnread).id));
    if (QAction* offered = actions.action((isRead ? kMarkAsUnread : kMarkAsRead).id);
        !m_toolbar->actions().contains(offered))
        m_toolbar->addAction(offered);
}

void QMReferenceWindow::showEvent(QShowEvent* event)
{
    // A window that opens narrower than its status line, as at a large font, widens to show the dates whole;
    // the status line knows its width once it shows, before the window does.
    if (const int line = statusBar()->sizeHint().width(); !m_shown && width() < line)
        ResizeWithinScreen(*this, {line, height()});
    // What the status bar needs besides the label is measured once, and before m_shown lets
    // fitTimestamps use it.
    if (!m_shown)
        m_aroundTimestamps = statusBar()->sizeHint().width() - m_timestamps->sizeHint().width();
    m_shown = true;
    QMainWindow::showEvent(event);
    fitTimestamps();
}

void QMReferenceWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    fitTimestamps();
}

void QMReferenceWindow::closeEvent(QCloseEvent* event)
{
    // The window stays open unless a receiver accepts the event while the signal is being emitted,
    // so the receiver must be connected directly.
    event->ignore();
    emit closeRequested(*event);
}

void QMReferenceWindow::changeEvent(QEvent* event)
{
    AppWindow::changeEvent(event);
    // This event comes for both gaining and losing activation, so isActiveWindow has to tell which
    // it was.
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow())
        emit activated();
    else
        emit deactivated();
}
