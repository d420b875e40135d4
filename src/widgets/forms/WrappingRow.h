#pragma once

#include <QLayout>

#include <vector>

// A row of controls, as a tool row's pop-ups and buttons, that goes on in a second line, and more, only where
// its room is narrower than the row, as at a large font on a small screen, where a QHBoxLayout would make its
// window as wide as the row. With room for the row it lays the controls out as a QHBoxLayout with the same
// stretch would: at their widths, the stretch taking the rest of the line. Its height follows the width that
// it is given, as its window lays it out again.
class WrappingRow : public QLayout {
public:
    explicit WrappingRow(QWidget* parent = nullptr);
    ~WrappingRow() override;

    void addWidget(QWidget* widget) { QLayout::addWidget(widget); }
    // Where the room that the controls leave goes: those after it stand at the end of their line.
    void addStretch();

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    // How tall its lines are at `width`.
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the controls out within `rect`, or only measures them, and gives the height they take.
    int arrange(const QRect& rect, bool place) const;
    int spacingBetween(const QLayoutItem& before, const QLayoutItem& after, Qt::Orientation direction) const;

    std::vector<QLayoutItem*> m_items;
    int m_stretch = -1; // the index of the first item after the stretch
    // The width that it was last given, whose lines its sizes ask room for: it asks for no height for width,
    // which would have a scrolling page that holds it measured by its rows' preferred heights.
    int m_width = -1;
};
