#pragma once

#include "programs/qmservice/HitsModel.h"

#include <QDialog>

class QLabel;
class QMKeyFriendlyTable;
class QTextEdit;

// Lists the references that a find gave, for the user to pick the one to cite.
class ResultsWindow : public QDialog {
public:
    // The reference of a row as HTML, or else why it couldn't be had.
    struct Description {
        QString html;
        QString failure;
    };
    using Describe = std::function<Description(int row)>;

    // Puts the hits in the order of a column: 0 author, 1 year, 2 title. False when they stay as they were.
    using Sort = std::function<bool(int column, bool descending)>;

    ResultsWindow(int count, HitsModel::Fetch fetch, Describe describe, Sort sort,
                  std::function<void()> help);

    // The picked row, once the window has been accepted.
    std::optional<int> chosenRow() const;

private:
    void showChosen();
    void sortBy(int column);

    HitsModel* m_hits;
    Describe m_describe;
    Sort m_sort;
    QMKeyFriendlyTable* m_table;
    QTextEdit* m_details;
    QLabel* m_library;
    int m_sortColumn = -1; // None: as found.
    bool m_descending = false;
};
