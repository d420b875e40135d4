/*
 * Fills a tree from Poppler's outline of a document and emits pageChosen with a page index when an
 * entry is picked. Each row carries its page, so nothing is looked up in the document after
 * setDocument. While a document without entries is set, a placeholder is painted in place of the
 * tree.
 */
#include "desktop/pdf/pane/PdfOutlineView.h"

#include "desktop/pdf/pane/ColumnPlaceholder.h"
#include "desktop/pdf/view/PdfDocument.h"

#include "foundation/strings/LocalString.h"

#include <QHeaderView>

#include <poppler-qt6.h>

namespace {

// The row's page index from 0, or -1 for an entry that leads to no page.
constexpr int kPageRole = Qt::UserRole;

void add(const QVector<Poppler::OutlineItem>& items, QTreeWidgetItem* parent, QTreeWidget& tree)
{
    for (const Poppler::OutlineItem& item : items) {
        auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
        row->setText(0, item.name());
        row->setToolTip(0, item.name()); // the column may be narrower than the title
        const QSharedPointer<const Poppler::LinkDestination> destination = item.destination();
        // Poppler counts pages from 1, so page 5 is stored as 4.
        row->setData(0, kPageRole, destination ? destination->pageNumber() - 1 : -1);
        if (item.hasChildren())
            add(item.children(), row, tree);
    }
}

} // namespace

PdfOutlineView::PdfOutlineView(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setFrameShape(QFrame::NoFrame);
    setColumnCount(1);
    // Enter activates a row, and on some platforms a click does too, so one click can emit the
    // same page twice; receivers must bear that.
    const auto choose = [this](QTreeWidgetItem* item) {
        if (const int page = item->data(0, kPageRole).toInt(); page >= 0)
            emit pageChosen(page);
    };
    connect(this, &QTreeWidget::itemActivated, this, choose);
    connect(this, &QTreeWidget::itemClicked, this, choose);
}

void PdfOutlineView::setDocument(const std::shared_ptr<PdfDocument>& document)
{
    clear();
    // Remembered apart from the rows, since an empty tree can mean either no document or a
    // document without an outline.
    m_hasDocument = document != nullptr;
    if (document)
        add(document->poppler().outline(), nullptr, *this);
    // Going from no document to one without an outline changes no row, yet the placeholder has to
    // appear.
    viewport()->update();
}

QString PdfOutlineView::placeholderText() const
{
    return m_hasDocument && topLevelItemCount() == 0 ? qLocalString("This PDF has no outline.") : QString();
}

void PdfOutlineView::paintEvent(QPaintEvent* event)
{
    const QString placeholder = placeholderText();
    if (placeholder.isEmpty())
        return QTreeWidget::paintEvent(event);
    PaintColumnPlaceholder(*this, placeholder);
}
