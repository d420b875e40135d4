#pragma once

#include "programs/qmservice/HitsModel.h"

#include <QDialog>

class QLabel;
class QTableView;

// Lists the references that a find gave, for the user to pick the one to cite.
class ResultsWindow : public QDialog {
public:
    ResultsWindow(int count, HitsModel::Fetch fetch);

    // The picked row, once the window has been accepted.
    std::optional<int> chosenRow() const;

private:
    void showLibrary();

    HitsModel* m_hits;
    QTableView* m_table;
    QLabel* m_library;
};
