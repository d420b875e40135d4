#pragma once

#include <QWidget>

#include <functional>

class QMimeData;
class QScrollBar;
class QTextBrowser;
class SubjectBibliographyPages;

// Shows a subject bibliography of any length: the text holds the page at the top of the view and its
// neighbours, and a scroll bar of its own runs over the paragraphs of the whole. As the view scrolls into
// another page, the pages around that one take the place of those it held, where they were on screen.
class SubjectBibliographyView : public QWidget {
    Q_OBJECT

public:
    explicit SubjectBibliographyView(QWidget* parent = nullptr);
    ~SubjectBibliographyView() override;

    // From its start. The pages must outlive the view, or be replaced first.
    void setPages(SubjectBibliographyPages* pages);
    QTextBrowser& text() const { return *m_text; }
    QScrollBar& scrollBar() const { return *m_bar; }
    // The paragraph, as counted over the whole, at the top of the view.
    void scrollToParagraph(int paragraph);
    int topParagraph() const;

    // What Copy gives when all the text held is selected but the pages held are not all of them: Select All
    // then copies the whole, as it would if the view held everything.
    std::function<QMimeData*()> copyWhole;

private:
    // False when it holds them already.
    bool showAround(int page);
    bool holdsEveryPage() const;
    double blockTop(int block) const;
    int pageAt(int block) const;
    // A click beside the bar's handle moves it by about the paragraphs in view.
    void updatePageStep();
    void onTextScrolled();
    void onBarMoved(int paragraph);

    QTextBrowser* m_text;
    QScrollBar* m_bar;
    SubjectBibliographyPages* m_pages = nullptr;
    int m_firstPage = 0; // Of those the text holds.
    int m_lastPage = -1;
    const std::vector<int>* m_pageBlocks = nullptr;
    bool m_moving = false;
};
