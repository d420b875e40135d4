#pragma once

#include "desktop/shell/windows/AppWindow.h"
#include "desktop/styleeditor/document/StyleEditorDocument.h"
#include "foundation/files/CTemporaryFolder.h"

class ActionRerouter;
class QStackedWidget;
class QTextBrowser;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class StylePage;

// A window, not a controller, in which an output style is edited: the tree of its topics on the left, the
// chosen page on the right, and under it a preview of sample references in the style as it stands, which
// follows each edit. It owns its document, and closing it asks whether to save the changes.
class QMStyleEditorController : public AppWindow {
    Q_OBJECT

public:
    explicit QMStyleEditorController(std::unique_ptr<StyleEditorDocument> document);
    ~QMStyleEditorController() override;

    StyleEditorDocument& document() const { return *m_styleEditorDoc; }
    StylePage* currentPanel() const { return m_currentPanel; }
    StylePage* panel(int number) const { return m_panelArray.at(number); }
    QTreeWidget& pageTree() const { return *m_styleEditOutlineView; }
    QTextBrowser& preview() const { return *m_preview; }
    // Shows the page with that number.
    void showPanel(int number);
    // The context-help key of the page shown.
    QString secretIdentity() const;
    // Saves the changes as Save does, where that asks for nothing; tells what is lost otherwise, or, not
    // `ending`, what is left unsaved.
    void storeUnasked(bool ending);
    // False when the user cancels, or saving fails.
    bool askToSaveChanges();
    // Formats the samples at once, as the window does shortly after an edit.
    void refreshPreview();
    bool isPreviewPending() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildPageTree();
    void handleCommands();
    void passOverBranch(QTreeWidgetItem& branch, QTreeWidgetItem* previous);
    void outlineViewSelectionDidChange(QTreeWidgetItem* item);
    void controlChanged();
    void updateWindow();
    void refreshWindow();
    void updateTitle();

    std::unique_ptr<StyleEditorDocument> m_styleEditorDoc;
    QTreeWidget* m_styleEditOutlineView;
    QStackedWidget* m_panelBox;
    QTextBrowser* m_preview;
    QTimer* m_previewTimer;
    ActionRerouter* m_actionRerouter;
    std::vector<StylePage*> m_panelArray;
    std::vector<int> m_stackOfPanel;
    StylePage* m_currentPanel = nullptr;
    int m_currentNumber = -1;
    bool m_loading = false;
    bool m_panelChanged = false; // Since it was loaded.
    CTemporaryFolder m_previewFolder;
};
