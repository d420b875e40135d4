#pragma once

#include "desktop/search/rows/ChoicePopup.h"
#include "foundation/search/SearchTerm.h"

class QHBoxLayout;
class QToolButton;

// One row of a criteria grid: its joint to the rows above, the controls that a derived class adds, and the
// buttons that add and remove a row.
class CSearchCriteriaRow : public QWidget {
    Q_OBJECT

public:
    // And, Or or Not, also in the first row, which doesn't show it.
    SearchOp joint() const { return m_joint->chosen().id; }
    void setJoint(SearchOp joint);
    void setPlace(bool first, bool canAdd, bool canRemove);
    // Puts the row's controls after `previous` in the order of the Tab key, and answers the last.
    QWidget* chainTabOrder(QWidget* previous);

signals:
    void changed();
    void addRequested();
    void removeRequested();

protected:
    CSearchCriteriaRow();
    void addControl(QWidget* control, int stretch = 0);

private:
    QToolButton* addButton(std::string_view icon, std::string_view title);

    QHBoxLayout* m_layout;
    ChoicePopup<SearchOp>* m_joint;
    QToolButton* m_add;
    QToolButton* m_remove;
};
