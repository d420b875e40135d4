#pragma once

#include "desktop/search/rows/FieldPlayingTV.h"
#include "desktop/search/rows/SearchTermView.h"
#include "widgets/commands/CommandActions.h"

class ISearchSource;
class OSearchCriteriaGrid;
class QCheckBox;
class QHBoxLayout;
class QPushButton;

// A widget, not a controller, that edits a search: its rows, Match Case and Match Words, and the Options menu
// that saves and opens searches. The search pane and the smart-group editor both are, or hold, one of these.
class SearchTableBaseController : public QWidget {
    Q_OBJECT

public:
    SearchTableBaseController();

    // Shows a search with the fields and comparisons of `source`, which must live while it is shown.
    void pushSpec(ISearchSource& source, const SearchSpec& spec);
    // What is shown. A row shows a date or stars even when it was given no value, and so has one here.
    SearchSpec searchSpec() const;

    // Gives its value the focus.
    void selectFirstRow();
    // The control before the rows in the order of the Tab key.
    void setControlAbove(QWidget* control);

signals:
    // By the user, or by pushSpec.
    void changed();

protected:
    // The line of the check boxes and the Options button, below the rows.
    QHBoxLayout& footer() const { return *m_footer; }
    MenuTable& optionsMenu() { return m_optionsMenu; }

private:
    SearchTermView* makeRow();
    void handleCommands();
    void showOptions();
    void loadQuery();
    void loadDefaults();
    void showLoaded(SearchSpec spec);
    void jump(const SearchTermView* from, FieldPlayingTV::Jump jump);
    // Null unless the focus is in a row's text.
    FieldPlayingTV* focusedText() const;

    ISearchSource* m_source = nullptr;
    SearchSpec m_spec; // For the options that have no control here.
    SearchVocabulary m_vocabulary;
    MenuTable m_optionsMenu;
    OSearchCriteriaGrid* m_grid;
    QCheckBox* m_matchCase;
    QCheckBox* m_matchWords;
    QPushButton* m_options;
    QHBoxLayout* m_footer;
};
