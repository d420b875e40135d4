/*
 * Turns the table's dragRequested signal into a copy-only QDrag, and filters the events of the
 * table's viewport to take drops. A dragged selection carries its database's key, by which the
 * receiving window finds the source window and reads its selection. Files go to the row under the
 * pointer, references to the library as a whole. Moves and the drop itself both pass through
 * validateDrop, which settles acceptance and places the highlight. The work of a drop waits until
 * the event loop runs again.
 */
#include "desktop/library/actions/ReferenceDragAndDrop.h"

#include "desktop/library/actions/FormattedMimeData.h"
#include "desktop/library/actions/RecordTransfer.h"
#include "desktop/library/actions/SelectedAttachments.h"
#include "desktop/library/list/QMLibraryView.h"
#include "desktop/shell/attachments/CPdfFieldHelper.h"
#include "desktop/shell/clipboard/ClipSource.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "foundation/failure/StatusError.h"
#include "widgets/Icons.h"

#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QRubberBand>
#include <QTimer>

namespace {
constexpr int kDragIconSize = 32;
}

ReferenceDragAndDrop::ReferenceDragAndDrop(ILibraryWindow& library, QMLibraryView& table,
                                           RecordTransfer& transfer, SelectedAttachments& attachments)
    : QObject(&library),
      m_library(library),
      m_table(table),
      m_transfer(transfer),
      m_attachments(attachments),
      m_highlight(new QRubberBand(QRubberBand::Rectangle, table.viewport()))
{
    table.setDragEnabled(true);
    table.viewport()->setAcceptDrops(true);
    table.viewport()->installEventFilter(this);
    connect(&table, &QMLibraryView::dragRequested, this,
            [this] { RunReportingFailures([this] { startDrag(); }); });
}

void ReferenceDragAndDrop::startDrag()
{
    const auto records = m_library.GetSelectedRecordList();
    // Alt is read once, as the drag starts; pressing or releasing it later doesn't change the
    // data.
    const bool formatted = QGuiApplication::keyboardModifiers() & Qt::AltModifier;
    QMimeData* data = formatted ? new FormattedMimeData(records) : new QMimeData;
    if (!formatted)
        m_transfer.addPlainText(*data, *records);
    // Both kinds of data carry the key, so references dragged with Alt held can still be dropped
    // on another library.
    Controller::ClipSource::PutRecordListSource(*data, m_library.getDatabase()->GetKey());

    auto* drag = new QDrag(&m_table);
    // The drag takes ownership of the data, and Qt deletes the drag itself when it is over.
    drag->setMimeData(data);
    drag->setPixmap(LoadIcon("edit-copy").pixmap(kDragIconSize));
    drag->exec(Qt::CopyAction);
}

bool ReferenceDragAndDrop::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter: event->accept(); return true; // Whether it may drop depends on the row.
    case QEvent::DragMove: validateDrop(*static_cast<QDropEvent*>(event)); return true;
    case QEvent::DragLeave: m_highlight->hide(); return true;
    case QEvent::Drop: acceptDrop(*static_cast<QDropEvent*>(event)); return true;
    default: return false;
    }
}

ILibraryWindow* ReferenceDragAndDrop::foreignSource(const QDropEvent& event) const
{
    // Without a key, as for files from a file manager, the source is null. This library's own key
    // leads to this window, which is refused below.
    const auto key = Controller::ClipSource::GetRecordListSource(*event.mimeData());
    ILibraryWindow* source = key ? QMDocumentController::shared().documentForDatabase(*key) : nullptr;
    return source != &m_library && m_transfer.canInsert() ? source : nullptr;
}

int ReferenceDragAndDrop::rowForFiles(const QDropEvent& event) const
{
    const bool takesFiles = m_attachments.canAttach() && !CPdfFieldHelper::FilesIn(event.mimeData()).empty();
    // rowAt gives -1 below the last row, the same as for a drag without files, so callers need
    // only test for row >= 0.
    return takesFiles ? m_table.rowAt(event.position().toPoint().y()) : -1;
}

void ReferenceDragAndDrop::validateDrop(QDropEvent& event)
{
    // References light up the whole viewport, files a single row: in a viewport 600 wide, a row at
    // 40 that is 20 high gives QRect(0, 40, 600, 20).
    QRect target = m_table.viewport()->rect();
    const int row = rowForFiles(event);
    if (row >= 0)
        target = QRect(0, m_table.rowViewportPosition(row), target.width(), m_table.rowHeight(row));
    event.setDropAction(Qt::CopyAction);
    event.setAccepted(row >= 0 || foreignSource(event));
    m_highlight->setGeometry(target);
    m_highlight->setVisible(event.isAccepted());
}

void ReferenceDragAndDrop::acceptDrop(QDropEvent& event)
{
    validateDrop(event);
    m_highlight->hide();
    // After the drag has ended, since the work may show progress or ask a question.
    const auto later = [this](std::function<void()> work) {
        // With `this` as its context the timer is dropped if the object is destroyed first.
        QTimer::singleShot(0, this, [work = std::move(work)] { RunReportingFailures(work); });
    };
    // A drag that has both a foreign key and files counts as references. The record's id and the
    // paths are read now, since the event's data is gone and the row may show another record by
    // the time the work runs.
    if (const ILibraryWindow* source = foreignSource(event))
        later([this, records = source->GetSelectedRecordList()] {
            m_transfer.insertRecordsFromList(*records);
        });
    else if (const int row = rowForFiles(event); row >= 0)
        later([this, id = m_library.currentRecordList()->GetRecordID(row),
               files = CPdfFieldHelper::FilesIn(event.mimeData())] { m_attachments.attachFiles(id, files); });
}
