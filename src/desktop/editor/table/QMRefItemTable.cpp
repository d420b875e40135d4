#include "desktop/editor/table/QMRefItemTable.h"

#include "desktop/editor/EditorCommands.h"
#include "desktop/editor/model/EditedRecord.h"
#include "desktop/editor/table/QMImageItemView.h"
#include "desktop/editor/table/QMLinkToPdfItemView.h"
#include "desktop/editor/table/QMRatingItemView.h"
#include "desktop/editor/table/QMRefAutoCompleteText.h"
#include "desktop/editor/table/QMRefItemCell.h"
#include "desktop/shell/editing/ReferenceCommands.h"
#include "desktop/shell/messages/ApplicationMessages.h"
#include "foundation/failure/StatusError.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "gateway/FieldNames.h"
#include "platform/settings/PreferenceDomain.h"
#include "services/ITermLists.h"
#include "widgets/commands/CommandActions.h"
#include "widgets/commands/EditCommands.h"
#include "widgets/prefs/AppearancePreferences.h"

#include <QApplication>
#include <QDropEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Common::Preferences;
using Quillmark::ReferenceType;

namespace {

constexpr int kCaretMargin = 36; // Enough to keep the row's title in view.

const MenuTable kContextMenu = {
    kEditUndo,
    kEditRedo,
    "-",
    kEditCut,
    kEditCopy,
    kEditPasteAsPlainText,
    kEditDelete,
    kEditSelectAll,
    "-",
    kGoTo,
    {"&Spelling", {kShowSpelling, kCheckSpelling, "-", kCheckSpellingWhileTyping}},
    "tools.openTermLists",
    "tools.openTermList",
    "-",
    {"File Attach&ments",
     {kAttachFile, kOpenAttachment, kSaveAttachmentAs, kConvertPdfLinks, kRenameAttachment, kRenamePdfs}},
    {"Fi&nd Full Text", {"references.findFullText", "references.authenticate"}},
    "references.findUpdates",
    {"UR&L", {kOpenUrlLink, kOpenLink}},
    {"&Figure", {kAttachFigure, kOpenFigure, kConvertFigures}},
};

const ReferenceType& typeOf(RefType id)
{
    return *GetRefTypeService()->GetReferenceType(id);
}

QTabWidget* tabsOf(const QWidget& page)
{
    const QWidget* stack = page.parentWidget();
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(&page) >= 0 ? tabs : nullptr;
}

QMRefAutoCompleteText* textIn(const QMRefItemCell* row)
{
    return row ? qobject_cast<QMRefAutoCompleteText*>(&row->view().widget()) : nullptr;
}

bool takesFocus(const QMRefItemCell* row)
{
    return row->view().widget().focusPolicy() != Qt::NoFocus;
}

QString titleOf(Field field, const ReferenceType& type)
{
    if (field == Field::Rating)
        return qLocalString("Rating");
    const std::string_view own = type.label(field);
    return ToQString(own.empty() ? typeOf(RefType::Generic).label(field) : own);
}

CBasePtr<Quillmark::ITermList> autoCompleteListForField(const Quillmark::ITermLists& lists, Field field,
                                                        RefType type)
{
    auto list = bSuggestTerms ? lists.GetListForField(field) : nullptr;
    return list && list->AppliesToReferenceType(type) ? list : nullptr;
}

} // namespace

