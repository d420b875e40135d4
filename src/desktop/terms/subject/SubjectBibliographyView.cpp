/*
 * Keeps a text of at most three neighbouring pages in step with a bar that counts the paragraphs
 * of the whole. A move of the bar reaches scrollToParagraph, which has showAround put the right
 * pages in the text and then sets the text's own hidden bar, in pixels. A scroll of the text takes
 * the other way: onTextScrolled finds the page at the top, shifts the pages held and writes the
 * paragraph back to the outer bar. Both ways set m_moving or block the outer bar's signals, so
 * that neither answers the other. Page and block numbers are those of m_firstPage and
 * m_pageBlocks, which change together with the document.
 */
#include "desktop/terms/subject/SubjectBibliographyView.h"

#include "desktop/terms/subject/SubjectBibliographyPages.h"
#include "foundation/failure/StatusError.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextBrowser>

#include <algorithm>
#include <cmath>

namespace {

// Copies the whole text in place of all it holds, when it is told how.
class PagesText : public QTextBrowser {
public:
    // Null when the selection is to be copied as it stands.
    std::function<QMimeData*()> copyAll;

protected:
    QMimeData* createMimeDataFromSelection() const override
    {
        const QTextCursor selected = textCursor();
        // The character count includes the final paragraph separator, which no cursor can pass, so
        // a selection of everything ends one short of it.
        const bool all =
            selected.selectionStart() == 0 && selected.selectionEnd() == document()->characterCount() - 1;
        // A callback that answers null leaves the copy to the browser, as does a selection of only
        // a part.
        if (QMimeData* whole = all && copyAll ? copyAll() : nullptr)
            return whole;
        return QTextBrowser::createMimeDataFromSelection();
    }
};

} // namespace

SubjectBibliographyView::SubjectBibliographyView(QWidget* parent)
    : QWidget(parent), m_text(new PagesText), m_bar(new QScrollBar(Qt::Vertical))
{
    // m_pages is tested first because holdsEveryPage reads through it.
    static_cast<PagesText*>(m_text)->copyAll = [this]() -> QMimeData* {
        return m_pages && !holdsEveryPage() && copyWhole ? copyWhole() : nullptr;
    };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_bar);
    // Its own bar would tell the place in the pages it holds; wheel and keys still scroll it.
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusProxy(m_text);
    connect(m_text->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { RunReportingFailures([this] { onTextScrolled(); }); });
    connect(m_bar, &QScrollBar::valueChanged, this,
            [this](int paragraph) { RunReportingFailures([this, paragraph] { onBarMoved(paragraph); }); });
    setPages(nullptr);
}

SubjectBibliographyView::~SubjectBibliographyView()
{
    // The document belongs to the pages' kept entries and the text is destroyed only after this
    // body, so it lets go of the document here.
    m_text->setDocument(nullptr);
}

void SubjectBibliographyView::setPages(SubjectBibliographyPages* pages)
{
    m_pages = pages;
    // No range that showAround works out ends at -1, so the next call loads its pages even when
    // the new bibliography has the same page numbers as the old.
    m_lastPage = -1;
    m_pageBlocks = nullptr;
    {
        // The new range can change the bar's value; unblocked, that would scroll before the first
        // pages are in place.
        const QSignalBlocker quiet(m_bar);
        m_bar->setRange(0, pages ? std::max(pages->paragraphCount() - 1, 0) : 0);
        m_bar->setValue(0);
    }
    if (pages)
        scrollToParagraph(0);
    else
        m_text->setDocument(nullptr);
}

// Holds the page and one on either side, cut off at the ends: of ten pages, 0 gives 0 to 1, 5
// gives 4 to 6 and 9 gives 8 to 9. Needs m_pages.
bool SubjectBibliographyView::showAround(int page)
{
    const int first = std::max(page - 1, 0);
    const int last = std::min(page + 1, std::max(m_pages->pageCount() - 1, 0));
    if (first == m_firstPage && last == m_lastPage)
        return false;
    const SubjectBibliographyPages::Shown& shown = m_pages->show(first, last);
    // A new document and a new range both move the text's bar; its signal must not reach
    // onTextScrolled while the page numbers still describe the former document.
    const QScopedValueRollback moving(m_moving, true);
    m_text->setDocument(shown.document.get());
    m_firstPage = first;
    m_lastPage = last;
    m_pageBlocks = &shown.pageBlocks;
    // Laid out now, so that its places and the range of its scrolling are known before the view hears of
    // them.
    (void)blockTop(shown.document->blockCount() - 1);
    const QSizeF size = shown.document->documentLayout()->documentSize();
    m_text->verticalScrollBar()->setRange(
        0, std::max(static_cast<int>(std::ceil(size.height())) - m_text->viewport()->height(), 0));
    return true;
}

