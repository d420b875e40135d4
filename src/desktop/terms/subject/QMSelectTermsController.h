#pragma once

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class RowSelectionModel;
class QPushButton;
class QTableView;
class SubjectBibController;
class SelectedTermsModel;
struct termCriteria;

// A dialog, the second step of a subject bibliography: which of the gathered terms go into the subject
// bibliography. It shows those chosen before as selected; OK chooses exactly the selected ones.
class QMSelectTermsController : public QDialog {
    Q_OBJECT

public:
    QMSelectTermsController(SubjectBibController& controller, QWidget* parent);

    QTableView& table() const { return *m_table; }
    QPushButton& okButton() const { return *m_ok; }
    QLabel& countText() const { return *m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void measureTerms();
    int widestOfTheLongestTerms() const;
    void fitTermColumn();
    std::vector<int> selectedRows() const;
    void restoreSelections();
    void selectTerms(const std::function<bool(const termCriteria&)>& isSelected);
    void enableButtons();

    SubjectBibController& m_controller;
    SelectedTermsModel* m_model;
    QTableView* m_table;
    RowSelectionModel* m_selection;
    QLabel* m_count;
    QPushButton* m_ok;
    int m_termWidth = 0; // What the terms measured need.
};
