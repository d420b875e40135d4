#pragma once

#include "widgets/commands/Command.h"
#include "writer/objects/WordProcessor.h"
#include "writer/window/Editor.h"
#include "writer/window/StoryLayout.h"

#include <QAbstractScrollArea>

namespace Writer {

// Shows one story of a document and lets the user edit it. The document has one selection; a view shows it
// while it is in its story, and takes it back when it is clicked or typed in.
class StoryView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // As a page on a desk, or filling the view.
    enum class Look { Sheet, Plain };

    StoryView(WordProcessor& processor, OpenDocumentPtr document, Story& story, Look look);

    const Story& story() const { return m_story; }
    bool hasSelection() const { return &m_document->selection().story() == &m_story; }
    // In the viewport.
    QRect caretRect(int position);
    // Selects again what was last selected here, if another story has the selection.
    bool takeSelection();

signals:
    void contextMenuWanted(const QPoint& globalPosition);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void handleCommands();
    void handleEdit(const Command& command, std::function<void()> edit, std::function<bool()> isPossible);

    // Brings the layout up to date, whether the screen is being updated or not. False for a story without
    // text.
    bool catchUp();
    void refresh();
    void selectionMoved();
    void revealCaret();
    void updateScrollBar();
    void restartBlinking();
    double columnWidth() const;
    QPointF origin() const;
    void paintPaper(QPainter& painter) const;
    std::vector<ParagraphLayout::Highlight> highlights() const;

    int caret() const;
    void moveCaret(int position, bool extend);
    std::optional<int> caretAfterKey(const QKeyEvent& event);
    int caretAfterMovingBy(double distance);
    bool editWithKey(const QKeyEvent& event);
    void dragTo(QPoint point);
    // Where a click there leads: to the bookmark of a link, or to a note.
    std::optional<Document::Place> targetAt(QPoint point);

    WordProcessor& m_processor;
    OpenDocumentPtr m_document;
    Story& m_story;
    Look m_look;
    StoryLayout m_layout;
    Editor m_editor;

    LiveSpan m_lastSelection;
    // The ends of the selection as the user has moved them, for as long as it is `m_madeSelection`.
    int m_anchor = 0;
    int m_caret = 0;
    Span m_madeSelection;
    std::optional<double> m_wantedX; // Kept while moving up and down.
    bool m_revealsCaret = false;
    std::optional<QPoint> m_dragPoint;
    QTimer m_dragScroll;
    QTimer m_blink;
    int m_blinks = 0;
    QRect m_caretRect;
};

} // namespace Writer
