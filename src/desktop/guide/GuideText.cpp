/*
 * Draws Markdown from documents kept by their text, in place of the label's own. Measuring and
 * painting both go through laidOut(), so a height that the page's layout asks for and the painting
 * at that width share one layout.
 */
#include "desktop/guide/GuideText.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>

GuideText::GuideText(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::MarkdownText);
    setWordWrap(true);
    setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The label's own document is never laid out: nothing in the text answers the mouse.
    setTextInteractionFlags(Qt::NoTextInteraction);
}

GuideText::~GuideText() = default;

QTextDocument& GuideText::laidOut(const QString& markdown, int width) const
{
    // A text not seen before gets an empty pointer here, filled below. The document then stays
    // until the font changes.
    std::unique_ptr<QTextDocument>& document = m_documents[markdown];
    if (!document) {
        // As a label of Markdown sets up its document: the page's font, no margin, the label's alignment.
        document = std::make_unique<QTextDocument>();
        document->setUndoRedoEnabled(false);
        document->setDefaultFont(font());
        document->setMarkdown(markdown);
        QTextOption option = document->defaultTextOption();
        option.setAlignment(alignment());
        option.setWrapMode(QTextOption::WordWrap);
        document->setDefaultTextOption(option);
        QTextFrameFormat frame = document->rootFrame()->frameFormat();
        frame.setMargin(0);
        document->rootFrame()->setFrameFormat(frame);
    }
    // A document holds one layout: asked for at 480, 400 and 480 again, it is laid out three
    // times.
    if (document->textWidth() != width)
        document->setTextWidth(width);
    m_width = width;
    return *document;
}

int GuideText::heightFor(const QString& markdown, int width) const
{
    return laidOut(markdown, width).size().toSize().height();
}

int GuideText::heightForWidth(int width) const
{
    return heightFor(text(), width);
}

QSize GuideText::sizeHint() const
{
    return {m_width, heightForWidth(m_width)};
}

QSize GuideText::minimumSizeHint() const
{
    return {0, 0};
}

void GuideText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setClipRect(rect());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // The document draws in the palette's Text colour, so the colour of the label's foreground
    // role is put there.
    context.palette.setColor(QPalette::Text, context.palette.color(foregroundRole()));
    context.clip = rect();
    laidOut(text(), width()).documentLayout()->draw(&painter, context);
}

void GuideText::changeEvent(QEvent* event)
{
    // Each document took the font when it was made, and would go on measuring and drawing in the
    // old one.
    if (event->type() == QEvent::FontChange)
        m_documents.clear();
    QLabel::changeEvent(event);
}
