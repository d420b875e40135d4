#pragma once

#include "foundation/search/SortSpec.h"

#include <QHeaderView>

#include <vector>

class ReferenceListModel;
struct MenuEntry;

// The header of the reference list. Shows the stored column layout, and stores what the user does to it:
// widths, order, and the columns chosen in its menu. Its model is the list's, which a new list replaces.
class QMLibraryHeaderView : public QHeaderView {
    Q_OBJECT

public:
    explicit QMLibraryHeaderView(QWidget* parent);

    void displayColumns();
    void applySortIndicator(const SortSpec::SortItem& key);
    // For the menu of the column under the mouse, -1 for none.
    std::vector<MenuEntry> menuEntries(int menuFromColumn);

signals:
    void didClickTableColumn(Field field);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int section) const override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // A column grows from its least width to its usual one, and beyond it only once all others have theirs.
    struct Span {
        int least = 0, usual = 0, full = 0;
    };

    void userDidResize(int section);
    void fitColumns(int pinned = -1);
    // The same width thrice for a column that the user has sized, `asChosen`.
    Span spanOf(int section, bool asChosen) const;
    void columnDidMove(int from, int to);
    ReferenceListModel& rows() const;

    SortSpec::SortItem m_sortKey;
    int m_draggedSection = -1;
    std::vector<int> m_sizesAtPress;
    bool m_isPressed = false, m_fitting = false;
};
