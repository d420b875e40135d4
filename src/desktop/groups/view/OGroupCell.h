#pragma once

#include <QHash>
#include <QStyledItemDelegate>

#include <array>

// Draws a row of the groups pane: an icon or a heading's disclosure arrow, the name, and the count at the
// right.
class OGroupCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The parts of a row that has this frame.
    struct Rects {
        QRect body; // Less the margins, and the gap above a heading.
        QRect icon; // A heading has its arrow here.
        QRect label;
    };
    static Rects computeRects(const QRect& frame, const QFont& font, const QModelIndex& index);
    // The rounded shape of a selected row, for the view's own marks.
    static void drawOutline(QPainter& painter, const QRect& body, const QColor& color);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The two parts of a row's width: all but its count, which changes with the rows, and the count's room,
    // which changes with the counts.
    int widthOfName(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    int widthOfCount(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    enum class Text { Name, Heading, Count };
    // The pane's width measures every row's texts, and measuring shapes them, a thousand groups at each
    // change of their rows: each text is measured once for the view's font.
    int widthOf(const QFont& font, Text kind, const QString& text) const;

    struct Measured {
        QFont font;
        std::array<QHash<QString, int>, 3> widths;
    };
    mutable Measured m_measured;
};
