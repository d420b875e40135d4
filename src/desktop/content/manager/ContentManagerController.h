#pragma once

#include "desktop/content/manager/StyleTableDataSource.h"
#include "widgets/tables/QMTableSelectionBehavior.h"

#include <QWidget>

class ContentInfoPane;
class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QMKeyFriendlyTable;
class QPushButton;

// A widget, not a controller, that the manager window and the picker both show: the list of one kind's files
// with its quick search, categories, status line and information pane. It remembers the size and place of its
// window.
class ContentManagerController : public QWidget {
    Q_OBJECT

public:
    enum class Mode { Manager, Picker };

    ContentManagerController(ContentFiles& files, Mode mode);

    StyleTableDataSource& dataSource() const { return *m_dataSource; }
    QMKeyFriendlyTable& table() const { return *m_table; }
    // In row order.
    QStringList selectedItems() const;
    void selectItems(const QStringList& names);

    // Places for the window's own controls: at the end of the top row, and of the bottom one.
    void addTool(QWidget* tool);
    void addButton(QWidget* button);
    void setWindowFrame();

    void OnFindAll();
    void OnToggleInfo();

signals:
    void selectionChanged();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void createTable(Mode mode);
    void createTools();
    void handleCommands();
    void searchHit(const QString& text);
    void OnFindCategory(int index);
    void OnSelChanged();
    void didReload();
    void addCategoriesToMenu();
    void selectFirstRow();
    int widthOfWholeNames() const;
    void print();

    ContentFiles& m_files;
    StyleTableDataSource* m_dataSource;
    QMKeyFriendlyTable* m_table = nullptr;
    QLineEdit* m_searchField = nullptr;
    QComboBox* m_findPopup = nullptr;
    QLabel* m_numFilesLabel;
    QPushButton* m_lessMoreButton;
    ContentInfoPane* m_infoPane;
    QBoxLayout* m_tools;
    QBoxLayout* m_buttons;
    QStringList m_selectionBeforeReload;
    QMTableSelectionBehavior m_selectionBehavior;
};
