#pragma once

#include "writer/host/Ribbon.h"
#include "writer/window/Editor.h"

#include <QMainWindow>

class QLabel;

namespace Writer {

class RibbonBar;
class StoryView;

// The window of one document: ribbon, text, notes pane and status bar. Closing it closes the document.
class DocumentWindow : public QMainWindow {
public:
    DocumentWindow(WordProcessor& processor, Ribbon& ribbon, OpenDocumentPtr document);

    OpenDocument& document() const { return *m_document; }
    StoryView& mainView() const { return *m_views.front(); }
    void showStyleDialog();
    // Asks whether to save the changes, if there are any, and saves them if the user says so. False when the
    // user chose Cancel or the changes could not be saved.
    bool mayClose();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    StoryView* addView(Story& story);
    void createNotesPane();
    void createStatusBar();
    void handleCommands();
    void handleUndo();
    void showContextMenu(const QPoint& globalPosition);
    void followSelection();
    void showState();
    bool hasNotes() const;

    WordProcessor& m_processor;
    Ribbon& m_ribbon;
    OpenDocumentPtr m_document;
    Editor m_editor;
    std::vector<StoryView*> m_views;
    RibbonBar* m_ribbonBar = nullptr;
    QDockWidget* m_notes = nullptr;
    QLabel* m_place = nullptr;
    QLabel* m_tracking = nullptr;
    QLabel* m_lock = nullptr;
    QTimer m_stateChange;

    bool m_wasEditable;
    bool m_hadNotes = false;
};

} // namespace Writer