QMRefItemTable::QMRefItemTable(EditedRecord& record, QWidget* parent) : QScrollArea(parent), m_record(record)
{
    setFrameShape(NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setBackgroundRole(QPalette::Base);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that came and went would change the width, and so the height that decides about it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    takeDropsOn(*viewport());

    createRecordViews(true);

    connect(&record, &EditedRecord::loaded, this, [this] { createRecordViews(true); });
    connect(&record, &EditedRecord::contentChanged, this, [this] { createRecordViews(false); });
    connect(&record, &EditedRecord::stateChanged, this, &QMRefItemTable::applyReadOnly);
    connect(&PreferenceDomain::application(), &PreferenceDomain::changed, this,
            &QMRefItemTable::onPreferenceChanged);
    Controller::MessageBus::application().Listen<PreferencesChanged>(
        this, [this](PreferencesChanged&) { createRecordViews(false); });
}

QMRefItemTable::~QMRefItemTable()
{
    // The rows pass the focus among them as they go, and we would hear of it.
    for (const QMRefItemCell* cell : m_cells)
        cell->view().widget().removeEventFilter(this);
}

QMRefItemCell* QMRefItemTable::rowOf(Field field) const
{
    const auto found = std::ranges::find(m_rows, field, &QMRefItemCell::fieldID);
    return found != m_rows.end() ? *found : nullptr;
}

QMRefAutoCompleteText* QMRefItemTable::textOf(Field field) const
{
    return textIn(rowOf(field));
}

Field QMRefItemTable::selectedField() const
{
    return m_selected ? m_selected->fieldID() : Field::None;
}

CBasePtr<OVServices::IDatabase> QMRefItemTable::termDatabase() const
{
    return m_record.hasRecord() ? CBasePtr<OVServices::IDatabase>(&m_record.database()) : nullptr;
}

QString QMRefItemTable::getEntireTextField() const
{
    const QMRefAutoCompleteText* text = textOf(selectedField());
    return text ? text->toPlainText() : QString();
}

void QMRefItemTable::ReplaceSelectionWithText(const QString& text)
{
    QMRefAutoCompleteText* field = textOf(selectedField());
    if (!field || field->isReadOnly() || text.isEmpty())
        return;
    // The terms stay selected, so that another choice from the lists replaces them. The field may have
    // taken less than all of them, as it holds no more than a field can. They show where they go, also
    // where the PDF was in front.
    bringToFront();
    field->setFocus();
    QTextCursor cursor = field->textCursor();
    const int start = cursor.selectionStart();
    cursor.insertText(QString(text).replace(QChar(u'\r'), QChar(u'\n')));
    const int end = cursor.position();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    field->setTextCursor(cursor);
}

bool QMRefItemTable::selectRow(Field field, bool highlight)
{
    QMRefItemCell* row = rowOf(field);
    if (!row || !takesFocus(row))
        return false;
    setSelectedRow(row);
    row->view().widget().setFocus();
    row->view().selectContents(highlight);
    scrollToCaret();
    return true;
}

void QMRefItemTable::selectFirstRow(bool highlight)
{
    if (const auto first = std::ranges::find_if(m_rows, takesFocus); first != m_rows.end())
        selectRow((*first)->fieldID(), highlight);
}

bool QMRefItemTable::selectRowUsingFieldID(Field field, int start, int length)
{
    if (!textOf(field))
        return false;
    selectRow(field);
    textOf(field)->setSelectionRange(start, length);
    return true;
}

bool QMRefItemTable::canBeShown() const
{
    for (const QWidget* shown = this; !shown->isWindow(); shown = shown->parentWidget()) {
        if (!shown->isVisibleTo(shown->parentWidget()) && !tabsOf(*shown))
            return false;
    }
    return window()->isVisible();
}

void QMRefItemTable::bringToFront()
{
    for (QWidget* shown = this; !shown->isWindow(); shown = shown->parentWidget()) {
        if (QTabWidget* tabs = tabsOf(*shown))
            tabs->setCurrentWidget(shown);
    }
}

void QMRefItemTable::enableSearchHighlight(const QStringList& terms, Field field)
{
    m_searchTerms = terms;
    m_searchField = field;
    applySearchHighlight();
}

void QMRefItemTable::takeDropsOn(QWidget& widget)
{
    widget.setAcceptDrops(true);
    widget.installEventFilter(this);
}

bool QMRefItemTable::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return handleFileDrag(*watched, static_cast<QDropEvent&>(*event));
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        for (QMRefItemCell* row : m_rows) {
            if (&row->view().widget() != watched)
                continue;
            if (event->type() == QEvent::FocusOut) {
                row->update();
                continue;
            }
            setSelectedRow(row);
            // Tab from outside the table comes into a row as it goes from row to row.
            if (const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
                row->view().selectContents(true);
                scrollToCaret();
            }
        }
        return false;
    case QEvent::Resize:
        // A picture or icons that come into the row with the keyboard, pasted or back by Undo, show whole, as
        // the caret of a text does.
        if (m_selected && !textIn(m_selected) && watched == &m_selected->view().widget() &&
            m_selected->view().widget().hasFocus())
            scrollToCaret();
        return false;
    default: return QScrollArea::eventFilter(watched, event);
    }
}

