#pragma once

#include "desktop/filtereditor/document/FilterEditorDocument.h"
#include "desktop/shell/windows/AppWindow.h"

class ActionRerouter;
class EditorPage;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// A window, not a controller, in which a filter or a connection file is edited: the tree of its pages on the
// left, the chosen page on the right. It owns its document, and closing it asks whether to save the changes.
class QMFilterEditorController : public AppWindow {
    Q_OBJECT

public:
    explicit QMFilterEditorController(std::unique_ptr<FilterEditorDocument> document);
    ~QMFilterEditorController() override;

    FilterEditorDocument& document() const { return *m_filterEditorDoc; }
    EditorPage* currentPanel() const { return m_currentPanel; }
    QTreeWidget& pageTree() const { return *m_filterEditOutlineView; }
    // Saves the changes as Save does, where that asks for nothing; tells what is lost otherwise, or, not
    // `ending`, what is left unsaved.
    void storeUnasked(bool ending);
    // False when the user cancels, or saving fails.
    bool askToSaveChanges();

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildPageTree();
    void handleCommands();
    void outlineViewSelectionDidChange(QTreeWidgetItem* item);
    void updateWindow();
    void refreshWindow();
    void updateTitle();
    const char* frameName() const;

    std::unique_ptr<FilterEditorDocument> m_filterEditorDoc;
    QTreeWidget* m_filterEditOutlineView;
    QStackedWidget* m_panelBox;
    ActionRerouter* m_actionRerouter;
    std::vector<EditorPage*> m_panelArray;
    EditorPage* m_currentPanel = nullptr;
};
