#pragma once

#include "desktop/shell/windows/AppWindow.h"

class LibraryPanes;
class ElidingLabel;
class QLabel;
class QMLibraryView;
class QMPreviewView;
class QuickSearchField;

// The widgets of a library's window. LibraryDocument gives them their behaviour.
class QMLibraryWindow : public AppWindow {
    Q_OBJECT

public:
    QMLibraryWindow();

    QMLibraryView& tableView() const { return *m_tableView; }
    QMPreviewView& previewView() const { return *m_previewView; }
    QuickSearchField& searchField() const { return *m_searchField; }
    LibraryPanes& panes() const { return *m_panes; }

    // Call once the features have attached: it has the commands that are registered by then.
    void buildToolbar();
    // The two ends of the status line.
    void setStatus(const QString& counts, const QString& selection);

private:
    QWidget* createPreviewPane();
    // As narrow as the panes, giving way, let it be, within the screen.
    void keepLeastSize();

    QMLibraryView* m_tableView;
    QMPreviewView* m_previewView;
    QuickSearchField* m_searchField;
    LibraryPanes* m_panes;
    ElidingLabel* m_counts;
    QLabel* m_selection;
};