// Tab goes down the rows, and past the last one out of the table to what follows it in the window, as
// Shift+Tab goes up and out past the first, so that the keyboard can leave the fields for the rest of the
// window.
bool QMRefItemTable::focusNextPrevChild(bool next)
{
    std::vector<QMRefItemCell*> stops;
    std::ranges::copy_if(m_rows, std::back_inserter(stops), takesFocus);
    const auto current = std::ranges::find(stops, m_selected);
    // Qt also asks when the row that has the keyboard is being hidden.
    if (current == stops.end() || !isVisible() || current == (next ? stops.end() - 1 : stops.begin()))
        return QWidget::focusNextPrevChild(next);
    return selectRow((*(next ? current + 1 : current - 1))->fieldID(), true);
}

void QMRefItemTable::contextMenuEvent(QContextMenuEvent* event)
{
    ShowContextMenu(m_selected ? &m_selected->view().widget() : this, kContextMenu, event->globalPos());
}

void QMRefItemTable::createCells()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setWidget(column);
    column->show();
    addRow(createView(Field::Rating));
    for (const auto& [field, label] : typeOf(RefType::Generic).fields)
        addRow(createView(field));
    layout->addStretch();
    // Made after the window around it, the rows would come last in its focus chain, after its toolbar: they
    // take the table's place there, so that Tab from the controls before the table reaches them, and from
    // those before them what follows.
    std::vector<QWidget*> rows;
    for (QWidget* next = window()->nextInFocusChain(); next != window(); next = next->nextInFocusChain()) {
        if (column->isAncestorOf(next) && next->focusPolicy() != Qt::NoFocus)
            rows.push_back(next);
    }
    // Qt orders only widgets that take the keyboard, which the table itself doesn't. Before the table, what
    // stands beside it comes first, as Quick Edit's type: panes put in the window later, as the groups, may
    // have come between them in the chain. A table given its record before it is put in a window has nothing
    // beside it.
    QWidget* previous = window();
    for (QWidget* before = previousInFocusChain(); before != window();
         before = before->previousInFocusChain()) {
        if (before->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous == window())
            previous = before;
        if (parentWidget() && parentWidget()->isAncestorOf(before)) {
            previous = before;
            break;
        }
    }
    for (QWidget* row : rows)
        QWidget::setTabOrder(std::exchange(previous, row), row);
    applyFonts();
    applySearchHighlight();
}

void QMRefItemTable::addRow(FieldView& view)
{
    auto* cell = new QMRefItemCell(view);
    cell->hide();
    widget()->layout()->addWidget(cell);
    m_cells.push_back(cell);
    view.widget().installEventFilter(this);
    if (const auto* scrolling = qobject_cast<QAbstractScrollArea*>(&view.widget()))
        takeDropsOn(*scrolling->viewport());
    if (view.fieldID() == Field::Figure)
        takeDropsOn(*cell);
}

FieldView& QMRefItemTable::createView(Field field)
{
    const auto withJumps = [this]<class View>(View* view) {
        connect(view, &View::jumpToFirstRow, this, [this] { selectFirstRow(true); });
        connect(view, &View::jumpToLastRow, this, &QMRefItemTable::selectLastRow);
        return view;
    };
    switch (field) {
    case Field::Rating: return *new QMRatingItemView(m_record);
    case Field::FileAttachments:
        m_attachments = new QMLinkToPdfItemView(m_record);
        connect(m_attachments, &QMLinkToPdfItemView::linksAppended, this, &QMRefItemTable::pdfLinksAppended);
        return *m_attachments;
    case Field::Figure: return *(m_figure = withJumps(new QMImageItemView(m_record)));
    default: break;
    }
    auto* text = withJumps(new QMRefAutoCompleteText(m_record, field));
    connect(text, &QTextEdit::cursorPositionChanged, this, [this, text] {
        if (text->hasFocus())
            scrollToCaret();
    });
    return *text;
}

