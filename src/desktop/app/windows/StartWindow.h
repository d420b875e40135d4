#pragma once

#include "desktop/shell/windows/AppWindow.h"

class QLabel;
class QListWidget;

// Keeps the menu bar while no library is open, and offers the ways to get one.
class StartWindow : public AppWindow {
public:
    StartWindow();

private:
    void showEvent(QShowEvent* event) override;
    QWidget* createWelcome();
    QWidget* createRecentList();
    void listRecentLibraries();

    QListWidget* m_recent = nullptr;
    QLabel* m_noRecent = nullptr;
};