bool SubjectBibliographyView::holdsEveryPage() const
{
    return m_firstPage == 0 && m_lastPage >= m_pages->pageCount() - 1;
}

// Asking for the rectangle makes the layout reach as far as that block, which is why showAround
// asks for the last one. A block past either end counts as the nearest.
double SubjectBibliographyView::blockTop(int block) const
{
    QTextDocument& document = *m_text->document();
    const QTextBlock found = document.findBlockByNumber(std::clamp(block, 0, document.blockCount() - 1));
    return document.documentLayout()->blockBoundingRect(found).top();
}

// The last page that begins at or before the block. With pages beginning at blocks 0, 120 and 260
// and m_firstPage 4, block 130 finds 260 as the next beginning, at index 2, and so gives page 5.
int SubjectBibliographyView::pageAt(int block) const
{
    const auto after = std::ranges::upper_bound(*m_pageBlocks, block);
    return m_firstPage + std::max(static_cast<int>(after - m_pageBlocks->begin()) - 1, 0);
}

int SubjectBibliographyView::topParagraph() const
{
    if (!m_pageBlocks || m_pageBlocks->empty())
        return 0;
    const QScrollBar& inner = *m_text->verticalScrollBar();
    // At the very end the top of the view is still some paragraphs before the last, so without
    // this the outer bar would never reach its maximum.
    if (m_lastPage == m_pages->pageCount() - 1 && inner.value() >= inner.maximum() && inner.maximum() > 0)
        return m_bar->maximum();
    const int block = m_text->cursorForPosition(QPoint(0, 0)).blockNumber();
    const int page = pageAt(block);
    const int inPage = block - (*m_pageBlocks)[page - m_firstPage];
    const int paragraphs = m_pages->firstParagraph(page + 1) - m_pages->firstParagraph(page);
    // A page may be formatted into more blocks than were counted for it; the clamp keeps the
    // answer inside the page. In a page of 100 paragraphs from 300, block 104 still gives 399.
    return m_pages->firstParagraph(page) + std::clamp(inPage, 0, std::max(paragraphs - 1, 0));
}

void SubjectBibliographyView::scrollToParagraph(int paragraph)
{
    if (!m_pages)
        return;
    paragraph = std::clamp(paragraph, 0, m_bar->maximum());
    const int page = m_pages->pageOf(paragraph);
    showAround(page);
    if (m_pageBlocks->empty())
        return;
    QScrollBar& inner = *m_text->verticalScrollBar();
    {
        const QScopedValueRollback moving(m_moving, true);
        // From the whole's count to the document's: paragraph 350, on a page whose first is 300
        // and which begins at block 120, is block 170.
        const int block = (*m_pageBlocks)[page - m_firstPage] + paragraph - m_pages->firstParagraph(page);
        // The last paragraph means the end of the text, the counterpart of what topParagraph
        // answers there.
        inner.setValue(paragraph == m_bar->maximum() && paragraph > 0 ? inner.maximum()
                                                                      : static_cast<int>(blockTop(block)));
    }
    const QSignalBlocker quiet(m_bar);
    m_bar->setValue(paragraph);
    updatePageStep();
}

void SubjectBibliographyView::updatePageStep()
{
    const QRect inView = m_text->viewport()->rect();
    // Counts the blocks between the top and bottom left corners of the view; one paragraph taller
    // than the view gives 0, hence the minimum of 1.
    const int blocks = m_text->cursorForPosition(inView.bottomLeft()).blockNumber() -
                       m_text->cursorForPosition(inView.topLeft()).blockNumber();
    m_bar->setPageStep(std::max(blocks, 1));
}

void SubjectBibliographyView::onBarMoved(int paragraph)
{
    if (m_moving)
        return;
    const QScopedValueRollback moving(m_moving, true);
    scrollToParagraph(paragraph);
}

void SubjectBibliographyView::onTextScrolled()
{
    if (!m_pages || !m_pageBlocks || m_pageBlocks->empty() || m_moving)
        return;
    const QScopedValueRollback moving(m_moving, true);
    QScrollBar& inner = *m_text->verticalScrollBar();
    const int top = m_text->cursorForPosition(QPoint(0, 0)).blockNumber();
    const int page = pageAt(top);
    // Measured before showAround, which replaces the document and the page beginnings. Scrolled to
    // 4300 in a page that begins at 4000, the view is 300 below; if the page begins at 1900 in the
    // new document, it goes to 2200.
    const double below = inner.value() - blockTop((*m_pageBlocks)[page - m_firstPage]);
    if (showAround(page)) {
        // The same text stays where it was on screen.
        inner.setValue(static_cast<int>(blockTop((*m_pageBlocks)[page - m_firstPage]) + below));
    }
    {
        const QSignalBlocker quiet(m_bar);
        m_bar->setValue(topParagraph());
    }
    updatePageStep();
}
