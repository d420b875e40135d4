#pragma once

#include <QScrollArea>

#include <vector>

class CSearchCriteriaRow;
class QVBoxLayout;

// A column of criteria rows, to which the user adds and from which they remove within limits. It asks for the
// height of its rows, and scrolls when it gets less.
class OSearchCriteriaGrid : public QScrollArea {
    Q_OBJECT

public:
    using RowMaker = std::function<CSearchCriteriaRow*()>;

    // It starts with the least number of rows.
    OSearchCriteriaGrid(int minimumRows, int maximumRows, RowMaker makeNewRow);

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    // Adds or removes at the end, down to the minimum. What is stored may have more rows than the maximum.
    void setRowCount(int count);

    // `Row` is what the maker makes.
    template <class Row>
    std::vector<Row*> rows() const
    {
        std::vector<Row*> rows;
        for (CSearchCriteriaRow* row : m_rows)
            rows.push_back(static_cast<Row*>(row));
        return rows;
    }

    // The control before the rows in the order of the Tab key.
    void setControlAbove(QWidget* control);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // By the user.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddRowAt(int index);
    void RemoveRowAt(int index);
    void onAdd(const CSearchCriteriaRow* above);
    void onRemove(const CSearchCriteriaRow* row);
    int indexOf(const CSearchCriteriaRow* row) const;
    void validateControlStates();

    int m_minimumRows;
    int m_maximumRows;
    RowMaker m_makeNewRow;
    QVBoxLayout* m_layout;
    QWidget* m_controlAbove = nullptr;
    std::vector<CSearchCriteriaRow*> m_rows;
};
