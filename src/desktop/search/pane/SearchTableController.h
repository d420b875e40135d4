#pragma once

#include "desktop/search/rows/SearchTableBaseController.h"

class CSearchController;
class ElidingLabel;

// A widget, the search pane of a library window: the search rows, with a title, the scope and the Search
// button.
class SearchTableController : public SearchTableBaseController {
    Q_OBJECT

public:
    explicit SearchTableController(CSearchController& controller);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void handleCommands();
    void updateSearchStatus();
    void pullSpec();
    void searchScopeChanged();
    void updateButtons();
    void search();

    CSearchController& m_controller;
    ElidingLabel* m_title;
    ChoicePopup<SearchScope>* m_searchWhat;
    QPushButton* m_search;
};
