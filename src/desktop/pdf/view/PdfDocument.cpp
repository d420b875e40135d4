/*
 * Holds a PDF in memory, opened from a path or from bytes, and answers for its pages' geometry,
 * text and images. Opening decrypts the bytes first when there is a password, so that each later
 * reader works on the plain copy. Page boxes are kept unturned in the file's own coordinates, and
 * rotation is applied only when a page is shown. Text is read on demand through a second Poppler
 * document and kept in a limited store behind a mutex. Images come from a renderer that works
 * apart and is waited for here, and a page it fails on is marked and announced once.
 */
#include "desktop/pdf/view/PdfDocument.h"

#include "desktop/pdf/view/PdfPasswords.h"
#include "desktop/pdf/view/PdfRenderer.h"
#include "foundation/pdf/PopplerPage.h"
#include "foundation/strings/LocalString.h"
#include "widgets/progress/ProgressCallback.h"

#include <QFile>
#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include <future>
#include <limits>
#include <optional>

#include <malloc.h>

#include <poppler-qt6.h>
#include <qpdf/qpdf-c.h>

namespace {

// The texts of the pages kept for finding and selecting: a few hundred pages of dense text.
constexpr std::size_t kKeptTextBytes = 48 << 20;

// Counts capacity, the memory really held, not the length. A stored text is const, so the amount
// added on storing is the amount taken off on dropping it.
std::size_t bytesOf(const PdfPageText& text)
{
    return sizeof text + text.text.capacity() * sizeof(QChar) +
           text.boxes.capacity() * sizeof(PdfPageText::Box) +
           text.lines.capacity() * sizeof(PdfPageText::Line);
}

int degreesOf(Poppler::Page::Orientation orientation)
{
    switch (orientation) {
    case Poppler::Page::Landscape: return 90;
    case Poppler::Page::UpsideDown: return 180;
    case Poppler::Page::Seascape: return 270;
    case Poppler::Page::Portrait: break;
    }
    return 0;
}

// Words in reading order, lines broken where Poppler ends a line.
void append(PdfPageText& text, Poppler::TextBox& word, const QTransform& toPage)
{
    const QString letters = word.text();
    for (int index = 0; index < letters.size(); ++index) {
        text.text += letters[index];
        // One box for each QChar keeps text and boxes in step, so that one index serves both; the
        // space below gets a box without width for the same reason.
        text.boxes.push_back(toPage.mapRect(word.charBoundingBox(index)));
    }
    const QRectF last = text.boxes.empty() ? QRectF() : QRectF(text.boxes.back());
    // A word without a next one ends its line, and extractText() adds the line break for it.
    if (word.nextWord()) {
        if (word.hasSpaceAfter()) {
            text.text += ' ';
            text.boxes.push_back(QRectF(last.topRight(), QSizeF(0, last.height())));
        }
    }
}

// Where each page's crop box lies in its user space, which Poppler doesn't tell: as Poppler does, the crop
// box is clipped to the media box. Empty when the file's own reading fails; then the boxes start at the
// origin.
std::vector<QRectF> cropBoxesOf(const QByteArray& bytes)
{
    qpdf_data file = qpdf_init();
    qpdf_silence_errors(file);
    qpdf_set_suppress_warnings(file, QPDF_TRUE);
    std::vector<QRectF> boxes;
    const auto rectOf = [&](qpdf_oh page, const char* key) {
        const qpdf_oh box = qpdf_oh_get_key(file, page, key);
        // A box that is missing or isn't an array of four gives an empty rectangle, which the loop
        // below takes as no crop box.
        if (!qpdf_oh_is_array(file, box) || qpdf_oh_get_array_n_items(file, box) != 4)
            return QRectF();
        double corners[4];
        for (int index = 0; index < 4; ++index) {
            const qpdf_oh number = qpdf_oh_get_array_item(file, box, index);
            corners[index] = qpdf_oh_is_number(file, number) ? qpdf_oh_get_numeric_value(file, number) : 0;
        }
        // A box may name any two opposite corners: [0 800 600 0] becomes 600 by 800 from the
        // origin.
        return QRectF(QPointF(corners[0], corners[1]), QPointF(corners[2], corners[3])).normalized();
    };
    // Pages may inherit their boxes from the page tree, so these are pushed down to each page
    // before they are looked up there.
    if ((qpdf_read_memory(file, "pdf", bytes.constData(), bytes.size(), "") & QPDF_ERRORS) == 0 &&
        (qpdf_push_inherited_attributes_to_page(file) & QPDF_ERRORS) == 0) {
        const int count = qpdf_get_num_pages(file);
        for (int index = 0; index < count && !qpdf_has_error(file); ++index) {
            const qpdf_oh page = qpdf_get_page_n(file, index);
            const QRectF media = rectOf(page, "/MediaBox"), crop = rectOf(page, "/CropBox");
            boxes.push_back(crop.isEmpty() ? media : crop.intersected(media));
        }
    }
    if (qpdf_has_error(file)) {
        qpdf_get_error(file); // handled: the boxes start at the origin
        boxes.clear();
    }
    qpdf_cleanup(&file);
    return boxes;
}

// The file as it reads with the password, unencrypted, so that whatever reads a copy of it, on any thread,
// needs no password; empty when the password doesn't open it.
QByteArray decrypted(const QByteArray& bytes, const QByteArray& password, bool& allowsPrinting)
{
    qpdf_data file = qpdf_init();
    qpdf_silence_errors(file);
    qpdf_set_suppress_warnings(file, QPDF_TRUE);
    QByteArray plain;
    if ((qpdf_read_memory(file, "pdf", bytes.constData(), bytes.size(), password.constData()) &
         QPDF_ERRORS) == 0 &&
        (qpdf_init_write_memory(file) & QPDF_ERRORS) == 0) {
        // Asked of the file as it was read: the plain copy written next carries no restrictions to
        // ask about.
        allowsPrinting = qpdf_allow_print_low_res(file) == QPDF_TRUE;
        qpdf_set_preserve_encryption(file, QPDF_FALSE);
        qpdf_set_object_stream_mode(file, qpdf_o_preserve);
        // The buffer belongs to qpdf and goes with the cleanup, so its bytes are copied out first.
        if ((qpdf_write(file) & QPDF_ERRORS) == 0)
            plain = QByteArray(reinterpret_cast<const char*>(qpdf_get_buffer(file)),
                               qsizetype(qpdf_get_buffer_length(file)));
    }
    if (qpdf_has_error(file))
        qpdf_get_error(file); // told as a password that doesn't open the file
    qpdf_cleanup(&file);
    return plain;
}

} // namespace

