#pragma once

#include "programs/qmservice/HitsModel.h"

#include <QDialog>

class QLabel;
class QTableView;
class QTextEdit;

// Lists the references that a find gave, for the user to pick the one to cite.
class ResultsWindow : public QDialog {
public:
    // The reference of a row as HTML, or empty.
    using Describe = std::function<QString(int row)>;

    ResultsWindow(int count, HitsModel::Fetch fetch, Describe describe);

    // The picked row, once the window has been accepted.
    std::optional<int> chosenRow() const;

private:
    void showChosen();

    HitsModel* m_hits;
    Describe m_describe;
    QTableView* m_table;
    QTextEdit* m_details;
    QLabel* m_library;
};
