/*
 * Shows a document as a list whose rows are its pages, with a model that composes each picture
 * when the view asks for it. A page not yet rendered comes back blank and is noted as wanted; a
 * timer then hands the noted pages to a renderer in one batch. Its image is kept by page number
 * and announced with dataChanged, so that the view asks again and gets the real picture. Notes are
 * painted over a kept image at each request, not into it, so a changed note needs no new
 * rendering. A new width or layout resets the model and drops the images.
 */
#include "desktop/pdf/pane/PdfThumbnailView.h"

#include "desktop/pdf/annotations/NoteDocument.h"
#include "desktop/pdf/annotations/PdfNote.h"
#include "desktop/pdf/view/PdfDocument.h"
#include "desktop/pdf/view/PdfRenderer.h"
#include "widgets/Look.h"

#include <QAbstractListModel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// The margin in logical pixels on each side of a picture. It counts twice in a row's width and
// height: a column of 80 leaves 80 - 4 - 12 = 64 for the picture.
constexpr int kFrame = 6;
// Thumbnails wait so long for the first pages of a document newly shown.
constexpr int kFirstDelayMs = 150;

// The current page is drawn as it is, in a frame of the highlight: the style would wash it in that colour,
// which leaves little of the page to be seen.
class PageDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (!(option.state & QStyle::State_Selected))
            return;
        // The option passed to paint() doesn't hold the item's icon and text yet. They are filled
        // into a copy, as the style needs them to tell where it put the picture.
        QStyleOptionViewItem page = option;
        initStyleOption(&page, index);
        const QWidget* view = option.widget;
        const QRect shown = view->style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &page, view);
        painter->save();
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
        // A pen of 2 is centred on its line, so growing the rectangle by 1 puts the whole frame
        // just outside the picture.
        painter->drawRect(QRectF(shown).adjusted(-1, -1, 1, 1));
        painter->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Given a pixmap for the Selected mode, QIcon uses it instead of having one made from the
        // normal pixmap. The base class's paint() calls this override too, which is how the
        // picture gets there.
        option->icon.addPixmap(index.data(Qt::DecorationRole).value<QPixmap>(), QIcon::Selected);
    }
};

} // namespace

// Row numbers are page numbers from 0; only the text shown counts from 1.
class PdfThumbnailView::Model : public QAbstractListModel {
public:
    explicit Model(PdfThumbnailView& view) : QAbstractListModel(&view), m_view(view) {}

    void setDocument(std::shared_ptr<PdfDocument> document, std::shared_ptr<NoteDocument> notes)
    {
        // The old notes may live on with another owner, and their signals must not reach rows that
        // now belong to another document.
        if (m_notes)
            m_notes->disconnect(this);
        m_notes = std::move(notes);
        if (m_notes)
            connect(m_notes.get(), &NoteDocument::notesChanged, this, [this](int page) {
                if (page >= 0 && page < rowCount())
                    emit dataChanged(index(page), index(page), {Qt::DecorationRole});
            });
        // rowCount() reads m_document, so the exchange has to lie between the begin and the end of
        // the reset.
        beginResetModel();
        // The renderer holds the old document's bytes. Without one, the next batch also waits
        // kFirstDelayMs again.
        m_renderer.reset();
        m_images.clear();
        if (m_document)
            m_document->disconnect(this);
        m_document = std::move(document);
        if (m_document) {
            connect(m_document.get(), &PdfDocument::layoutChanged, this, [this] { redraw(); });
            connect(m_document.get(), &PdfDocument::renderingChanged, this, [this] { redraw(); });
            // Of these updates only a page given up matters here, as its blank picture has to
            // become a crossed one.
            connect(m_document.get(), &PdfDocument::pageNeedsUpdate, this, [this](int page, const QRectF&) {
                if (m_document->isUndrawable(page) && page < rowCount())
                    emit dataChanged(index(page), index(page), {Qt::DecorationRole});
            });
        }
        endResetModel();
    }

    void setWidth(int width)
    {
        // A change of height alone leaves the width as it was and so keeps the rendered images.
        if (std::exchange(m_width, width) != width)
            redraw();
    }

    // Pages may have turned, so the rows are laid out again.
    void redraw()
    {
        // A reset makes the view forget its current row, so the row is remembered here and set
        // again afterwards, if it still exists.
        const int current = m_view.currentIndex().row();
        beginResetModel();
        m_images.clear();
        endResetModel();
        if (current >= 0 && current < rowCount())
            m_view.setCurrentIndex(index(current));
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // Rows have no children. Without a document there are no rows, which data() and its
        // helpers rely on when they use m_document unchecked.
        return parent.isValid() || !m_document ? 0 : m_document->pageCount();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const int page = index.row();
        switch (role) {
        case Qt::DecorationRole: return picture(page);
        case Qt::DisplayRole: return QString::number(page + 1);
        case Qt::SizeHintRole:
            return QSize(m_width - 4, sizeOf(page).height() + m_view.fontMetrics().height() + 2 * kFrame);
        case Qt::TextAlignmentRole: return Qt::AlignHCenter;
        case Qt::ToolTipRole: return QString::number(page + 1);
        default: return {};
        }
    }

private:
    // In logical pixels, with the page's proportions as shown. At a width of 80, a page of 600 by
    // 800 points becomes 64 by 85.
    QSize sizeOf(int page) const
    {
        const QSizeF shown = m_document->shownSize(page);
        const int width = std::max(16, m_width - 4 - 2 * kFrame);
        return QSize(width, qRound(width * shown.height() / shown.width()));
    }