std::shared_ptr<PdfDocument> PdfDocument::open(const QString& path, Problem* problem)
{
    // Callers who don't care for the reason may pass a null problem.
    const auto fail = [&](Problem reason) {
        if (problem)
            *problem = reason;
        return nullptr;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(Problem::Unreadable);
    return fromBytes(file.readAll(), path, problem, PdfPasswords::of(path));
}

std::shared_ptr<PdfDocument> PdfDocument::fromBytes(QByteArray bytes, const QString& path, Problem* problem,
                                                    const QByteArray& password)
{
    QuietPoppler();
    const auto fail = [&](Problem reason) {
        if (problem)
            *problem = reason;
        return nullptr;
    };
    std::shared_ptr<PdfDocument> document(new PdfDocument);
    document->m_path = path;
    document->m_bytes = std::move(bytes);
    // Without a password the bytes stay as they are, and a file that needs one is told as
    // Encrypted further down.
    if (!password.isEmpty()) {
        document->m_bytes = decrypted(document->m_bytes, password, document->m_allowsPrinting);
        if (document->m_bytes.isEmpty())
            return fail(Problem::WrongPassword);
    }
    // Poppler and qpdf read the file side by side.
    std::future<std::vector<QRectF>> cropBoxes =
        std::async(std::launch::async, [&bytes = document->m_bytes] { return cropBoxesOf(bytes); });
    // The task above reads m_bytes by reference, so they mustn't change before cropBoxes.get(). On
    // an early return cropBoxes, declared after document, is destroyed first and waits for its
    // task while the bytes still exist.
    document->m_poppler = Poppler::Document::loadFromData(document->m_bytes);
    if (!document->m_poppler)
        return fail(Problem::Damaged);
    if (document->m_poppler->isLocked())
        return fail(Problem::Encrypted);
    // With a password, decrypted() has already set this from the encrypted file.
    if (password.isEmpty())
        document->m_allowsPrinting = document->m_poppler->okToPrint();
    const int count = document->m_poppler->numPages();
    if (count <= 0)
        return fail(Problem::NoPages);
    std::vector<Page> pages;
    for (int index = 0; index < count; ++index) {
        const std::unique_ptr<Poppler::Page> page = document->m_poppler->page(index);
        if (!page)
            return fail(Problem::Damaged);
        Page geometry;
        geometry.fileRotation = degreesOf(page->orientation());
        QSizeF size = page->pageSizeF();
        // Poppler gives the size as the file turns the page. A page of 800 by 600 turned by 90
        // degrees is kept as 600 by 800, since the crop box is held unturned.
        if (geometry.fileRotation % 180 != 0)
            size.transpose();
        // Scales are found by dividing by a page's sides, so a page without area is refused here.
        if (size.isEmpty())
            return fail(Problem::Damaged);
        geometry.cropBox = QRectF(QPointF(), size);
        pages.push_back(geometry);
    }
    const std::vector<QRectF> boxes = cropBoxes.get();
    // With a different number of pages the two readings can't be matched by index, and all boxes
    // stay at the origin.
    for (int index = 0; index < count && int(boxes.size()) == count; ++index) {
        QRectF& box = pages[index].cropBox;
        // Only the corner is taken from qpdf, and only where both sides agree within a point; the
        // size remains Poppler's. A box of 600 by 800 found at (50, 50) moves there.
        if (qAbs(boxes[index].width() - box.width()) < 1 && qAbs(boxes[index].height() - box.height()) < 1)
            box.moveTopLeft(boxes[index].topLeft());
    }
    document->m_pages = std::move(pages);
    // One empty place for each page, filled as its text is read.
    document->m_texts.resize(count);
    if (problem)
        *problem = Problem::None;
    return document;
}

PdfDocument::PdfDocument() = default;

PdfDocument::~PdfDocument()
{
    // Members would otherwise go only after this body, too late for the memory to be given back
    // below. What was made from the bytes goes before them.
    m_output.reset();
    m_texts.clear();
    m_textPoppler.reset();
    m_poppler.reset();
    m_bytes.clear();
    GiveBackFreedMemory();
}

std::pair<int, int> PdfDocument::version() const
{
    const Poppler::Document::PdfVersion version = m_poppler->getPdfVersion();
    return {version.major, version.minor};
}

void PdfDocument::rotatePage(int page, int degrees)
{
    // The remainder of a negative number is negative in C++, hence the second step: -90 from 0
    // gives -90, then 270.
    m_pages[page].userRotation = ((m_pages[page].userRotation + degrees) % 360 + 360) % 360;
    emit layoutChanged();
}

QSizeF PdfDocument::shownSize(int page) const
{
    const QSizeF size = m_pages[page].cropBox.size();
    return rotation(page) % 180 == 0 ? size : size.transposed();
}

// Maps the page's own coordinates, with y upwards, to the page as shown after a clockwise turn,
// with y downwards from the top left.
QTransform PdfDocument::orientation(int page, int degrees) const
{
    const QRectF box = m_pages[page].cropBox;
    const double width = box.width(), height = box.height();
    // As y grows upwards in the file, the box's top() is its lower edge, and top() + height the
    // upper one that becomes 0.
    const QTransform flip(1, 0, 0, -1, -box.left(), box.top() + height); // y down, from the top left
    switch (degrees) {
    // For a box of 600 by 800 at (50, 50), the lower left corner is flipped to (0, 800) and turned
    // to (0, 0), the top left.
    case 90: return flip * QTransform(0, 1, -1, 0, height, 0);
    case 180: return flip * QTransform(-1, 0, 0, -1, width, height);
    case 270: return flip * QTransform(0, -1, 1, 0, 0, width);
    default: return flip;
    }
}

std::shared_ptr<const PdfPageText> PdfDocument::text(int page) const
{
    {
        // Held only for the look, not for the reading below, so other threads can fetch or store
        // texts meanwhile.
        const std::scoped_lock lock(m_textMutex);
        if (m_texts[page])
            return m_texts[page];
    }
    // Made at the first need and used without the lock, so text() must keep to one thread at a
    // time. The functions that only look up or store texts take the lock.
    if (!m_textPoppler)
        m_textPoppler = Poppler::Document::loadFromData(m_bytes);
    // Poppler places words on the page as the file turns it; the inverse brings their boxes back
    // to the page's own coordinates. If the bytes can't be loaded, an empty text is stored as the
    // result.
    auto text = m_textPoppler ? extractText(*m_textPoppler, page, pageToFileShown(page).inverted())
                              : std::make_shared<PdfPageText>();
    storeText(page, text);
    return text;
}

// Null when the text hasn't been read yet or has been dropped again; it is not read here.
std::shared_ptr<const PdfPageText> PdfDocument::cachedText(int page) const
{
    const std::scoped_lock lock(m_textMutex);
    return m_texts[page];
}

bool PdfDocument::hasText(int page) const
{
    const std::scoped_lock lock(m_textMutex);
    return m_texts[page] != nullptr;
}

void PdfDocument::storeText(int page, std::shared_ptr<const PdfPageText> text) const
{
    const std::scoped_lock lock(m_textMutex);
    // The first text stored stays. A second one would count its bytes twice and put the page into
    // the queue twice.
    if (m_texts[page])
        return;
    m_keptTextBytes += bytesOf(*text);
    m_texts[page] = std::move(text);
    m_keptTexts.push_back(page);
    // Texts go in the order they were stored, however recently used: 47 MiB kept and 2 more make
    // 49, so the oldest are dropped until 48 or less remain. The newest stays even if it is larger
    // than that alone. Whoever still holds a dropped text keeps it through the shared pointer.
    while (m_keptTextBytes > kKeptTextBytes && m_keptTexts.size() > 1) {
        std::shared_ptr<const PdfPageText>& oldest = m_texts[m_keptTexts.front()];
        m_keptTextBytes -= bytesOf(*oldest);
        oldest.reset();
        m_keptTexts.pop_front();
    }
}

void GiveBackFreedMemory()
{
    // malloc_trim() may take a while over a large heap, so the caller doesn't wait for it.
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
}

// Works on the document passed in and touches no member, so a caller can read texts with a Poppler
// document of its own.
std::shared_ptr<const PdfPageText> PdfDocument::extractText(Poppler::Document& document, int page,
                                                            const QTransform& fileShownToPage)
{
    auto text = std::make_shared<PdfPageText>();
    // Notes are read apart.
    const std::unique_ptr<Poppler::Page> popplerPage = PageWithoutFreeTextNotes(document, page);
    if (!popplerPage)
        return text;
    const std::vector<std::unique_ptr<Poppler::TextBox>> words = popplerPage->textList();
    int lineBegin = 0;
    for (const auto& word : words) {
        append(*text, *word, fileShownToPage);
        if (!word->nextWord()) {
            // The range leaves out the line break added below: a first line "ab c" runs from 0 to
            // 4, the break is at 4, and the next line begins at 5.
            PdfPageText::Line line{lineBegin, int(text->text.size()), {}};
            for (int index = line.begin; index < line.end; ++index) {
                // Spaces have boxes without width, which add nothing to the bounds.
                if (!text->box(index).isEmpty())
                    line.bounds =
                        line.bounds.isNull() ? text->box(index) : line.bounds.united(text->box(index));
            }
            // An empty line isn't listed, but its break still goes into the text.
            if (line.end > line.begin)
                text->lines.push_back(line);
            const QRectF last = text->boxes.empty() ? QRectF() : QRectF(text->boxes.back());
            text->text += '\n';
            text->boxes.push_back(QRectF(last.topRight(), QSizeF(0, last.height())));
            lineBegin = int(text->text.size());
        }
    }
    return text;
}

QString PdfDocument::textIn(int page, const QRectF& rect) const
{
    const auto pageText = text(page);
    QString found;
    for (int index = 0; index < pageText->text.size(); ++index) {
        const QChar c = pageText->text[index];
        // A letter counts when its centre lies in the rectangle. Breaks have no place of their
        // own: one is taken only after something was found, and never two in a row.
        if (c == '\n' ? !found.isEmpty() && !found.endsWith('\n')
                      : rect.contains(pageText->box(index).center()))
            found += c;
    }
    return found.trimmed();
}

std::unique_ptr<Poppler::Page> PdfDocument::pageToDraw(Poppler::Document& document, int page,
                                                       bool annotations)
{
    // The hint stays with the document between calls, so one set for an earlier damaged page has
    // to be taken back first.
    document.setRenderHint(Poppler::Document::HideAnnotations, false);
    if (auto drawn =
            annotations ? PageWithoutFreeTextNotes(document, page) : PageWithoutNotes(document, page))
        return drawn;
    // A damaged page that keeps a free-text note is drawn without its annotations.
    document.setRenderHint(Poppler::Document::HideAnnotations, true);
    return document.page(page);
}

void PdfDocument::markUndrawable(int page)
{
    // A page already marked sends no more signals, so several renderers may report the same one.
    if (!m_undrawable.insert(page).second)
        return;
    // Renderers connected to this signal forget the page before views are told to draw it again.
    emit pageUndrawable(page);
    emit pageNeedsUpdate(page, {});
}

QImage PdfDocument::renderRect(int page, const QRectF& rect, double pixelsPerPoint,
                               const std::function<void(QPainter&)>& over, OVServices::IProgress* progress)
{
    if (isUndrawable(page))
        return {};
    // Opened only to learn whether Poppler can provide the page; the image itself comes from the
    // renderer.
    const std::unique_ptr<Poppler::Page> popplerPage = pageToDraw(*m_poppler, page, m_rendersAnnotations);
    if (!popplerPage)
        return {};
    const QTransform toPixels = pageToShown(page) * QTransform::fromScale(pixelsPerPoint, pixelsPerPoint);
    const QRectF pixels = toPixels.mapRect(rect.intersected(cropBox(page)));
    // A damaged file's page may be wider than the int of a rectangle's side can measure.
    constexpr double kWidest = std::numeric_limits<int>::max() / 2;
    // Written as a negation so that a size that isn't a number is refused too.
    if (!(pixels.width() < kWidest && pixels.height() < kWidest))
        return {};
    const PdfRenderKey key{page, pixelsPerPoint, userRotation(page), pixels.toAlignedRect(),
                           m_rendersAnnotations};
    const QRect& region = key.region;
    QImage image = drawn(key, progress);
    if (over && !image.isNull()) {
        QPainter painter(&image);
        // The image begins at the region's corner, not the page's. With a region from (200, 100),
        // what lies there on the page is moved to (0, 0), so that the callback can paint in page
        // coordinates.
        painter.setTransform(toPixels * QTransform::fromTranslate(-region.x(), -region.y()));
        painter.setClipRect(rect.intersected(cropBox(page)));
        over(painter);
    }
    return image;
}

// Turns the renderer's signals into a plain call: it asks for one key, then waits until that key
// is answered or the progress is cancelled.
QImage PdfDocument::drawn(const PdfRenderKey& key, OVServices::IProgress* progress)
{
    if (!m_output) {
        m_output = std::make_unique<PdfRenderer>(m_bytes);
        connect(this, &PdfDocument::pageUndrawable, m_output.get(), &PdfRenderer::forget);
    }
    // Unset while waiting, a null image once the renderer has failed, and otherwise the drawn
    // page.
    std::optional<QImage> image;
    const auto take = [&](const PdfRenderKey& taken, const QImage& drawn) {
        // The renderer may still report other keys, which are not the answer waited for.
        if (taken == key)
            image = drawn;
    };
    const QMetaObject::Connection rendered = connect(m_output.get(), &PdfRenderer::rendered, this, take);
    const QMetaObject::Connection failed = connect(m_output.get(), &PdfRenderer::failed, this,
                                                   [&](const PdfRenderKey& taken) { take(taken, {}); });
    m_output->request({key});
    CBasePtr<OVServices::IProgress> own;
    if (!progress) {
        own = Quillmark::CreateUndoableProgress();
        own->BeginProgress(0, 0, Common::qLocalString("Drawing page %1…").arg(key.page + 1).toStdString());
        progress = own.get();
    }
    // Its reports serve events a few times a frame; its window shows only once the wait is long.
    while (!image && progress->CheckProgress())
        QThread::msleep(4);
    if (own)
        own->EndProgress();
    // Both connections refer to locals of this call, so they have to be gone before it returns.
    disconnect(rendered);
    disconnect(failed);
    if (!image)
        m_output->request({}); // Cancelled: it gives way, and the page isn't marked.
    else if (image->isNull())
        markUndrawable(key.page);
    return image.value_or(QImage());
}

QString PdfDocument::undrawableMessage()
{
    return Common::qLocalString("This page can't be drawn: it takes too long, or too much memory.");
}

void PdfDocument::setRendersAnnotations(bool renders)
{
    // Announced only on a real change, as thumbnails drop their images at this signal.
    if (std::exchange(m_rendersAnnotations, renders) != renders)
        emit renderingChanged();
}