void QMRefItemTable::createRecordViews(bool anew)
{
    if (m_cells.empty() && m_record.hasRecord())
        createCells();
    const ReferenceType& type = typeOf(getReferenceTypeId(m_record.record()));
    const auto termLists = m_record.hasRecord() ? GetTermLists(&m_record.database()) : nullptr;
    const bool hadFocus = isAncestorOf(window()->focusWidget());

    m_rows.clear();
    for (QMRefItemCell* cell : m_cells) {
        const Field field = cell->fieldID();
        cell->view().reload(anew);
        if (auto* text = textIn(cell))
            text->setAutoCompleteList(termLists ? autoCompleteListForField(*termLists, field, type.id)
                                                : nullptr);
        if (anew)
            cell->setHighlight(false);
        if (isShown(field, type)) {
            cell->setTitle(titleOf(field, type));
            m_rows.push_back(cell);
        }
    }
    // Showing comes first, so that the keyboard has somewhere to go.
    for (QMRefItemCell* row : m_rows)
        row->show();
    // The row that had the keyboard last, in the record before, is no mark in this one.
    if (anew && !hadFocus)
        setSelectedRow(nullptr);
    if (m_selected && !rowOf(m_selected->fieldID())) {
        setSelectedRow(nullptr);
        if (hadFocus)
            selectFirstRow();
    }
    for (QMRefItemCell* cell : m_cells) {
        if (!rowOf(cell->fieldID()))
            cell->hide();
    }
    applyReadOnly();
}

bool QMRefItemTable::isShown(Field field, const ReferenceType& type) const
{
    if (!m_record.hasRecord())
        return false;
    if (field == Field::Rating)
        return bShowRatingInReferenceViews;
    if (!m_record.field(field).empty() || m_record.isFieldChanged(field))
        return true;
    return !type.label(field).empty() && (bShowEmptyFields || m_record.IsNewRecord());
}

void QMRefItemTable::applyFonts()
{
    const QFont titleFont = fieldHeaderFont(), textFont = generalDisplayFont();
    for (QMRefItemCell* cell : m_cells) {
        cell->setTitleFont(titleFont);
        cell->view().widget().setFont(textFont);
    }
}

void QMRefItemTable::applyReadOnly()
{
    const bool readOnly = m_record.isReadOnly();
    for (const QMRefItemCell* cell : m_cells)
        cell->view().showReadOnly(readOnly);
}

void QMRefItemTable::applySearchHighlight()
{
    const bool inAll = m_searchField == Field::AnyField || m_searchField == Field::AnyFieldAndPdf;
    for (const QMRefItemCell* cell : m_cells) {
        if (auto* text = textIn(cell))
            text->setSearchTerms(inAll || cell->fieldID() == m_searchField ? m_searchTerms : QStringList());
    }
}

void QMRefItemTable::onPreferenceChanged(const QString& key)
{
    if (key.startsWith("prefFonts"))
        applyFonts();
    else if (key == bShowEmptyFields.key() || key == bShowRatingInReferenceViews.key() ||
             key == bSuggestTerms.key())
        RunReportingFailures([this] { createRecordViews(false); });
}

void QMRefItemTable::setSelectedRow(QMRefItemCell* row)
{
    if (QMRefItemCell* before = std::exchange(m_selected, row); before && before != row) {
        before->setSelected(false);
        before->view().selectContents(false);
    }
    if (row)
        row->setSelected(true);
}

void QMRefItemTable::selectLastRow()
{
    selectRow(m_rows.back()->fieldID(), true);
}

void QMRefItemTable::scrollToCaret()
{
    // Later, when the rows have taken their new heights.
    QTimer::singleShot(0, this, [this] {
        if (!m_selected)
            return;
        // A new height passes from the view to its row, the column and the viewport, a request at a time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (QWidget* level : {widget(), viewport()})
            QCoreApplication::sendPostedEvents(level, QEvent::LayoutRequest);
        // The rating above it can't be reached with the keyboard.
        if (m_selected == *std::ranges::find_if(m_rows, takesFocus) &&
            m_selected->geometry().bottom() < viewport()->height())
            return verticalScrollBar()->setValue(0);
        const auto* text = textIn(m_selected);
        if (!text)
            return ensureWidgetVisible(m_selected, 0, 0);
        ensureVisible(0, text->mapTo(widget(), text->cursorRect().center()).y(), 0, kCaretMargin);
    });
}

bool QMRefItemTable::handleFileDrag(QObject& target, QDropEvent& event)
{
    const std::vector<CPath> files = CPdfFieldHelper::FilesIn(event.mimeData());
    if (files.empty())
        return false;
    if (m_record.isReadOnly() || event.source()) {
        event.ignore();
        return true;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
    if (event.type() == QEvent::Drop) {
        const bool isFigure = &target == m_figure->parentWidget();
        RunReportingFailures([&] {
            if (isFigure ? m_figure->insertImageFromFiles(files) : m_attachments->appendPdfLinks(files))
                selectRow(isFigure ? Field::Figure : Field::FileAttachments);
        });
    }
    return true;
}