    QPixmap picture(int page) const
    {
        const QSize size = sizeOf(page);
        const double ratio = m_view.devicePixelRatioF();
        // The pixmap is made in device pixels; with its ratio set, everything below can paint in
        // logical ones.
        QPixmap pixmap(size * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::white);
        if (const auto found = m_images.find(page); found != m_images.end()) {
            QPainter painter(&pixmap);
            painter.drawImage(QRectF(QPointF(), QSizeF(size)), found->second);
            // The notes may cover fewer pages than the document has.
            if (m_notes && page < m_notes->pageCount()) {
                const double scale = size.width() / m_document->shownSize(page).width();
                painter.setRenderHint(QPainter::Antialiasing);
                // Notes paint in page coordinates, so these are first turned to the page as shown
                // and then scaled from points to the picture's pixels.
                painter.setTransform(m_document->pageToShown(page) * QTransform::fromScale(scale, scale));
                for (const auto& note : m_notes->notes(page))
                    note->paint(painter);
            }
        } else if (m_document->isUndrawable(page)) {
            // Crossed out, as the page itself says why.
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(TextColorOn(Qt::white), 1));
            const QRectF inside = QRectF(QPointF(), QSizeF(size))
                                      .adjusted(size.width() / 4.0, size.height() / 4.0, -size.width() / 4.0,
                                                -size.height() / 4.0);
            painter.drawLine(inside.topLeft(), inside.bottomRight());
            painter.drawLine(inside.topRight(), inside.bottomLeft());
        } else {
            // Only the first page noted starts the timer; those asked for before it fires join the
            // same batch.
            m_wanted.push_back(page);
            if (m_wanted.size() == 1)
                QTimer::singleShot(m_renderer ? 0 : kFirstDelayMs, this,
                                   [this] { const_cast<Model*>(this)->request(); });
        }
        // The painters above have ended with their blocks, as a pixmap takes only one at a time.
        // The border is drawn one pixel short so that its right and bottom lines stay inside.
        QPainter painter(&pixmap);
        painter.setPen(QColor(0, 0, 0, 80));
        painter.drawRect(QRectF(0, 0, size.width() - 1, size.height() - 1));
        return pixmap;
    }

    void request()
    {
        // The document may have gone while the timer ran. The list is emptied all the same, since
        // only a first entry starts a timer again.
        if (!m_document)
            return m_wanted.clear();
        if (!m_renderer) { // only once the pages themselves have had their turn
            m_renderer = std::make_unique<PdfRenderer>(m_document->bytes());
            connect(m_renderer.get(), &PdfRenderer::rendered, this,
                    [this](const PdfRenderKey& key, const QImage& image) {
                        m_images[key.page] = image;
                        const QModelIndex changed = index(key.page);
                        emit dataChanged(changed, changed, {Qt::DecorationRole});
                    });
            // The failure goes by way of the document: marking the page there emits
            // pageNeedsUpdate, which brings the model to draw the cross.
            connect(m_renderer.get(), &PdfRenderer::failed, this, [this](const PdfRenderKey& key) {
                if (m_document && key.page < rowCount())
                    m_document->markUndrawable(key.page);
            });
            // Given up by the pane, or by a copy or a print, it isn't waited for again.
            connect(m_document.get(), &PdfDocument::pageUndrawable, m_renderer.get(), &PdfRenderer::forget);
        }
        std::vector<PdfRenderKey> keys;
        // The list is emptied as it is taken, so the next page noted starts a new timer. Pages
        // noted under an earlier, longer document are left out.
        for (const int page : std::exchange(m_wanted, {})) {
            if (page < rowCount())
                keys.push_back(
                    {page,
                     sizeOf(page).width() * m_view.devicePixelRatioF() / m_document->shownSize(page).width(),
                     m_document->userRotation(page),
                     {},
                     m_document->rendersAnnotations()});
        }
        m_renderer->request(std::move(keys));
    }

    PdfThumbnailView& m_view;
    std::shared_ptr<PdfDocument> m_document;
    std::shared_ptr<NoteDocument> m_notes;
    std::unique_ptr<PdfRenderer> m_renderer;
    std::map<int, QImage> m_images;
    // Mutable because data() is const, yet has to note the pages it lacks.
    mutable std::vector<int> m_wanted;
    int m_width = kMaxWidth;
};

PdfThumbnailView::PdfThumbnailView(QWidget* parent) : QListView(parent), m_model(new Model(*this))
{
    setModel(m_model);
    setViewMode(QListView::IconMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setSpacing(2);
    // The column is narrow; the wheel scrolls it.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new PageDelegate(this));
    setMinimumWidth(kMinWidth);
    // Tied to the click and not to the current row, so that setCurrentPage() doesn't report a page
    // as chosen.
    connect(this, &QListView::clicked, this,
            [this](const QModelIndex& index) { emit pageChosen(index.row()); });
}

PdfThumbnailView::~PdfThumbnailView() = default;

void PdfThumbnailView::setDocument(std::shared_ptr<PdfDocument> document, std::shared_ptr<NoteDocument> notes)
{
    m_model->setDocument(std::move(document), std::move(notes));
}

void PdfThumbnailView::setCurrentPage(int page)
{
    // A page out of range, such as -1, leaves nothing selected.
    if (page < 0 || page >= m_model->rowCount())
        return clearSelection();
    const QModelIndex index = m_model->index(page);
    setCurrentIndex(index);
    scrollTo(index);
}

void PdfThumbnailView::redraw()
{
    m_model->redraw();
}

void PdfThumbnailView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Pages as tall as A4 fit; others are scaled into that.
    const int width = std::max(16, viewport()->width() - 4 - 2 * kFrame);
    // The width is worked out as in Model::sizeOf(), so that both agree: a viewport of 80 gives
    // icons of 64 by 91.
    setIconSize(QSize(width, qRound(width * 1.42)));
    m_model->setWidth(viewport()->width());
}
