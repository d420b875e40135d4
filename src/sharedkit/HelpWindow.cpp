/*
 * Shows a HelpBook in a window of its own, with buttons for Back, Forward and Contents. A topic is
 * turned into a page and a section by the book; the browser then asks the book for the page's
 * Markdown through loadResource, and the window scrolls to the section's heading. Links and the
 * history buttons load pages by the same path, without the scrolling to a section.
 */
#include "sharedkit/HelpWindow.h"

#include "foundation/strings/LocalString.h"
#include "widgets/frames/WindowFrame.h"

#include <QAction>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr QSize kInitialSize(680, 620);
constexpr int kPageMargin = 20;
constexpr int kSpaceAboveHeading = 14;

// Keeps only a reference to the book, which must outlive its use here.
class BookBrowser : public QTextBrowser {
public:
    explicit BookBrowser(const HelpBook& book) : m_book(book)
    {
        setFrameShape(NoFrame);
        setSearchPaths({book.folder()});
        setOpenExternalLinks(true);
        // Loading a page replaces the document's contents, and the spacing with them, so it is set
        // again after each change of source.
        connect(this, &QTextBrowser::sourceChanged, this, &BookBrowser::addSpacing);
    }

    QVariant loadResource(int type, const QUrl& name) override
    {
        // Pages come from the book and not from the disk, so that they lack their topics lines and
        // the start page has its contents. Other resources, such as images, are looked for in the
        // book's folder.
        if (type == QTextDocument::MarkdownResource)
            return m_book.markdown(name.fileName());
        return QTextBrowser::loadResource(type, name);
    }

private:
    // Qt sets Markdown with no room around the page or its headings.
    void addSpacing()
    {
        document()->setDocumentMargin(kPageMargin);
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            // Level 1 is the page's title and 0 is ordinary text; both keep their margins.
            if (QTextBlockFormat format = block.blockFormat(); format.headingLevel() > 1) {
                format.setTopMargin(kSpaceAboveHeading);
                QTextCursor(block).setBlockFormat(format);
            }
        }
    }

    const HelpBook& m_book;
};

} // namespace

// BookBrowser's constructor already reads the book's folder, so m_book has to be declared before
// m_browser in the class. It is given the member, as the parameter has been moved from and ends
// with this constructor.
HelpWindow::HelpWindow(HelpBook book, QWidget* parent)
    : QWidget(parent, Qt::Window), m_book(std::move(book)), m_browser(new BookBrowser(m_book))
{
    setWindowTitle(qLocalString("Quillmark Help"));
    // Closing destroys the window, so a pointer kept to it goes stale then.
    setAttribute(Qt::WA_DeleteOnClose);
    // Qt doesn't count this window when it decides whether the last one has closed, so open help
    // doesn't keep the application running.
    setAttribute(Qt::WA_QuitOnClose, false);
    ResizeWithinScreen(*this, kInitialSize);

    auto* bar = new QToolBar;
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const auto addStep = [&](QStyle::StandardPixmap icon, const char* title, auto step, auto available) {
        QAction* action = bar->addAction(style()->standardIcon(icon), qLocalString(title), m_browser, step);
        // There is no history yet; the browser's signals switch the button on and off from here
        // on.
        action->setEnabled(false);
        connect(m_browser, available, action, &QAction::setEnabled);
    };
    addStep(QStyle::SP_ArrowBack, "Back", &QTextBrowser::backward, &QTextBrowser::backwardAvailable);
    addStep(QStyle::SP_ArrowForward, "Forward", &QTextBrowser::forward, &QTextBrowser::forwardAvailable);
    // QTextBrowser::home would go to the first page shown, which can be a topic's page.
    bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), qLocalString("Contents"), this,
                   [this] { showPage(HelpBook::kStartPage); });
    CloseOnEscape(*this);
    new QShortcut(QKeySequence::Close, this, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_browser);
}

void HelpWindow::showTopic(const QString& topic)
{
    showPage(m_book.pageFor(topic));
    show();
    raise();
    activateWindow();
    // Last, because it searches the document that showPage loaded and scrolls by a range that
    // depends on the size of the window as laid out.
    showSection(m_book.sectionFor(topic));
}

void HelpWindow::showSection(const QString& heading)
{
    if (heading.isEmpty())
        return;
    for (QTextBlock block = m_browser->document()->begin(); block.isValid(); block = block.next()) {
        // The block's text has no Markdown marks, so a heading is found only if it is plain text.
        // Without a match the page stays at its top.
        if (block.blockFormat().headingLevel() == 2 && block.text() == heading) {
            // Brought into view from below, the heading comes to rest at the top.
            QScrollBar& scroller = *m_browser->verticalScrollBar();
            scroller.setValue(scroller.maximum());
            m_browser->setTextCursor(QTextCursor(block));
            // A heading near the end of the page may already be in view, and then nothing moves.
            m_browser->ensureCursorVisible();
            return;
        }
    }
}

void HelpWindow::showPage(const QString& page)
{
    // Naming the type sends the request to the Markdown branch of loadResource. setSource also
    // records the page in the history that Back and Forward use.
    m_browser->setSource(QUrl(page), QTextDocument::MarkdownResource);
}
